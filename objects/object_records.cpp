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

namespace {

void WriteLinkKey(TStream& Stream, const TLinkKey& Key, bool Wide) {
  Stream.WriteWord(Key.ToolID);
  if (Wide) Stream.WriteLongWord(Key.Number);
  else Stream.WriteWord(static_cast<Word>(Key.Number));
}

TLinkKey ReadLinkKey(TStream& Stream, bool Wide) {
  TLinkKey key;
  key.ToolID = Stream.ReadWord();
  key.Number = Wide ? Stream.ReadLongWord() : Stream.ReadWord();
  return key;
}

}  // namespace

TLinkKey TpwObject::KeyIn(Integer KeyX, Integer KeyY) {
  return {static_cast<Word>(static_cast<LongWord>(KeyY) & 0xFFFF), static_cast<LongWord>(KeyX)};
}

void TpwObject::StoreKey(Integer& KeyX, Integer& KeyY, const TLinkKey& Key) {
  KeyX = static_cast<Integer>(Key.Number);
  KeyY = Key.ToolID;
}

TLinkKey TpwObject::PendingLink() const { return HoldsMasterKey() ? KeyIn(FX, FY) : TLinkKey{}; }

// The key a record gives a link: that of the linked object, or the stored one while the link is
// still pending.
static TLinkKey LinkKeyOf(const TpwObject* Link, const TLinkKey& Pending) {
  return Link != nullptr ? TLinkKey{Link->GetToolID(), Link->ID()} : Pending;
}

bool TpwObject::HasWideNumbers() {
  if (FID > 0xFFFF) return true;
  return HasFlag(ofSlave | ofStartAttached) && LinkKeyOf(FMaster, PendingLink()).Wide();
}

void TpwObject::StreamLink(TStream* Stream, TpwObject*& Link, Integer& KeyX, Integer& KeyY, Byte Mode) {
  // The base part of the record decides whether its numbers are wide; the parts after it follow.
  const bool wide = HasFlag(ofWideNumbers);
  if (IsWriteMode(Mode) && Stream != nullptr) {
    // A reference whose master was never found keeps its stored key.
    WriteLinkKey(*Stream, LinkKeyOf(Link, KeyIn(KeyX, KeyY)), wide);
  } else if (IsReadMode(Mode) && Stream != nullptr) {
    const TLinkKey key = ReadLinkKey(*Stream, wide);
    StoreKey(KeyX, KeyY, key);
    Link = nullptr;
    if (!key.Empty()) IncludeFlags(ofLinkPending);
  } else if (Mode == smLink || Mode == smLinkPaste) {
    ResolveLink(Link, KeyX, KeyY, Mode);
  }
}

void TpwObject::ResolveLink(TpwObject*& Link, Integer& KeyX, Integer& KeyY, Byte Mode) {
  TLinkKey key = KeyIn(KeyX, KeyY);
  if (Mode == smLinkPaste) {
    Integer index = -1;
    if (!key.Empty() && PasteMap != nullptr) {
      const TPasteEntry wanted{key.ToolID, key.Number, 0};
      index = PasteMap->IndexWhere(
          [](const void* rec, const void* k) {
            const auto* entry = static_cast<const TPasteEntry*>(rec);
            const auto* wanted = static_cast<const TPasteEntry*>(k);
            return entry->ToolID == wanted->ToolID && entry->StoredNumber == wanted->StoredNumber;
          },
          &wanted);
    }
    if (index < 0) {
      // A slave whose master was not pasted with it goes at the next purge.
      IncludeFlags(ofDeleted);
      return;
    }
    TPasteEntry entry;
    PasteMap->GetRecord(index, &entry);
    key.Number = entry.NewNumber;
  } else if (Mode != smLink) {
    return;
  }
  if (key.Empty()) return;
  TDocumentHost* document = DocumentHost();
  TpwObject* found = document != nullptr ? document->FindLinkedObject(key.ToolID, key.Number) : nullptr;
  if (found != nullptr && ClosesRing(this, found)) found = nullptr;
  PositionsChanged();
  NoteLinkTarget(found);
  Link = found;
  if (found != nullptr) StoreKey(KeyX, KeyY, {});
  ExcludeFlags(ofLinkPending);
}

void TpwObject::ReadWrite(TStream* Stream, Byte Mode) {
  const bool linked = HasFlag(ofSlave | ofStartAttached);
  if (IsWriteMode(Mode) && Stream != nullptr) {
    // Numbers that fit keep the record as it always was; the high words of wider ones follow
    // the flags, and links grow to 32-bit numbers.
    const bool wide = HasWideNumbers();
    FFlags = wide ? (FFlags | ofWideNumbers) : (FFlags & static_cast<Word>(~ofWideNumbers));
    if (wide) NoteWideNumbers();
    Stream->WriteWord(GetToolID());
    Stream->WriteWord(static_cast<Word>(FID & 0xFFFF));
    Word flags = FFlags & static_cast<Word>(~ofTransient);
    if (HasFlag(ofMoveHidden)) flags |= ofVisible;
    if (wide) flags |= ofWideNumbers;
    Stream->WriteWord(flags);
    if (wide) Stream->WriteWord(static_cast<Word>(FID >> 16));
    if (linked) {
      StreamLink(Stream, FMaster, FX, FY, Mode);
      Stream->WriteSmallInt(FMasterDX);
      Stream->WriteSmallInt(FMasterDY);
    } else {
      Stream->WriteInteger(FX);
      Stream->WriteInteger(FY);
    }
    return;
  }
  if (IsReadMode(Mode) && Stream != nullptr) {
    LongWord stored = 0;
    if (Mode == smPaste) stored = Stream->ReadWord();
    else if (FileVersionBelow(0x2090)) FID = Stream->ReadLongWord() & 0xFFFF;
    else FID = Stream->ReadWord();
    PositionsChanged();
    const Word flags = Stream->ReadWord();
    // Formats before the current one never set the bit.
    const bool wide = (flags & ofWideNumbers) != 0 && WideNumbersReadable();
    if (wide) {
      const LongWord high = LongWord{Stream->ReadWord()} << 16;
      if (Mode == smPaste) stored |= high;
      else FID |= high;
    }
    if (Mode == smPaste && PasteMap != nullptr) {
      const TPasteEntry entry{GetToolID(), stored, FID};
      PasteMap->Add(&entry);
    }
    // A record read into a live object (a move undone) leaves the links to it as they were.
    FFlags = (flags & static_cast<Word>(~(ofDragState | ofLinkTarget | ofWideNumbers))) | (FFlags & ofLinkTarget) |
             (wide ? ofWideNumbers : Word{0});
    FMaster = nullptr;
    if (HasFlag(ofSlave | ofStartAttached)) {
      StoreKey(FX, FY, ReadLinkKey(*Stream, wide));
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
    ResolveLink(FMaster, FX, FY, Mode);
    BoundsChanged();
  }
}
