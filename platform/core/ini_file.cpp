/*
 * Keeps an INI file in memory as ordered sections of ordered name-value pairs, read once by the
 * constructor. Reads search the sections in order and fall back to the caller's default. Each
 * write or erase changes the list and then rewrites the whole file from it, so changes made to the
 * file by others after construction are overwritten.
 */
#include "platform/core/ini_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/system.h"

namespace {
std::string Trimmed(const std::string& Text) {
  // Trimming '\r' lets files with CRLF line ends parse like the others.
  const auto first = Text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = Text.find_last_not_of(" \t\r");
  return Text.substr(first, last - first + 1);
}
}  // namespace

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {
  std::ifstream in(FFileName);
  std::string line;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // A repeated header starts a second section of the same name, but Find stops at the first one.
    if (line.front() == '[' && line.back() == ']') {
      FSections.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    const auto equals = line.find('=');
    // Pairs before any header and lines without '=' are dropped. Only the name is trimmed, so
    // "Size = 12" yields the value " 12".
    if (equals == std::string::npos || FSections.empty()) continue;
    FSections.back().Values.emplace_back(Trimmed(line.substr(0, equals)), line.substr(equals + 1));
  }
}

const TIniFile::TSection* TIniFile::Find(const std::string& Section) const {
  for (const TSection& section : FSections)
    if (section.Name == Section) return &section;
  return nullptr;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  if (const TSection* section = Find(Section))
    for (const auto& [name, value] : section->Values)
      if (name == Ident) return value;
  return Default;
}

Integer TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, Integer Default) const {
  return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  // A line end in a value would start a line of its own when the file is read again.
  std::string value = Value;
  for (char& c : value)
    if (c == '\n' || c == '\r') c = ' ';
  // Find has only a const form. The section it returns lives in FSections, which this non-const
  // method may change.
  auto* section = const_cast<TSection*>(Find(Section));
  // A new section goes at the end, so existing sections keep their order.
  if (section == nullptr) section = &FSections.emplace_back(TSection{Section, {}});
  for (auto& [name, old] : section->Values)
    if (name == Ident) {
      old = value;
      UpdateFile();
      return;
    }
  section->Values.emplace_back(Ident, value);
  UpdateFile();
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::EraseSection(const std::string& Section) {
  // Removes every section of that name and rewrites the file even when none matched.
  std::erase_if(FSections, [&](const TSection& S) { return S.Name == Section; });
  UpdateFile();
}

void TIniFile::UpdateFile() const {
  std::error_code ignored;
  // Errors go to ignored instead of throwing. If the directory or the rename fails, the in-memory
  // change stays and the old file is left as it was.
  std::filesystem::create_directories(std::filesystem::path(FFileName).parent_path(), ignored);
  // Written beside and renamed over, so that a program that stops half way leaves the old file.
  const std::string temporary = FFileName + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const TSection& section : FSections) {
      out << '[' << section.Name << "]\n";
      for (const auto& [name, value] : section.Values) out << name << '=' << value << '\n';
    }
    // If writing fails, the old file stays and the temporary one is left behind.
    if (!out) return;
  }
  std::filesystem::rename(temporary, FFileName, ignored);
}

// Only an absolute XDG_CONFIG_HOME is used. Otherwise the folder goes under HOME/.config, or under
// the current directory when HOME is unset.
std::string UserConfigDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/plotwerk";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.config/plotwerk";
}
