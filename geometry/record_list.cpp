/*
 * Keeps FCount records of FRecordSize bytes in the byte vector FItems, under a logical capacity
 * FCapacity that may exceed what is allocated. Add and SetCount grow the bytes on demand through
 * Reserve, never past FCapacity, and LoadData allocates only the records the stream holds.
 * ReadWrite frames the data with the record size, and a read of another size goes through a
 * temporary list.
 */
#include "geometry/record_list.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/core/system.h"

TRecordList::TRecordList(Word RecordSize) { SetRecordSize(RecordSize); }

std::unique_ptr<TRecordList> TRecordList::CreateFromStream(TStream& Stream) {
  auto list = std::make_unique<TRecordList>(1);
  list->FTakesStreamSize = true;
  list->ReadWrite(Stream, 1);
  return list;
}

TRecordList::~TRecordList() = default;

void TRecordList::SetRecordSize(Word Size) {
  assert(Size > 0);
  FRecordSize = Size;
  // Keeps count times size within an Integer, so byte offsets computed from a valid count cannot
  // overflow.
  FMaxCount = MaxInt / Size;
}

// Raises only the logical capacity; SetCapacity resizes FItems to the full new capacity.
void TRecordList::Grow() { SetCapacity(FCapacity + ListGrowthDelta(FCapacity)); }

void TRecordList::Error(const char* Msg, Integer Data) const {
  throw EListError(Format(Msg, {Data}));
}

void TRecordList::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= FCount) Error(PlatformText::ListIndexError, Index);
}

void TRecordList::Reserve(Integer N) {
  const std::size_t bytes = static_cast<std::size_t>(N) * FRecordSize;
  if (FItems.size() >= bytes) return;
  // Doubling up to the capacity keeps appending to a list read with spare capacity linear.
  const std::size_t limit = static_cast<std::size_t>(FCapacity) * FRecordSize;
  // For example, with 8-byte records, capacity 100 and 16 bytes held, adding a third record needs
  // 24 bytes: it doubles to 32, well under the 800-byte limit.
  FItems.resize(std::min(limit, std::max(bytes, 2 * FItems.size())));
}

Integer TRecordList::Add(const void* Rec) {
  // Grow must come first: Reserve never exceeds the capacity, so a full list would otherwise be
  // written past its bytes.
  if (FCount == FCapacity) Grow();
  Reserve(FCount + 1);
  std::memcpy(FItems.data() + static_cast<std::size_t>(FCount) * FRecordSize, Rec, FRecordSize);
  return FCount++;
}

void* TRecordList::Get(Integer Index) {
  CheckIndex(Index);
  return FItems.data() + static_cast<std::size_t>(Index) * FRecordSize;
}

const void* TRecordList::Get(Integer Index) const {
  CheckIndex(Index);
  return FItems.data() + static_cast<std::size_t>(Index) * FRecordSize;
}

void TRecordList::GetRecord(Integer Index, void* Rec) const {
  std::memcpy(Rec, Get(Index), FRecordSize);
}

void TRecordList::SetCapacity(Integer N) {
  // A capacity below the count would drop records, and one above FMaxCount would overflow the byte
  // size.
  if (N < FCount || N > FMaxCount) Error(PlatformText::ListCapacityError, N);
  if (N == FCapacity) return;
  FItems.resize(static_cast<std::size_t>(N) * FRecordSize);
  FItems.shrink_to_fit();
  FCapacity = N;
}

void TRecordList::SetCount(Integer N) {
  if (N < 0 || N > FMaxCount) Error(PlatformText::ListCountError, N);
  if (N > FCapacity) SetCapacity(N);
  Reserve(N);
  if (N > FCount) {
    std::fill(FItems.begin() + static_cast<std::ptrdiff_t>(FCount) * FRecordSize,
              FItems.begin() + static_cast<std::ptrdiff_t>(N) * FRecordSize, Byte{0});
  }
  FCount = N;
}

void TRecordList::Clear() {
  SetCount(0);
  // The count goes to zero first because SetCapacity refuses a capacity below the count.
  SetCapacity(0);
}

Integer TRecordList::IndexWhere(const TRecordTest& Test, const void* Key) const {
  for (Integer i = 0; i < FCount; ++i)
    if (Test(Get(i), Key)) return i;
  return -1;
}

void TRecordList::ReadWrite(TStream& Stream, Byte Mode) {
  switch (Mode) {
    case 0:
    case 3:
      Stream.WriteWord(FRecordSize);
      SaveData(Stream);
      break;
    case 1:
    case 4: {
      const Word size = Stream.ReadWord();
      // A zero size is refused before it reaches SetRecordSize, whose MaxInt / Size would divide
      // by zero.
      if (size == 0) throw EReadError();
      if (size == FRecordSize) {
        LoadData(Stream);
        break;
      }
      // Typed records read out of records of another size would run past the block.
      if (!FTakesStreamSize) throw EReadError();
      // Records of another size are read aside, so a damaged stream leaves this list as it was.
      TRecordList other(size);
      other.LoadData(Stream);
      std::swap(FItems, other.FItems);
      // SetRecordSize also recomputes FMaxCount for the new size.
      SetRecordSize(size);
      FCount = other.FCount;
      FCapacity = other.FCapacity;
      break;
    }
    default:
      break;
  }
}

void TRecordList::SaveData(TStream& Stream) const {
  Stream.WriteInteger(FCount);
  // With no records, neither capacity nor data is written; LoadData stops after the count in the
  // same case.
  if (FCount <= 0) return;
  Stream.WriteInteger(FCapacity);
  Stream.WriteBuffer(FItems.data(), static_cast<Int64>(FCount) * FRecordSize);
}

void TRecordList::LoadData(TStream& Stream) {
  const Integer count = Stream.ReadInteger();
  if (count < 0 || count > FMaxCount) Error(PlatformText::ListCountError, count);
  if (count == 0) {
    SetCount(0);
    return;
  }
  const Integer capacity = Stream.ReadInteger();
  if (capacity < count || capacity > FMaxCount) Error(PlatformText::ListCapacityError, capacity);
  const Int64 recordBytes = Int64{count} * FRecordSize;
  // Checked in 64 bits before allocating, so a large stored count cannot allocate more than the
  // stream holds.
  if (recordBytes > Stream.Remaining()) throw EReadError();

  std::vector<Byte> items(static_cast<std::size_t>(recordBytes));
  Stream.ReadBuffer(items.data(), recordBytes);
  FItems = std::move(items);
  // Reserve later grows FItems toward this capacity only as records are added.
  FCapacity = capacity;
  FCount = count;
}
