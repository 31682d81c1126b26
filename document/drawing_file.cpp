#include "document/drawing_file.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <optional>

#include "document/change_journal.h"
#include "document/data_mod.h"
#include "document/tool_map.h"
#include "objects/object_host.h"
#include "objects/object_records.h"
#include "platform/core/exceptions.h"
#include "platform/ui/dialogs.h"

// --- The header -------------------------------------------------------------------------------

void ResetFileHeader() {
  CurrentFileHeader.FileVersion = static_cast<SmallInt>(-CurrentFileFormat);
  CurrentFileHeader.AppID = static_cast<SmallInt>(AppID & 0xFFFF);
  CurrentFileHeader.AppVersion = VersionWord;
  CurrentFileHeader.FormatTag = 0x4000;
}

void WriteFileHeader(TStream& Stream, const TpwFileHeader& Header) {
  Stream.WriteSmallInt(Header.FileVersion);
  Stream.WriteSmallInt(Header.AppID);
  Stream.WriteWord(Header.AppVersion);
  Stream.WriteWord(Header.FormatTag);
}

void ReadFileHeader(TStream& Stream, TpwFileHeader& Header) {
  if (Stream.Remaining() < 8) throw EReadError();
  Header.FileVersion = Stream.ReadSmallInt();
  Header.AppID = Stream.ReadSmallInt();
  Header.AppVersion = Stream.ReadWord();
  Header.FormatTag = Stream.ReadWord();
}

TpwFileHeader AssumedOldHeader() { return TpwFileHeader{-0x1200, 0, 0, static_cast<Word>(0xE000)}; }

// --- Creators by tool ID and by name ------------------------------------------------------------

// Creators are the components that are creator hosts.
TCreatorHost* FindCreatorHost(TComponent* Owner, SmallInt ID) {
  if (Owner == nullptr) return nullptr;
  if (ID >= 0) {
    if (ID >= Owner->ComponentCount()) return nullptr;
    return dynamic_cast<TCreatorHost*>(Owner->Components(ID));
  }
  for (Integer i = Owner->ComponentCount() - 1; i >= 0; --i) {
    auto* creator = dynamic_cast<TCreatorHost*>(Owner->Components(i));
    if (creator != nullptr && static_cast<SmallInt>(creator->ToolID()) == ID) return creator;
  }
  return nullptr;
}

TpwCreator* FindCreator(TComponent* Owner, SmallInt ID) {
  TCreatorHost* creator = FindCreatorHost(Owner, ID);
  return creator != nullptr ? creator->CreatorObject() : nullptr;
}

namespace {

// Component names are identifiers, so an ASCII fold is all the case rule needs.
bool SameName(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i])))
      return false;
  return true;
}

}  // namespace

Integer ToolIDByName(TComponent* Owner, const std::string& Name) {
  if (Owner == nullptr) return NoToolID;
  for (Integer i = Owner->ComponentCount() - 1; i >= 0; --i) {
    TComponent* component = Owner->Components(i);
    auto* creator = dynamic_cast<TCreatorHost*>(component);
    if (creator != nullptr && SameName(component->Name(), Name))
      return static_cast<SmallInt>(creator->ToolID());
  }
  return NoToolID;
}

// --- Files of the data module -------------------------------------------------------------------

