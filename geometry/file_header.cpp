#include "geometry/file_header.h"

// The version is stored negated so that old headerless files, which begin with a small
// non-negative counter, can be told apart by the sign alone.
bool FileVersionAtLeast(Integer V) { return Integer{CurrentFileHeader.FileVersion} <= -V; }

bool FileVersionBelow(Integer V) { return !FileVersionAtLeast(V); }

bool WideNumbersReadable() { return FileVersionAtLeast(CurrentFileFormat); }

void NoteWideNumbers() {
  if (FileVersionBelow(WideNumbersFileFormat)) CurrentFileHeader.FileVersion = static_cast<SmallInt>(-WideNumbersFileFormat);
}
