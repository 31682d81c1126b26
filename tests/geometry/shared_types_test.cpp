/*
 * Exercises the free helpers and small value types that geometry code shares: rectangles and
 * points, with arithmetic that clamps at the ends of the 32-bit range, angles, rotation and hit
 * tests in screen coordinates, length-prefixed strings on a stream, packed version words and
 * device densities. Each test drives the functions directly from tables of inputs and expected
 * outputs. ProgressHook is process-wide, so its test starts from a null hook and restores it.
 */
#include "geometry/shared_types.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "geometry/process_state.h"
#include "platform/core/exceptions.h"

namespace {

using std::numbers::pi;

TEST(SharedTypes, RectangleHelpers) {
  TRect r;
  // MakeRect stores the sides as given, even when reversed; NormalizeRect then orders each pair.
  MakeRect(5, 9, -5, 1, r);
  EXPECT_EQ(r, (TRect{5, 9, -5, 1}));
  NormalizeRect(r);
  EXPECT_EQ(r, (TRect{-5, 1, 5, 9}));

  const TRect reversed{10, 10, 0, 0};
  // A single rectangle is returned as it is, even reversed; two rectangles give their outermost
  // sides.
  UnionRects(std::vector<TRect>{reversed}, r);
  EXPECT_EQ(r, reversed) << "a single rectangle comes back unchanged";
  UnionRects(std::vector<TRect>{{0, 0, 10, 10}, {-5, 3, 4, 20}}, r);
  EXPECT_EQ(r, (TRect{-5, 0, 10, 20}));

  const std::vector<TPoint> points{{3, -1}, {-2, 8}, {100, 100}};
  // Only the first Count points are used, so (100, 100) is ignored. With Count 0 the result is the
  // inverted ±2147483647 rectangle.
  PointsBounds(points, 2, r);
  EXPECT_EQ(r, (TRect{-2, -1, 3, 8}));
  PointsBounds(points, 0, r);
  EXPECT_EQ(r, (TRect{2147483647, 2147483647, -2147483647, -2147483647}));
}

// Sizes, offsets, margins and steps of coordinates anywhere in the 32-bit range: exact where the
// result fits, at the end of the range where it does not, never wrapped.
TEST(SharedTypes, RectangleAndPointArithmeticStopsAtTheEndsOfTheRange) {
  // Min is the lowest 32-bit value, one below −MaxInt.
  constexpr Integer Min = -MaxInt - 1;
  struct TRow {
    TRect R;
    Int64 Width, Height;
    Int64 DX, DY;
    TRect Offset, Inflated;
  };
  // Widths and heights are Int64, so the full span MaxInt − Min = 4294967295 fits, and a reversed
  // rectangle gives negative sizes. Offsets and inflations clamp each side on its own: +10 from
  // MaxInt − 5 stops at MaxInt. Inflating by a DX of −2^40 sends left to MaxInt and right to Min,
  // without reordering them.
  const TRow rows[] = {
      {{10, 20, 30, 60}, 20, 40, 5, -5, {15, 15, 35, 55}, {5, 25, 35, 55}},
      {{30, 60, 10, 20}, -20, -40, 0, 0, {30, 60, 10, 20}, {30, 60, 10, 20}},
      {{Min, Min, MaxInt, MaxInt}, 4294967295, 4294967295, 1, -1, {Min + 1, Min, MaxInt, MaxInt - 1}, {Min, Min + 1, MaxInt, MaxInt - 1}},
      {{MaxInt - 5, 0, MaxInt, 1}, 5, 1, 10, 0, {MaxInt, 0, MaxInt, 1}, {MaxInt - 15, 0, MaxInt, 1}},
      {{Min, Min, Min + 5, Min + 5}, 5, 5, -Int64{1} << 40, Int64{1} << 40, {Min, MaxInt, Min, MaxInt}, {MaxInt, Min, Min, MaxInt}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.R.Left << ", " << row.R.Top << ", " << row.R.Right << ", " << row.R.Bottom);
    EXPECT_EQ(row.R.Width64(), row.Width);
    EXPECT_EQ(row.R.Height64(), row.Height);
    EXPECT_EQ(row.R.OffsetSaturated(row.DX, row.DY), row.Offset);
    EXPECT_EQ(row.R.InflatedSaturated(row.DX, row.DY), row.Inflated);
    EXPECT_EQ(row.R.TopLeft().OffsetSaturated(row.DX, row.DY), row.Offset.TopLeft());
  }

  EXPECT_EQ((TRect{0, 0, 10, 10}.Union({-5, 3, 4, 20})), (TRect{-5, 0, 10, 20}));
  EXPECT_EQ((TRect{Min, 0, 0, MaxInt}.Union({0, Min, MaxInt, 0})), (TRect{Min, Min, MaxInt, MaxInt}));
  EXPECT_EQ(EmptyBounds.Union({3, 4, 5, 6}), (TRect{3, 4, 5, 6})) << "empty bounds take the other's sides";

  struct TStep {
    TPoint To, From, Step;
  };
  // MinusSaturated clamps each component on its own: MaxInt − Min would overflow and stays at
  // MaxInt, Min − MaxInt stays at Min, and in the third row Min − 1 stays at Min.
  const TStep steps[] = {
      {{7, -3}, {2, 5}, {5, -8}},
      {{MaxInt, Min}, {Min, MaxInt}, {MaxInt, Min}},
      {{Min, MaxInt}, {1, -1}, {Min, MaxInt}},
      {{Min, Min}, {Min, Min}, {0, 0}},
  };
  for (const TStep& s : steps) EXPECT_EQ(s.To.MinusSaturated(s.From), s.Step) << s.To.X << ", " << s.To.Y;
}

TEST(SharedTypes, Angles) {
  struct Row {
    double angle, expected;
  };
  // (−1, −1) gives 5π/4 rather than −3π/4. The zero vector reports −π/2, and VectorAngle treats an
  // X of ±0.005 as vertical.
  const Row rows[] = {
      {PointAngle(0, 0), -pi / 2},   {PointAngle(0, 5), pi / 2},
      {PointAngle(-1, 0), pi},       {PointAngle(1, 1), pi / 4},
      {PointAngle(-1, -1), 5 * pi / 4},
      {VectorAngle(0.005, -3), -pi / 2}, {VectorAngle(-0.005, 3), pi / 2},
      {VectorAngle(-2, 0), pi},      {VectorAngle(2, 2), pi / 4},
  };
  for (const Row& row : rows) EXPECT_NEAR(row.angle, row.expected, 1e-12);
}

TEST(SharedTypes, RotationTurnsClockwiseOnAScreen) {
  // With Y pointing down, a turn of π/2 takes (10, 0) to (0, 10), which is clockwise on screen.
  TPoint p{10, 0};
  RotatePoint(p, {0, 0}, pi / 2);
  EXPECT_EQ(p, (TPoint{0, 10}));

  std::vector<TPoint> points{{12, 5}, {2, 5}, {7, 7}};
  // A turn of π about (2, 5) maps (12, 5) to (−8, 5); the centre point stays put, and the third
  // point lies beyond Count.
  RotatePoints(points, 2, {2, 5}, pi);
  EXPECT_EQ(points, (std::vector<TPoint>{{-8, 5}, {2, 5}, {7, 7}})) << "only Count points turn";
}

TEST(SharedTypes, SegmentHitsRectTreatsTheBorderAsOutside) {
  const TRect r{0, 0, 10, 10};
  struct Row {
    TPoint p1, p2;
    bool hits;
  };
  // A segment hits only if part of it lies strictly inside. Running along an edge or touching a
  // corner is a miss, while passing through two opposite corners crosses the interior and is a
  // hit.
  const Row rows[] = {
      {{5, 5}, {50, 50}, true},     // one end inside
      {{-5, 5}, {15, 5}, true},     // crosses with both ends outside
      {{5, -5}, {5, 15}, true},     // vertical crossing
      {{-5, 0}, {15, 0}, false},    // runs along the top edge
      {{10, -5}, {10, 15}, false},  // runs along the right edge
      {{-5, 5}, {5, -5}, false},    // touches only the corner (0, 0)
      {{-5, -5}, {-1, 20}, false},  // passes beside
      {{-2, -1}, {10, 11}, true},   // enters through the left edge, leaves at a corner
      {{-5, -5}, {15, 15}, true},   // the diagonal, through two opposite corners
      {{15, -5}, {-5, 15}, true},   // the other diagonal
      {{-5, 15}, {5, 5}, true},     // through a corner to the middle
      {{-5, 15}, {0, 10}, false},   // ends on a corner
      {{-5, 25}, {15, 5}, false},   // grazes the corner (10, 10)
  };
  for (const Row& row : rows)
    EXPECT_EQ(SegmentHitsRect(row.p1, row.p2, r), row.hits)
        << row.p1.X << "," << row.p1.Y << " - " << row.p2.X << "," << row.p2.Y;
  // A one-pixel probe on a diagonal line: the line runs through two of its corners.
  EXPECT_TRUE(SegmentHitsRect({0, 0}, {100, 100}, TRect{40, 40, 41, 41}));
  // The same holds on the other diagonal, through the probe's corners (40, 60) and (41, 59).
  EXPECT_TRUE(SegmentHitsRect({0, 100}, {100, 0}, TRect{40, 59, 41, 60}));
}

TEST(SharedTypes, StringsAreLengthPrefixed) {
  TMemoryStream stream;
  // Each string is a 4-byte little-endian length followed by its bytes with no terminator, so the
  // empty string is four zero bytes.
  WriteString(stream, "");
  WriteString(stream, "Pipes");
  EXPECT_EQ(stream.Bytes(),
            (std::vector<Byte>{0, 0, 0, 0, 5, 0, 0, 0, 'P', 'i', 'p', 'e', 's'}));
  stream.SetPosition(0);
  std::string s = "old";
  // Reading replaces the earlier content of s entirely.
  ReadString(stream, s);
  EXPECT_EQ(s, "");
  ReadString(stream, s);
  EXPECT_EQ(s, "Pipes");
}

TEST(SharedTypes, ReadStringRefusesLengthsTheStreamCannotHold) {
  // A length of 6 with only five bytes left, a negative length and MaxInt are all refused, and s
  // keeps its old value.
  for (Integer length : {6, -1, MaxInt}) {
    TMemoryStream stream;
    stream.WriteInteger(length);
    stream.WriteBuffer("Pipes", 5);
    stream.SetPosition(0);
    std::string s = "kept";
    EXPECT_THROW(ReadString(stream, s), EReadError) << length;
    EXPECT_EQ(s, "kept");
  }
}

TEST(SharedTypes, VersionWords) {
  EXPECT_EQ(VersionText(16897), "4.2.0.1");
  EXPECT_EQ(VersionText(-16897), "4.2.0.1");
  EXPECT_EQ(VersionText(0x1FFF), "1.15.15.15");
  EXPECT_EQ(VersionMajor(-0x3002), 3);
  EXPECT_EQ(VersionMinor(-0x3002), 0);
  EXPECT_EQ(VersionBuild(-0x3002), 2);
  EXPECT_EQ(VersionRelease(0x1234), 3);
}

TEST(SharedTypes, DeviceMeasures) {
  TDeviceCaps caps;
  caps.HorzRes = 4961;
  caps.HorzSize = 210;
  caps.VertRes = 7016;
  caps.VertSize = 297;
  TDeviceContext dc(caps);
  TPoint p;
  // Each axis divides resolution by physical size: 4961 / 210 × 1000 = 23623.8 → 23624, and 7016 /
  // 297 × 1000 = 23622.9 → 23623.
  DevicePixelsPerMetre(&dc, p);
  EXPECT_EQ(p, (TPoint{23624, 23623}));

  EXPECT_DOUBLE_EQ(Log10(1000), 3);
  // Zero and negative inputs return 0 instead of a logarithm that would be −∞ or undefined.
  EXPECT_EQ(Log10(0), 0);
  EXPECT_EQ(Log10(-5), 0);
}

// Keeps every call in order, so the test can check codes, data pointers and positions.
struct RecordingHook : TProgressHook {
  std::vector<std::pair<Integer, void*>> infos;
  std::vector<Integer> steps;
  void ProgressInfo(Integer Code, void* Data) override { infos.emplace_back(Code, Data); }
  void ProgressStep(Integer Position) override { steps.push_back(Position); }
};

TEST(SharedTypes, ProgressReportsReachTheHookOnlyWhenSet) {
  // A null hook at the start shows that no earlier test left one; ReportInfo and ReportStep must
  // then do nothing.
  ASSERT_EQ(ProgressHook, nullptr);
  ReportInfo(1, nullptr);  // nothing happens without a hook
  ReportStep(1);

  RecordingHook hook;
  ProgressHook = &hook;
  int data = 0;
  ReportInfo(3, &data);
  ReportStep(7);
  // The hook is removed before the assertions, so a failing ASSERT cannot leave a global pointing
  // at this stack object.
  ProgressHook = nullptr;
  ASSERT_EQ(hook.infos.size(), 1u);
  EXPECT_EQ(hook.infos[0].first, 3);
  EXPECT_EQ(hook.infos[0].second, &data);
  EXPECT_EQ(hook.steps, std::vector<Integer>{7});
}

}  // namespace