namespace {

// The progress hook learns the file name while the file is being written or read; ReportInfo(0)
// always closes the report, also when a step fails.
class TFileReport {
public:
  TFileReport(Integer Code, void* Data) { ReportInfo(Code, Data); }
  ~TFileReport() { ReportInfo(0, nullptr); }
  TFileReport(const TFileReport&) = delete;
  TFileReport& operator=(const TFileReport&) = delete;
};

// Sets a bit of the module's state for the life of the object, unless it was set already.
class TModuleStateBit {
public:
  TModuleStateBit(TpwDataMod& Module, Byte Bit) : FModule(Module), FBit(Bit), FWasSet((Module.ModuleState() & Bit) != 0) {
    FModule.SetModuleState(FModule.ModuleState() | FBit);
  }
  ~TModuleStateBit() {
    if (!FWasSet) FModule.SetModuleState(FModule.ModuleState() & static_cast<Byte>(~FBit));
  }
  TModuleStateBit(const TModuleStateBit&) = delete;
  TModuleStateBit& operator=(const TModuleStateBit&) = delete;

private:
  TpwDataMod& FModule;
  Byte FBit;
  bool FWasSet;
};

// Whether any object of the module, on any layer, was made by Creator. The walk leaves the
// module's state and search position as they were.
bool HoldsObjectsOf(TpwDataMod& Module, const TCreatorHost* Creator) {
  const Byte state = Module.ModuleState();
  Module.SetModuleState(state | msAllLayers);
  bool found = false;
  Module.ForEachObject(nullptr, [&](TpwObject* Obj, void*) {
    found = found || (Obj->CreatorHost() == Creator && !Obj->HasFlag(ofDeleted));
  });
  Module.SetModuleState(state);
  return found;
}

// The section is collected first because its length precedes it.
void WriteComponentMap(TStream& Stream, TComponent* Owner, TpwDataMod& Module) {
  TMemoryStream entries;
  if (Owner != nullptr) {
    for (Integer i = 0; i < Owner->ComponentCount(); ++i) {
      TComponent* component = Owner->Components(i);
      auto* creator = dynamic_cast<TCreatorHost*>(component);
      if (creator == nullptr || (!creator->MapWhenUnused() && !HoldsObjectsOf(Module, creator))) continue;
      const std::string& name = component->Name();
      entries.WriteInteger(static_cast<Integer>(name.size()));
      entries.WriteBuffer(name.data(), static_cast<Int64>(name.size()));
      entries.WriteInteger(static_cast<SmallInt>(creator->ToolID()));
    }
  }
  Stream.WriteInteger(static_cast<Integer>(entries.Size()));
  entries.SetPosition(0);
  Stream.CopyFrom(entries, entries.Size());
}

void SkipComponentMap(TStream& Stream) {
  const Integer length = Stream.ReadInteger();
  if (length < 0 || length > Stream.Remaining()) throw EReadError();
  Stream.Seek(length, soCurrent);
}

// A missing file is offered to the user to find; nil when the user gives up.
std::unique_ptr<TFileStream> OpenForReading(const std::string& FileName) {
  try {
    return std::make_unique<TFileStream>(FileName, fmOpenRead);
  } catch (const EFOpenError&) {
  }
  TOpenDialog dialog(nullptr);
  dialog.Title = "File " + FileName + " not found";
  if (!dialog.Execute()) return nullptr;
  return std::make_unique<TFileStream>(dialog.FileName, fmOpenRead);
}

}  // namespace

void TpwDataMod::SaveToFile(const std::string& FileName) {
  TFileReport report(200, const_cast<char*>(FileName.c_str()));
  TFileStream stream(FileName, fmCreate);
  ResetFileHeader();
  const TpwFileHeader header = CurrentFileHeader;
  WriteFileHeader(stream, CurrentFileHeader);
  WriteComponentMap(stream, Owner(), *this);
  {
    const TModuleStateBit savingFile(*this, msSavingFile);
    SaveToStream(stream);
  }
  // The body met numbers beyond 16 bits: the header names the format that holds them.
  if (CurrentFileHeader.FileVersion != header.FileVersion) {
    const Int64 end = stream.Position();
    stream.SetPosition(0);
    WriteFileHeader(stream, CurrentFileHeader);
    stream.SetPosition(end);
  }
  DoFileStream(stream, false);
  // The stream writes through a buffer; its last bytes must reach the file while a failure can
  // still be reported.
  stream.Flush();
}

bool TpwDataMod::LoadFromFile(const std::string& FileName) {
  std::optional<TFileReport> report;  // outlives the file: the report closes after it
  std::unique_ptr<TFileStream> stream = OpenForReading(FileName);
  if (!stream) return false;
  Int64 size = stream->Size();
  report.emplace(100, &size);
  ReadFileHeader(*stream, CurrentFileHeader);
  if (FileVersionBelow(0x2004)) {
    CurrentFileHeader = AssumedOldHeader();
    stream->SetPosition(0);
  }
  if (!CheckFileVersion()) return false;
  if (FileVersionAtLeast(0x3002)) SkipComponentMap(*stream);
  // A module whose own load does not go through the guarded load counts as read unless it throws.
  FBodyRead = true;
  {
    const TModuleStateBit loadingFile(*this, msLoadingFile);
    LoadFromStream(*stream);
  }
  DoFileStream(*stream, true);
  return FBodyRead;
}

// True when the load may go on.
bool TpwDataMod::CheckFileVersion() {
  bool abort = false;
  if (OnCheckFileVersion) OnCheckFileVersion(CurrentFileHeader, abort);
  return !abort;
}

void TpwDataMod::DoFileStream(TStream& Stream, bool Loading) {
  if (OnFileStream) OnFileStream(Stream, Loading);
}

// --- The guarded load ---------------------------------------------------------------------------

namespace {

// Asks whether to read the file through a map file; true when the user picked one, and the
// stream then goes back to where the failed read began.
bool AskForMapFile(TStream& Stream, Int64 BodyStart) {
  if (MessageDlg("wrong file version - load map file?", mtError, TMsgDlgButtons{mbYes, mbCancel}, 0) != mrYes)
    return false;
  if (!LoadMapFileDialog()) return false;
  Stream.SetPosition(BodyStart);
  return true;
}

void FreeCurrentMapper() {
  TMapper* mapper = CurrentMapper;
  CurrentMapper = nullptr;
  delete mapper;
}

// A damaged section must not turn the recovery itself into a failure: it only means there is
// no map to retry with. The section is read after the file's own header, which is read again to
// find it; a stream that holds a body only (an undo backup) has no header there, so the header
// in force before is put back whatever was read.
void MapFromOwnSection(TComponent* Owner, TStream& Stream) {
  const TpwFileHeader header = CurrentFileHeader;
  try {
    CurrentMapper = new TMapper(Owner, Stream);
  } catch (const std::exception&) {
    CurrentMapper = nullptr;
  }
  CurrentFileHeader = header;
}

}  // namespace

