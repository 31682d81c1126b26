#pragma once

// The identity of the running application that drawing files carry: an ID and a version word of
// four nibbles (major.minor.release.build). Every drawing box owns an editor of it, but the
// identity itself is process-wide.

#include <string>

#include "geometry/process_state.h"
#include "platform/core/classes.h"

class TpwApplication : public TPersistent {
public:
  TpwApplication();

  Integer GetAppID() const { return AppID; }
  void SetAppID(Integer Value) { AppID = Value; }
  std::string Version() const;
  Byte VersionMajor() const;
  void SetVersionMajor(Byte Value);
  Byte VersionMinor() const;
  void SetVersionMinor(Byte Value);
  Byte VersionRelease() const;
  void SetVersionRelease(Byte Value);
  SmallInt VersionBuild() const;
  void SetVersionBuild(SmallInt Value);

private:
  // Adds Delta steps of a field whose unit is Unit to the word, modulo 65536: a build above 15
  // carries into the release.
  static void AddToWord(Integer Delta, Integer Unit);
};
