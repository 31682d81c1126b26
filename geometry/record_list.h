#pragma once

// A growable array of fixed-size records in one contiguous block, with the growth rule and the
// errors of the platform's pointer list and a stream format of its own:
//   Word RecordSize, Int32 Count, and when Count > 0: Int32 Capacity and the records.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

class TRecordList : public TObject {
public:
  using TRecordTest = std::function<bool(const void* Record, const void* Key)>;

  explicit TRecordList(Word RecordSize);
  static std::unique_ptr<TRecordList> CreateFromStream(TStream& Stream);
  ~TRecordList() override;

  // Virtual operations, in slot order.
  virtual void Grow();
  // Modes 0 and 3 write, 1 and 4 read; other modes do nothing.
  virtual void ReadWrite(TStream& Stream, Byte Mode);
  // Raises EListError with Msg (holding one "%d") formatted with Data.
  [[noreturn]] virtual void Error(const char* Msg, Integer Data) const;

  Integer Add(const void* Rec);
  // The address of record Index, valid until the list next grows or is cleared.
  void* Get(Integer Index);
  const void* Get(Integer Index) const;
  void GetRecord(Integer Index, void* Rec) const;
  void SetCapacity(Integer N);
  // Grows or shrinks the number of records; new records are zero-filled.
  void SetCount(Integer N);
  void Clear();
  // The index of the first record for which Test answers true, -1 when none does.
  Integer IndexWhere(const TRecordTest& Test, const void* Key) const;

  void SaveData(TStream& Stream) const;
  // Replaces the records by those in the stream. The stored capacity becomes the list's (so it
  // is written back unchanged), but memory is taken only for the records the stream holds.
  void LoadData(TStream& Stream);

  Word RecordSize() const { return FRecordSize; }
  Integer Count() const { return FCount; }
  Integer Capacity() const { return FCapacity; }
  Integer MaxCount() const { return FMaxCount; }
  const Byte* Items() const { return FItems.data(); }

protected:
  TRecordList() : TRecordList(1) {}
  // A list made for one kind of record refuses streams of another record size; only a list
  // created from a stream takes the size the stream gives.
  bool FTakesStreamSize = false;
  void SetRecordSize(Word Size);
  void CheckIndex(Integer Index) const;

private:
  // Room for at least Count records and at most Capacity; grown on demand, so a large stored
  // capacity costs nothing until records fill it.
  void Reserve(Integer N);

  std::vector<Byte> FItems;
  Word FRecordSize = 1;
  Integer FCount = 0;
  Integer FCapacity = 0;
  Integer FMaxCount = 0;
};

// Records of one TPoint (two Int32) each.
class TPointList : public TRecordList {
public:
  TPointList() : TRecordList(sizeof(TPoint)) {}
  Integer AddPoint(const TPoint& P) { return Add(&P); }
  TPoint& Point(Integer Index) { return *static_cast<TPoint*>(Get(Index)); }
  const TPoint& Point(Integer Index) const { return *static_cast<const TPoint*>(Get(Index)); }
  // The points as one array, for the platform's polygon calls.
  const TPoint* Points() const { return reinterpret_cast<const TPoint*>(Items()); }
};
