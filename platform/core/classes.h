#pragma once

// The object model of the platform: persistent objects, components with an owner that frees
// them, and the growable pointer list.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/sets.h"
#include "platform/core/types.h"

class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// An object whose published state can be copied from another of its kind.
class TPersistent : public TObject {
public:
  // Copies Source's state into this object. The default asks Source to do it (AssignTo); when
  // neither side knows the other, EConvertError is raised.
  virtual void Assign(const TPersistent* Source);

protected:
  virtual void AssignTo(TPersistent* Dest) const;
};

// The pointer list: a growable array of untyped pointers with the platform's growth rule and its
// index, capacity and count errors.
class TList : public TObject {
public:
  static constexpr Integer MaxListSize = MaxInt / 16;

  ~TList() override;

  Integer Add(void* Item);
  void Insert(Integer Index, void* Item);
  void Delete(Integer Index);
  // Removes the first occurrence of Item; its former index, -1 when absent.
  Integer Remove(void* Item);
  // Removes Item without any further notice and returns it, nil when absent.
  void* Extract(void* Item);
  Integer IndexOf(const void* Item) const;
  void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);
  // Removes every nil entry.
  void Pack();
  void Clear();
  void* First() const;
  void* Last() const;

  void* Get(Integer Index) const;
  void Put(Integer Index, void* Item);
  void* operator[](Integer Index) const { return Get(Index); }

  Integer Count() const { return FCount; }
  void SetCount(Integer NewCount);
  Integer Capacity() const { return FCapacity; }
  void SetCapacity(Integer NewCapacity);
  // Direct access to the entries; valid until the list grows or shrinks.
  void** List() { return FList.data(); }
  // Counts every change of the entries (not of the capacity), so that a cache built over the
  // list can tell cheaply whether it still describes it. Writes through List() are not seen.
  Cardinal Changes() const { return FChanges; }
  // Counts a change made through List().
  void EntriesRewritten() { ++FChanges; }

protected:
  virtual void Grow();
  [[noreturn]] static void Error(const char* Msg, Integer Data);

private:
  void CheckIndex(Integer Index) const;

  std::vector<void*> FList;  // FList.size() is the capacity
  Integer FCount = 0;
  Integer FCapacity = 0;
  Cardinal FChanges = 0;
};

// The growth step shared by every growable list of the platform: a quarter of the capacity above
// 64, 16 above 8, otherwise 4.
constexpr Integer ListGrowthDelta(Integer Capacity) {
  return Capacity > 64 ? Capacity / 4 : (Capacity > 8 ? 16 : 4);
}

enum class TComponentStateFlag { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateFlag, 2>;
inline constexpr TComponentStateFlag csLoading = TComponentStateFlag::csLoading;
inline constexpr TComponentStateFlag csReading = TComponentStateFlag::csReading;
inline constexpr TComponentStateFlag csWriting = TComponentStateFlag::csWriting;
inline constexpr TComponentStateFlag csDestroying = TComponentStateFlag::csDestroying;
inline constexpr TComponentStateFlag csDesigning = TComponentStateFlag::csDesigning;

enum class TOperation { opInsert, opRemove };
inline constexpr TOperation opInsert = TOperation::opInsert;
inline constexpr TOperation opRemove = TOperation::opRemove;

class TComponent;

// What every guarded reference to one component shares: the component while it lives, nil once
// it is gone. The component holds one reference itself; the last reference frees the record.
struct TComponentLife {
  TComponent* Target = nullptr;
  std::size_t References = 0;
};

// A reference to a component that it does not keep alive and that reads nil once the component
// is freed, wherever it is held (the spirit of a weak pointer, one pointer in size).
template <class T>
class TGuarded {
public:
  TGuarded() = default;
  TGuarded(T* Component) { Attach(Component); }
  TGuarded(const TGuarded& Other) : FLife(Other.FLife) { Hold(); }
  TGuarded& operator=(const TGuarded& Other) {
    if (FLife != Other.FLife) {
      Release();
      FLife = Other.FLife;
      Hold();
    }
    return *this;
  }
  TGuarded& operator=(T* Component) {
    Release();
    Attach(Component);
    return *this;
  }
  ~TGuarded() { Release(); }

  T* Get() const { return FLife != nullptr ? static_cast<T*>(FLife->Target) : nullptr; }
  T* operator->() const { return Get(); }
  operator T*() const { return Get(); }

private:
  void Attach(T* Component);
  void Hold() {
    if (FLife != nullptr) ++FLife->References;
  }
  void Release() {
    if (FLife != nullptr && --FLife->References == 0) delete FLife;
    FLife = nullptr;
  }
  TComponentLife* FLife = nullptr;
};

// A component has an owner that frees it, a name, a tag, and a list of the components it owns in
// creation order. The owner and every component it owns hear of each component that is inserted
// into or removed from the owner.
class TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& NewName);
  Integer Tag() const { return FTag; }
  void SetTag(Integer Value) { FTag = Value; }

  Integer ComponentCount() const { return static_cast<Integer>(FComponents.size()); }
  TComponent* Components(Integer Index) const;
  Integer ComponentIndex() const;
  void SetComponentIndex(Integer Value);
  TComponent* FindComponent(const std::string& AName) const;

  TComponentState ComponentState() const { return FComponentState; }
  // Puts this component and every component it owns into (or out of) the form designer.
  void SetDesigning(bool Value);

  // Puts AComponent into this owner's list; the owner and its components hear of it at once.
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // Marks this component and its components as being destroyed; destructors of descendants can
  // rely on the flag being set before they run when the owner frees them.
  void Destroying();

  // Runs after the form has set every published property.
  virtual void Loaded();
  // The owner and its components hear of a new component only when it is complete, so that
  // what they learn of it is its own class, not a base under construction. The constructor
  // leaves the insert notification pending; this delivers it now. It is delivered without a call
  // at the latest when the form description ends or the platform next processes messages.
  void AfterConstruction();
  // The record that guarded references to this component share.
  TComponentLife* Life();

protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Frees the owned components, last first. A descendant whose components may still reach its
  // own members calls this from its destructor.
  void DestroyComponents();

private:
  friend void LoadComponent(TComponent&, const std::function<void()>&);
  void SetLoadingState(bool Loading);

  TComponent* FOwner = nullptr;
  TComponentLife* FLife = nullptr;
  std::string FName;
  Integer FTag = 0;
  std::vector<TComponent*> FComponents;
  TComponentState FComponentState;
};

template <class T>
void TGuarded<T>::Attach(T* Component) {
  FLife = Component != nullptr ? static_cast<TComponent*>(Component)->Life() : nullptr;
  Hold();
}

// The form description in C++: Describe creates the root's components and sets their published
// properties while the root and everything it owns are loading; afterwards each owned
// component's Loaded runs in component order, then the root's. A component created with a
// loading owner starts out loading.
void LoadComponent(TComponent& Root, const std::function<void()>& Describe);

// Delivers every pending insert notification, in the order the components were created.
void DeliverInsertNotifications();
// What the platform's message loop installs so that pending insert notifications are delivered
// as soon as it runs again; called once each time the first one becomes pending.
void SetInsertNotificationScheduler(void (*Schedule)());
