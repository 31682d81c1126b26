#include "objects/object_records.h"

#include "geometry/file_header.h"
#include "geometry/process_state.h"
#include "objects/object_base.h"
#include "objects/object_host.h"
#include "platform/core/exceptions.h"

namespace {

// Whether linking Obj as the master of Self would make Self, directly or through others, its own
// master. Such a reference from a damaged file stays unresolved, so reading a position never
// recurses without end.
bool ClosesRing(const TpwObject* Self, TpwObject* Obj) {
  constexpr int MaxDepth = 1 << 16;
  int depth = 0;
  for (TpwObject* m = Obj; m != nullptr && depth < MaxDepth; ++depth) {
    if (m == Self) return true;
    if (!m->HasFlag(ofSlave | ofStartAttached) || m->Master() == m) return false;
    m = m->Master();
  }
  return depth >= MaxDepth;
}

}  // namespace

void TpwObject::StreamBuffer(TStream& Stream, void* Buf, Byte Mode, Integer Count) {
  if (IsWriteMode(Mode)) Stream.WriteBuffer(Buf, Count);
  else if (IsReadMode(Mode)) Stream.ReadBuffer(Buf, Count);
}

void TpwObject::StreamString(TStream& Stream, std::optional<std::string>& S, Byte Mode) {
  if (IsWriteMode(Mode)) {
    // An empty string is written like an absent one: a reader takes no characters for length 0,
    // so a lone terminator would shift every field behind it.
    const Integer length = S ? static_cast<Integer>(S->size()) : 0;
    Stream.WriteInteger(length);
    if (length > 0) Stream.WriteBuffer(S->c_str(), Int64{length} + 1);
    return;
  }
  if (!IsReadMode(Mode)) return;
  const Integer length = Stream.ReadInteger();
  if (length <= 0) return;
  if (Int64{length} + 1 > Stream.Remaining()) throw EReadError();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  Stream.ReadBuffer(text.data(), Int64{length} + 1);
  text.resize(static_cast<std::size_t>(length));
  S = std::move(text);
}

void TpwObject::StreamChild(TStream& Stream, TpwObject* Child, Byte Mode) {
  if (Child == nullptr) return;
  if (IsReadMode(Mode)) Stream.ReadWord();
  Child->ReadWrite(&Stream, Mode);
}

void TpwObject::StreamLink(TStream* Stream, TpwObject*& Link, LongWord& Stored, Byte Mode) {
  if (IsWriteMode(Mode) && Stream != nullptr) {
    // A reference still pending (its master was never found) keeps its stored numbers.
    LongWord packed = Stored;
    if (Link != nullptr) packed = PackLink(Link->GetToolID(), Link->ID());
    Stream->WriteLongWord(packed);
  } else if (IsReadMode(Mode) && Stream != nullptr) {
    Stored = Stream->ReadLongWord();
    Link = nullptr;
    if (Stored != 0) IncludeFlags(ofLinkPending);
  } else if (Mode == smLink || Mode == smLinkPaste) {
    ResolveLink(Link, Stored, Mode);
  }
}

void TpwObject::ResolveLink(TpwObject*& Link, LongWord& Stored, Byte Mode) {
  if (Mode == smLinkPaste) {
    const auto toolID = static_cast<Word>(Stored & 0xFFFF);
    const auto number = static_cast<Word>(Stored >> 16);
    Integer index = -1;
    if (Stored != 0 && PasteMap != nullptr) {
      const TPasteEntry key{toolID, number, 0};
      index = PasteMap->IndexWhere(
          [](const void* rec, const void* k) {
            const auto* entry = static_cast<const TPasteEntry*>(rec);
            const auto* wanted = static_cast<const TPasteEntry*>(k);
            return entry->ToolID == wanted->ToolID && entry->StoredNumber == wanted->StoredNumber;
          },
          &key);
    }
    if (index < 0) {
      // A slave whose master was not pasted with it goes at the next purge.
      IncludeFlags(ofDeleted);
      return;
    }
    TPasteEntry entry;
    PasteMap->GetRecord(index, &entry);
    Stored = PackLink(toolID, entry.NewNumber);
  } else if (Mode != smLink) {
    return;
  }
  if (Stored == 0) return;
  TDocumentHost* document = DocumentHost();
  TpwObject* found = document != nullptr ? document->FindLinkedObject(static_cast<Integer>(Stored)) : nullptr;
  if (found != nullptr && ClosesRing(this, found)) found = nullptr;
  PositionsChanged();
  NoteLinkTarget(found);
  Link = found;
  if (found != nullptr) Stored = 0;
  ExcludeFlags(ofLinkPending);
}

void TpwObject::ReadWrite(TStream* Stream, Byte Mode) {
  const bool linked = HasFlag(ofSlave | ofStartAttached);
  if (IsWriteMode(Mode) && Stream != nullptr) {
    Stream->WriteWord(GetToolID());
    Stream->WriteWord(FID);
    Word flags = FFlags & static_cast<Word>(~ofTransient);
    if (HasFlag(ofMoveHidden)) flags |= ofVisible;
    Stream->WriteWord(flags);
    if (linked) {
      StreamLink(Stream, FMaster, FPendingLink, Mode);
      Stream->WriteSmallInt(FMasterDX);
      Stream->WriteSmallInt(FMasterDY);
    } else {
      Stream->WriteInteger(FX);
      Stream->WriteInteger(FY);
    }
    return;
  }
  if (IsReadMode(Mode) && Stream != nullptr) {
    if (Mode == smPaste) {
      const Word stored = Stream->ReadWord();
      if (PasteMap != nullptr) {
        const TPasteEntry entry{GetToolID(), stored, FID};
        PasteMap->Add(&entry);
      }
    } else if (FileVersionBelow(0x2090)) {
      FID = static_cast<Word>(Stream->ReadLongWord() & 0xFFFF);
    } else {
      FID = Stream->ReadWord();
    }
    PositionsChanged();
    // A record read into a live object (a move undone) leaves the links to it as they were.
    FFlags = (Stream->ReadWord() & static_cast<Word>(~(ofDragState | ofLinkTarget))) | (FFlags & ofLinkTarget);
    FMaster = nullptr;
    FPendingLink = 0;
    if (HasFlag(ofSlave | ofStartAttached)) {
      FPendingLink = Stream->ReadLongWord();
      FMasterDX = Stream->ReadSmallInt();
      FMasterDY = Stream->ReadSmallInt();
    } else {
      FX = Stream->ReadInteger();
      FY = Stream->ReadInteger();
    }
    if (Mode == smLoad && FileVersionBelow(0x2000)) Stream->ReadLongWord();
    if (HasFlag(ofSlave | ofStartAttached)) IncludeFlags(ofLinkPending);
    else ExcludeFlags(ofLinkPending);
    BoundsChanged();
    return;
  }
  if ((Mode == smLink || Mode == smLinkPaste) && linked) {
    ResolveLink(FMaster, FPendingLink, Mode);
    BoundsChanged();
  }
}
