/*
 * Tests for the growable record list and its point-holding form: how capacity grows, which range
 * errors it raises and with what text, how new records are filled, and how a list is written to
 * and read from a stream. Each list is streamed as a two-byte record size, then a four-byte count
 * and, unless the list is empty, a four-byte capacity, then the record bytes. Reading replaces the
 * list's contents. Damaged streams must fail with either the list or the stream read error while
 * leaving the earlier contents untouched.
 */
#include "geometry/record_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/exceptions.h"

namespace {

std::vector<Byte> StreamBytes(TMemoryStream& stream) { return stream.Bytes(); }

TEST(RecordList, GrowsByThePlatformRule) {
  TPointList list;
  std::vector<Integer> capacities;
  for (int i = 0; i < 96; ++i) {
    const Integer before = list.Capacity();
    list.AddPoint({i, -i});
    if (list.Capacity() != before) capacities.push_back(list.Capacity());
  }
  // The steps are +4 up to 12, then +16 up to 76, then a quarter of the capacity: 76+19=95 and
  // 95+23=118. The wide list below follows the same rule: 80+20=100.
  EXPECT_EQ(capacities, (std::vector<Integer>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  EXPECT_EQ(list.Point(95).X, 95);
  EXPECT_EQ(list.Point(95).Y, -95);

  TRecordList wide(2);
  wide.SetCapacity(80);
  wide.Grow();
  EXPECT_EQ(wide.Capacity(), 100);
}

TEST(RecordList, RangeErrorsUseThePlatformMessagesAndLeaveTheListAlone) {
  TPointList list;
  list.AddPoint({1, 2});
  auto message = [&](auto action) -> std::string {
    try {
      action();
    } catch (const EListError& e) {
      return e.Message();
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { list.Get(1); }), "Der Index der Liste überschreitet das Maximum (1)");
  EXPECT_EQ(message([&] { list.Get(-1); }), "Der Index der Liste überschreitet das Maximum (-1)");
  EXPECT_EQ(message([&] { list.SetCapacity(0); }), "Die Kapazität der Liste ist erschöpft (0)");
  EXPECT_EQ(message([&] { list.SetCount(-1); }), "Zu viele Einträge in der Liste (-1)");
  // MaxInt/8 is 268435455, the most 8-byte records a list may hold, so one more must be refused.
  EXPECT_EQ(message([&] { list.SetCount(MaxInt / 8 + 1); }),
            "Zu viele Einträge in der Liste (268435456)");
  // None of the failing calls above may change the count, the capacity or the stored point.
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Capacity(), 4);
  EXPECT_EQ(list.Point(0), (TPoint{1, 2}));
}

TEST(RecordList, SetCountZeroFillsNewRecords) {
  TPointList list;
  list.AddPoint({7, 7});
  list.SetCount(0);
  list.SetCount(5);
  // Shrinking to zero and growing back must not bring back the old {7, 7}.
  for (Integer i = 0; i < 5; ++i) EXPECT_EQ(list.Point(i), (TPoint{0, 0})) << i;
  list.Clear();
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(RecordList, IndexWhereFindsTheFirstMatchAndSkipsEmptyLists) {
  TPointList list;
  int calls = 0;
  auto sameX = [&](const void* rec, const void* key) {
    ++calls;
    return static_cast<const TPoint*>(rec)->X == *static_cast<const Integer*>(key);
  };
  const Integer key = 3;
  EXPECT_EQ(list.IndexWhere(sameX, &key), -1);
  // On an empty list the predicate must not be called at all.
  EXPECT_EQ(calls, 0);
  for (Integer x : {1, 3, 3}) list.AddPoint({x, 0});
  EXPECT_EQ(list.IndexWhere(sameX, &key), 1);
}

TEST(RecordList, EmptyListStreamsAsSixBytes) {
  TPointList list;
  TMemoryStream stream;
  list.ReadWrite(stream, 0);
  // An empty list writes only the record size 8 and a zero count, with no capacity field.
  EXPECT_EQ(StreamBytes(stream), (std::vector<Byte>{8, 0, 0, 0, 0, 0}));
}

TEST(RecordList, StreamRoundTripKeepsRecordsAndCapacity) {
  TPointList list;
  for (Integer i = 0; i < 5; ++i) list.AddPoint({i, 0x01020304});
  TMemoryStream stream;
  // Mode 3 writes, as mode 0 does; mode 4 reads, as mode 1 does.
  list.ReadWrite(stream, 3);
  // size 8, count 5, capacity 8, then 40 bytes of records
  ASSERT_EQ(stream.Size(), 2 + 4 + 4 + 40);
  // Capacity 8 comes from growing 4 then 8 while adding the five points.
  EXPECT_EQ(std::vector<Byte>(stream.Memory(), stream.Memory() + 10),
            (std::vector<Byte>{8, 0, 5, 0, 0, 0, 8, 0, 0, 0}));

  TPointList copy;
  copy.AddPoint({99, 99});  // replaced, not appended to
  stream.SetPosition(0);
  copy.ReadWrite(stream, 4);
  EXPECT_EQ(copy.Count(), 5);
  EXPECT_EQ(copy.Capacity(), 8);
  EXPECT_EQ(copy.Point(4), (TPoint{4, 0x01020304}));

  TMemoryStream again;
  copy.ReadWrite(again, 0);
  // Writing the read copy back must give the same bytes, including the capacity.
  EXPECT_EQ(again.Bytes(), stream.Bytes());

  // Modes other than the write and read ones leave the stream alone.
  TMemoryStream untouched;
  copy.ReadWrite(untouched, 2);
  EXPECT_EQ(untouched.Size(), 0);
}

// A correct writer leaves growth slack in the capacity, which no stream holds bytes for: the
// list takes the stored capacity (and writes it back) but memory only for its records.
TEST(RecordList, SpareCapacityIsKeptWithoutBeingAllocated) {
  // Each case writes a header with count 1 and the given capacity, followed by one point (7, -7).
  for (const Integer capacity : {10093, 268435455}) {  // the second one is MaxCount of 8-byte records
    SCOPED_TRACE(capacity);
    TMemoryStream stream;
    stream.WriteWord(8);
    stream.WriteInteger(1);
    stream.WriteInteger(capacity);
    stream.WriteInteger(7);
    stream.WriteInteger(-7);

    TPointList list;
    stream.SetPosition(0);
    list.ReadWrite(stream, 1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Capacity(), capacity);
    EXPECT_EQ(list.Point(0), (TPoint{7, -7}));
    TMemoryStream again;
    list.ReadWrite(again, 0);
    EXPECT_EQ(again.Bytes(), stream.Bytes());
    // Adding 100 points stays below either stored capacity, so the capacity is unchanged and the
    // points still land in order.
    for (Integer i = 0; i < 100; ++i) list.AddPoint({i, i});
    EXPECT_EQ(list.Capacity(), capacity);
    EXPECT_EQ(list.Point(100), (TPoint{99, 99}));
  }
}

// Only a list made from a stream takes the stream's record size.
TEST(RecordList, ListCreatedFromStreamTakesTheRecordSize) {
  TMemoryStream stream;
  // Record size 3, count 2, capacity 4, then two 3-byte records; Get(1)[2] is the sixth record
  // byte, 6.
  const std::vector<Byte> bytes{3, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  stream.SetPosition(0);
  const std::unique_ptr<TRecordList> list = TRecordList::CreateFromStream(stream);
  EXPECT_EQ(list->RecordSize(), 3);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(static_cast<const Byte*>(list->Get(1))[2], 6);
}

struct DamagedList {
  const char* name;
  std::vector<Byte> bytes;
  bool listError;  // otherwise the stream read error
};

void PrintTo(const DamagedList& list, std::ostream* os) { *os << list.name; }

class RecordListDamagedStream : public testing::TestWithParam<DamagedList> {};

TEST_P(RecordListDamagedStream, FailsWithoutAllocatingOrChangingTheList) {
  TPointList list;
  list.AddPoint({5, 6});
  TMemoryStream stream;
  stream.WriteBuffer(GetParam().bytes.data(), static_cast<Int64>(GetParam().bytes.size()));
  stream.SetPosition(0);
  if (GetParam().listError)
    EXPECT_THROW(list.ReadWrite(stream, 1), EListError);
  else
    EXPECT_THROW(list.ReadWrite(stream, 1), EReadError);
  // A failed read must keep the list exactly as it was before the call.
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Point(0), (TPoint{5, 6}));
}

// The count and capacity in these cases lie beyond what the stream holds or outside the list's
// limits. A count of 0x0FFFFFFF with no record bytes must fail as a read error instead of
// allocating. A capacity of 0x10000000 is 268435456, one past the limit for 8-byte records, so it
// is a list error. A negative count and a capacity below the count are list errors too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordListDamagedStream,
    testing::Values(
        DamagedList{"Truncated", {8, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0}, false},
        DamagedList{"CountBeyondStream", {8, 0, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}, false},
        DamagedList{"CapacityBelowCount", {8, 0, 2, 0, 0, 0, 1, 0, 0, 0}, true},
        DamagedList{"NegativeCount", {8, 0, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        DamagedList{"CapacityAboveMaxCount", {8, 0, 1, 0, 0, 0, 0, 0, 0, 0x10, 1, 0, 0, 0, 2, 0, 0, 0}, true},
        // Points read out of records of another size would run past them.
        DamagedList{"SixByteRecords", {6, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 3, 0}, false},
        DamagedList{"OneByteRecords", {1, 0, 8, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
        DamagedList{"ZeroRecordSize", {0, 0, 0, 0, 0, 0}, false},
        DamagedList{"EndsInsideHeader", {8, 0, 1}, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
