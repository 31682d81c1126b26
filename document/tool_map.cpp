#include "document/tool_map.h"

#include <filesystem>
#include <utility>

#include "document/data_mod.h"
#include "document/drawing_file.h"
#include "geometry/shared_types.h"
#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/core/text_file.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "objects/object_host.h"

namespace {

const std::string MapFilter = "Map files (*.map)|*.MAP";
const std::string TableStart = "map*******************from**to******************************";
const std::string TableEnd = "end*********************************************************";
constexpr Integer NameWidth = 20;

// Files carry their component map section from this format on.
constexpr Integer FirstSectionFormat = 0x3002;
// The kit's own version, which map files name beside the application's.
constexpr Integer PlotwerkVersion = 0x4201;

// One entry of a drawing's component map section: a creator's name and the tool ID it had then.
struct TSectionEntry {
  std::string Name;
  Integer ToolID = 0;
};

bool StartsWith(const std::string& Line, const std::string& Marker) {
  return Line.compare(0, 6, Marker, 0, 6) == 0;
}

// Moves past the line that starts the table. A file that ends on or before that line holds no
// table: there would be nothing after it to read.
void FindTable(TTextFile& File) {
  for (;;) {
    const std::string line = File.ReadLn();
    if (File.Eof()) throw Exception("map not found");
    if (StartsWith(line, TableStart)) break;
  }
  File.ReadLn();
}

// The entry lines up to the first "end***" line, empty line or the end of the file. The stopping
// line is never an entry, also when it is the file's last line.
Integer CountEntryLines(TTextFile& File) {
  Integer count = 0;
  while (!File.Eof()) {
    const std::string line = File.ReadLn();
    if (line.empty() || StartsWith(line, TableEnd)) break;
    ++count;
  }
  return count;
}

// Reads a component map section: its length, then entries up to its end. The section comes from
// a file, so its length and every name length are checked against what the section (and the
// stream) still holds before anything is read; an entry that runs past the section's end is a
// damaged section and raises the stream read error.
std::vector<TSectionEntry> ReadComponentMap(TStream& Stream) {
  const Integer length = Stream.ReadInteger();
  if (length < 0 || length > Stream.Remaining()) throw EReadError();
  const Int64 sectionEnd = Stream.Position() + length;
  std::vector<TSectionEntry> entries;
  while (Stream.Position() < sectionEnd) {
    const Int64 left = sectionEnd - Stream.Position();
    // Every entry needs its name length and its tool ID, 8 bytes besides the name.
    if (left < 8) throw EReadError();
    const Integer nameLength = Stream.ReadInteger();
    if (nameLength < 0 || nameLength > left - 8) throw EReadError();
    TSectionEntry entry;
    entry.Name.resize(static_cast<std::size_t>(nameLength));
    Stream.ReadBuffer(entry.Name.data(), nameLength);
    entry.ToolID = Stream.ReadInteger();
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string RunningVersion() { return VersionText(static_cast<SmallInt>(VersionWord)); }

// Release and build of a version word, as the proposed map file name shows them ("08" for 1.0.0.8).
std::string ReleaseAndBuild(Word Version) {
  const Integer word = static_cast<SmallInt>(Version);
  return IntToStr(VersionRelease(word)) + IntToStr(VersionBuild(word));
}

// The program's name without its extension, then the versions converted from and to:
// Ductor3 converting 1.0.0.8 files for 1.0.0.9 proposes Ductor308_09.map.
std::string ProposedMapFileName(Word FromVersion) {
  const std::string program = std::filesystem::path(Application()->ExeName()).stem().string();
  return program + ReleaseAndBuild(FromVersion) + "_" + ReleaseAndBuild(VersionWord) + ".map";
}

std::string FileNameOnly(const std::string& FileName) {
  return std::filesystem::path(FileName).filename().string();
}

void WriteMapHeader(TTextFile& File, TComponent* Form, Word FromVersion) {
  File.WriteLn("Component Map for files Created with: " + FileNameOnly(Application()->ExeName()));
  File.WriteLn("On Formwerk form: " + (Form != nullptr ? Form->Name() : std::string()));
  File.WriteLn("  From version: " + VersionText(static_cast<SmallInt>(FromVersion)));
  File.WriteLn("    To version: " + RunningVersion());
  File.WriteLn("        Formwerk: 4.0");
  File.WriteLn("      Plotwerk: " + VersionText(PlotwerkVersion));
  File.WriteLn();
  File.WriteLn(TableStart);
  File.WriteLn();
}

// The current tool IDs of the form's creators, for the person who replaces the Error marks.
void WriteAppendix(TTextFile& File, TComponent* Form) {
  File.WriteLn();
  File.WriteLn(TableEnd);
  File.WriteLn();
  File.WriteLn("Replace the Error marks with Tool IDs from Version " + RunningVersion());
  if (Form == nullptr) return;
  for (Integer i = 0; i < Form->ComponentCount(); ++i) {
    TComponent* component = Form->Components(i);
    auto* creator = dynamic_cast<TCreatorHost*>(component);
    if (creator == nullptr) continue;
    File.WriteLn(Format("%20s%5d", {component->Name(), static_cast<SmallInt>(creator->ToolID())}));
  }
}

}  // namespace

TMapper::TMapper(const std::string& FileName) {
  TTextFile file;
  file.AssignFile(FileName);
  try {
    file.Reset();
    FindTable(file);
    const Integer count = CountEntryLines(file);
    file.Reset();
    FindTable(file);
    FEntries.reserve(static_cast<std::size_t>(count));
    for (Integer i = 0; i < count && !file.Eof(); ++i) {
      file.Read(NameWidth);
      TMapEntry entry;
      entry.FromID = file.ReadInteger();
      entry.ToID = file.ReadInteger();
      FEntries.push_back(entry);
      file.ReadLn();
    }
    FValid = true;
  } catch (const Exception&) {
    // A map file that cannot be read only means the load has no map; the person is not told.
    FValid = false;
  }
  file.CloseFile();
}

TMapper::TMapper(TComponent* Owner, TStream& Stream) {
  try {
    Stream.Seek(0, soBeginning);
    ReadFileHeader(Stream, CurrentFileHeader);
    if (!FileVersionAtLeast(FirstSectionFormat)) return;
    const std::vector<TSectionEntry> section = ReadComponentMap(Stream);
    FEntries.reserve(section.size());
    for (const TSectionEntry& stored : section) {
      const Integer current = ToolIDByName(Owner, stored.Name);
      if (current == NoToolID) return;
      FEntries.push_back({stored.ToolID, current});
    }
    FValid = true;
  } catch (const Exception&) {
    FValid = false;
  }
}

TMapper::~TMapper() {
  // Only the mapper in force may clear the global: another one going must not orphan it.
  if (CurrentMapper == this) CurrentMapper = nullptr;
}

Integer TMapper::Translate(Integer ID) const {
  for (const TMapEntry& entry : FEntries)
    if (entry.FromID == ID) return entry.ToID;
  return ID;
}

bool LoadMapFileDialog() {
  TOpenDialog dialog(nullptr);
  dialog.Title = "Load Map File";
  dialog.Filter = MapFilter;
  if (!dialog.Execute()) return false;
  delete CurrentMapper;
  CurrentMapper = new TMapper(dialog.FileName);
  return true;
}

void TpwDataMod::CreateMapFile(TStream& Stream, std::string& MapFileName) {
  MapFileName.clear();
  Stream.Seek(0, soBeginning);
  ReadFileHeader(Stream, CurrentFileHeader);
  // Older drawings carry no names of their creators: what follows the header is the body, and
  // reading it as names would write a map of nonsense.
  if (!FileVersionAtLeast(FirstSectionFormat)) {
    MessageDlg("This drawing was written in format " + VersionText(-CurrentFileHeader.FileVersion) +
                   ", which holds no component map; a map file needs format " + VersionText(FirstSectionFormat) +
                   " or later.",
               mtError, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  const Word fromVersion = CurrentFileHeader.AppVersion;
  // A map from a version to itself could not tell its two columns apart.
  if (VersionWord == fromVersion) {
    VersionWord = static_cast<Word>(VersionWord + 1);
    MessageDlg("Changing current version to " + RunningVersion(), mtConfirmation, TMsgDlgButtons{mbOK}, 0);
  }

  TSaveDialog dialog(nullptr);
  dialog.Title = "Create Map File";
  dialog.DefaultExt = "*.map";
  dialog.Filter = MapFilter;
  dialog.FileName = ProposedMapFileName(fromVersion);
  if (!dialog.Execute()) return;

  TTextFile file;
  file.AssignFile(dialog.FileName);
  file.Rewrite();
  WriteMapHeader(file, Owner(), fromVersion);
  bool errors = false;
  for (const TSectionEntry& stored : ReadComponentMap(Stream)) {
    const Integer current = ToolIDByName(Owner(), stored.Name);
    if (current == NoToolID) {
      errors = true;
      file.WriteLn(Format("%20s%5d%8s", {stored.Name, stored.ToolID, "Error"}));
    } else {
      file.WriteLn(Format("%20s%5d%5d", {stored.Name, stored.ToolID, current}));
    }
  }
  if (!errors) {
    MapFileName = dialog.FileName;
  } else {
    MessageDlg("Automatic creation of " + FileNameOnly(dialog.FileName) + " with Errors! Edit manually.", mtError,
               TMsgDlgButtons{mbOK}, 0);
    WriteAppendix(file, Owner());
  }
  file.CloseFile();
}
