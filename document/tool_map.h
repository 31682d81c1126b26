#pragma once

// Tool-ID maps: the translation from tool IDs as a file stores them to the tool IDs of the
// running form, built from a file's own component map section or read from a map file that a
// person can edit.

#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/streams.h"

struct TMapEntry {
  Integer FromID = 0;
  Integer ToID = 0;
};

class TMapper : public TObject {
public:
  // Reads a map file; any error leaves the table invalid (and the entries read so far).
  explicit TMapper(const std::string& FileName);
  // From the component map section of a drawing stream of format 0x3002 or later, matched by name
  // against Owner's creators. On success the stream stands where the document body begins.
  TMapper(TComponent* Owner, TStream& Stream);
  // Every mapper clears CurrentMapper when it goes.
  ~TMapper() override;

  // The ToID of the first entry for ID; ID itself when there is none.
  Integer Translate(Integer ID) const;
  bool Valid() const { return FValid; }
  Integer Count() const { return static_cast<Integer>(FEntries.size()); }
  const std::vector<TMapEntry>& Entries() const { return FEntries; }

private:
  std::vector<TMapEntry> FEntries;
  bool FValid = false;
};

// Asks for a map file ("Load Map File"); on confirmation the old CurrentMapper is freed and the
// chosen file becomes CurrentMapper (valid or not) and the result is true.
bool LoadMapFileDialog();
