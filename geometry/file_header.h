#pragma once

// The 8-byte header of drawing files and the version tests every reader makes against the header
// of the stream being read. Records of objects test the version as they read, so these sit below
// the objects; the files themselves are written and read by the document.

#include "geometry/process_state.h"
#include "platform/core/types.h"

struct TpwFileHeader {
  SmallInt FileVersion = 0;  // the format version, negated
  SmallInt AppID = 0;
  Word AppVersion = 0;
  Word FormatTag = 0;
};

// The format written now.
inline constexpr Integer CurrentFileFormat = 0x4201;

// The stored format is V or later (the negated version is -V or smaller).
bool FileVersionAtLeast(Integer V);
bool FileVersionBelow(Integer V);