// The file's own section is tried at most once per load: a body that fails again behind correct
// tool IDs is damaged, and retrying it would never end. After that only the user can offer a
// map, one question per failure.
void TpwDataMod::GuardedLoad(TStream& Stream, const TBodyReader& ReadBody) {
  // A map lives only as long as the load, however the load ends.
  struct TMapperScope {
    ~TMapperScope() { FreeCurrentMapper(); }
  } mapperScope;
  if (TBoxHost* box = DrawFormHost()) CurrentScale = box->ScaleSetting();
  const TCounters oldCounters = FCounters;
  bool sectionTried = false;
  FBodyRead = false;
  for (;;) {
    const Int64 bodyStart = Stream.Position();
    try {
      ReadBody(Stream);
      FBodyRead = true;
      break;
    } catch (const std::exception&) {
      // Beside the platform's read errors, a damaged file can make the standard library refuse
      // a length, an allocation or a range; each means the same: this body cannot be read.
      FreeCurrentMapper();
      FCounters = oldCounters;
      bool retry = false;
      if (FileVersionAtLeast(0x3002) && !sectionTried) {
        sectionTried = true;
        MapFromOwnSection(Owner(), Stream);
        retry = CurrentMapper != nullptr && CurrentMapper->Valid();
        if (!retry) retry = AskForMapFile(Stream, bodyStart);
      } else {
        retry = AskForMapFile(Stream, bodyStart);
      }
      if (!retry || CurrentMapper == nullptr || !CurrentMapper->Valid()) break;
    }
  }
}

// Counters are read into a new array; the caller installs them once the whole body has been
// read. A count the stream cannot hold is a damaged file, not an allocation.
TCounters TpwDataMod::ReadCounters(TStream& Stream) {
  Int64 count = FileVersionAtLeast(0x3040) ? Int64{Stream.ReadWord()} : 6;
  const bool wide = count == WideCountersMark && WideNumbersReadable();
  if (wide) count = Stream.ReadLongWord();
  const Int64 width = wide ? 4 : 2;
  if (count * width > Stream.Remaining()) throw EReadError();
  TCounters counters(static_cast<std::size_t>(count));
  for (LongWord& counter : counters) counter = wide ? Stream.ReadLongWord() : Stream.ReadWord();
  return counters;
}

// Counters that fit are written as they always were. Wider ones, or more of them than a 16-bit
// count can tell from the mark, follow the mark as a 32-bit count and 32-bit values.
void TpwDataMod::WriteCounters(TStream& Stream) {
  const bool wide = FCounters.size() >= WideCountersMark ||
                    std::any_of(FCounters.begin(), FCounters.end(), [](LongWord C) { return C > 0xFFFF; });
  if (!wide) {
    Stream.WriteWord(static_cast<Word>(FCounters.size()));
    for (LongWord counter : FCounters) Stream.WriteWord(static_cast<Word>(counter));
    return;
  }
  NoteWideNumbers();
  Stream.WriteWord(WideCountersMark);
  Stream.WriteLongWord(static_cast<LongWord>(FCounters.size()));
  for (LongWord counter : FCounters) Stream.WriteLongWord(counter);
}

// Masters are found through the data module, so the new layer must already be the document's
// when this runs.
void TpwDataMod::LinkObjects(TpwLayer& Layer) { LinkObjects(std::vector<TpwLayer*>{&Layer}); }

void TpwDataMod::LinkObjects(const std::vector<TpwLayer*>& Layers) {
  struct TLinking {
    TpwDataMod& Module;
    explicit TLinking(TpwDataMod& M) : Module(M) { Module.FLinking = true; }
    ~TLinking() {
      Module.FLinking = false;
      Module.FLinkIndex.reset();
    }
  } linking(*this);
  for (TpwLayer* layer : Layers) {
    layer->ExcludeState(lsExtentStale);
    layer->ForEach(nullptr, [](TpwObject* Obj, void*) {
      if (Obj->HasFlag(ofLinkPending)) Obj->ReadWrite(nullptr, smLink);
      ReportStep(0);
    });
    layer->InvalidateExtent();
  }
}

// The old and the new drawing may differ anywhere, so both areas are repainted; the selection
// and the found object name objects that are about to be freed.
void TpwDataMod::DocumentReplaced(const TRect& OldExtent) {
  if (FJournal) FJournal->Invalidate();
  if (TBoxHost* box = DrawFormHost()) box->ScrollRangeStale();
  TRect newExtent;
  GetExtent(newExtent);
  FChangedRect = OldExtent;
  AddChangedRect(newExtent);
  RefreshChanged();
  ForgetFoundObject();
  FSelectedList->Clear();
}
