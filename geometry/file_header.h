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
// The format of streams that hold object numbers or counters beyond 16 bits. Such numbers mark
// themselves where they stand (a record flag, a counter count of 0xFFFF), which readers of the
// current format already understand; the version tells readers older than that not to try.
inline constexpr Integer WideNumbersFileFormat = 0x4202;
// The counter count that announces a 32-bit count of 32-bit counters.
inline constexpr Word WideCountersMark = 0xFFFF;

// The stored format is V or later (the negated version is -V or smaller).
bool FileVersionAtLeast(Integer V);
bool FileVersionBelow(Integer V);
// Whether the stream being read may mark wide numbers: files of the current format and later.
bool WideNumbersReadable();
// A writer met a number beyond 16 bits: the header prepared for writing names the wide format
// from now on, so that whoever wrote the header before the body can write it again.
void NoteWideNumbers();
