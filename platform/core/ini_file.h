#pragma once

// Settings in the manner of the run-time library's INI files: sections of "name=value" lines,
// read whole when the object is made and written whole at each change, so that two programs
// sharing a file see each other's last word.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/types.h"

class TIniFile {
public:
  // Reads FileName when it exists; a missing or unreadable file is an empty one.
  explicit TIniFile(std::string FileName);

  const std::string& FileName() const { return FFileName; }
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
  Integer ReadInteger(const std::string& Section, const std::string& Ident, Integer Default) const;
  // Writes the file at once; a file that cannot be written keeps the value in memory only.
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, Integer Value);
  void EraseSection(const std::string& Section);

private:
  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;
  };
  const TSection* Find(const std::string& Section) const;
  void UpdateFile() const;

  std::string FFileName;
  std::vector<TSection> FSections;
};

// The folder for a program's settings: $XDG_CONFIG_HOME/plotwerk, or ~/.config/plotwerk.
std::string UserConfigDir();
