#pragma once

// How objects travel through streams: the modes of ReadWrite and the paste translation list.
// A record is the concatenation of the class chain's parts, parent first; master references are
// stored as (tool ID, number) and resolved once the whole drawing has been read.

#include "geometry/record_list.h"
#include "platform/core/types.h"

inline constexpr Byte smSave = 0;       // write the record (drawings, undo backups)
inline constexpr Byte smLoad = 1;       // read a drawing's record; the tool ID is already read
inline constexpr Byte smLink = 2;       // resolve stored master references; no stream
inline constexpr Byte smCopy = 3;       // write, for copying between documents
inline constexpr Byte smPaste = 4;      // read a copied record, remembering the stored number
inline constexpr Byte smLinkPaste = 5;  // resolve master references through the paste list

inline bool IsWriteMode(Byte Mode) { return Mode == smSave || Mode == smCopy; }
inline bool IsReadMode(Byte Mode) { return Mode == smLoad || Mode == smPaste; }

// One record of the paste translation list: which number a pasted object had when it was
// copied, and which it has now.
struct TPasteEntry {
  Word ToolID = 0;
  LongWord StoredNumber = 0;
  LongWord NewNumber = 0;
};

// A master reference packed as the data module's FindObjectByID takes it: the tool ID in the
// low word, the number in the high word.
constexpr LongWord PackLink(Word ToolID, Word Number) { return ToolID | (LongWord{Number} << 16); }
