#pragma once

// Guarded references to the hosts of lower floors. A floor reaches the one above only through an
// interface it declares itself (objects ask their creator, box and document; the box asks its
// tools), and what implements the interface can be freed before whoever refers to it. Such a
// reference reads nil from the moment the implementer's host part is destroyed. Implementers
// name the interface after their component base, so that part goes before the component starts
// to: a creator or box whose component destructors run is no longer reached.

#include <cstddef>

class THost;

// What every reference to one host shares: the host while it lives, nil once it is gone. The
// host holds one reference itself; the last reference frees the record.
struct THostLife {
  THost* Target = nullptr;
  std::size_t References = 0;
};

// The base of every host interface. A class may implement several; each interface keeps its own
// record, and references reach the host only through the interface they were made from.
class THost {
public:
  THost() = default;
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  // The record that references to this host share.
  THostLife* HostLife() {
    if (FLife == nullptr) FLife = new THostLife{this, 1};
    return FLife;
  }

protected:
  virtual ~THost() {
    if (FLife == nullptr) return;
    FLife->Target = nullptr;
    if (--FLife->References == 0) delete FLife;
  }

private:
  THostLife* FLife = nullptr;
};

// A reference to a host of interface T that does not keep it alive and reads nil once it is
// gone; one pointer in size, so that objects grow no larger for holding one.
template <class T>
class THostRef {
public:
  THostRef() = default;
  THostRef(T* Host) { Attach(Host); }
  THostRef(const THostRef& Other) : FLife(Other.FLife) { Hold(); }
  THostRef& operator=(const THostRef& Other) {
    if (FLife != Other.FLife) {
      Release();
      FLife = Other.FLife;
      Hold();
    }
    return *this;
  }
  THostRef& operator=(T* Host) {
    Release();
    Attach(Host);
    return *this;
  }
  ~THostRef() { Release(); }

  T* Get() const { return FLife != nullptr ? static_cast<T*>(FLife->Target) : nullptr; }
  T* operator->() const { return Get(); }
  operator T*() const { return Get(); }

private:
  void Attach(T* Host) {
    FLife = Host != nullptr ? static_cast<THost*>(Host)->HostLife() : nullptr;
    Hold();
  }
  void Hold() {
    if (FLife != nullptr) ++FLife->References;
  }
  void Release() {
    if (FLife != nullptr && --FLife->References == 0) delete FLife;
    FLife = nullptr;
  }
  THostLife* FLife = nullptr;
};
