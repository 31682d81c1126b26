// Record lists read from streams: an untyped list takes the stream's record size, a point list
// refuses any other; whatever loads writes back to the very bytes it was read from.

#include <cstring>

#include "fuzz/harness.h"
#include "geometry/record_list.h"
#include "platform/core/exceptions.h"

namespace {

void CheckRoundTrip(const TRecordList& List, const std::uint8_t* Data, Int64 Read) {
  TMemoryStream out;
  const_cast<TRecordList&>(List).ReadWrite(out, 0);
  if (out.Size() != Read || std::memcmp(out.Memory(), Data, static_cast<std::size_t>(Read)) != 0)
    fuzz::Violated("a record list does not write back what it read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  {
    TMemoryStream stream;
    fuzz::Fill(stream, Data, Size);
    try {
      std::unique_ptr<TRecordList> list = TRecordList::CreateFromStream(stream);
      CheckRoundTrip(*list, Data, stream.Position());
    } catch (const Exception&) {
    }
  }
  {
    TMemoryStream stream;
    fuzz::Fill(stream, Data, Size);
    TPointList points;
    points.AddPoint({1, 2});
    try {
      points.ReadWrite(stream, 1);
      CheckRoundTrip(points, Data, stream.Position());
    } catch (const Exception&) {
      if (points.Count() != 1 || points.Point(0).X != 1 || points.Point(0).Y != 2)
        fuzz::Violated("a refused stream changed the point list");
    }
    Int64 sum = 0;
    for (Integer i = 0; i < points.Count(); ++i) sum += points.Point(i).X;
    (void)sum;
    points.AddPoint({3, 4});
  }
  return 0;
}
