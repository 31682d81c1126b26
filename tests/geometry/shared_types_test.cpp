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
  MakeRect(5, 9, -5, 1, r);
  EXPECT_EQ(r, (TRect{5, 9, -5, 1}));
  NormalizeRect(r);
  EXPECT_EQ(r, (TRect{-5, 1, 5, 9}));

  const TRect reversed{10, 10, 0, 0};
  UnionRects(std::vector<TRect>{reversed}, r);
  EXPECT_EQ(r, reversed) << "a single rectangle comes back unchanged";
  UnionRects(std::vector<TRect>{{0, 0, 10, 10}, {-5, 3, 4, 20}}, r);
  EXPECT_EQ(r, (TRect{-5, 0, 10, 20}));

  const std::vector<TPoint> points{{3, -1}, {-2, 8}, {100, 100}};
  PointsBounds(points, 2, r);
  EXPECT_EQ(r, (TRect{-2, -1, 3, 8}));
  PointsBounds(points, 0, r);
  EXPECT_EQ(r, (TRect{2147483647, 2147483647, -2147483647, -2147483647}));
}

TEST(SharedTypes, Angles) {
  struct Row {
    double angle, expected;
  };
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
  TPoint p{10, 0};
  RotatePoint(p, {0, 0}, pi / 2);
  EXPECT_EQ(p, (TPoint{0, 10}));

  std::vector<TPoint> points{{12, 5}, {2, 5}, {7, 7}};
  RotatePoints(points, 2, {2, 5}, pi);
  EXPECT_EQ(points, (std::vector<TPoint>{{-8, 5}, {2, 5}, {7, 7}})) << "only Count points turn";
}

TEST(SharedTypes, SegmentHitsRectTreatsTheBorderAsOutside) {
  const TRect r{0, 0, 10, 10};
  struct Row {
    TPoint p1, p2;
    bool hits;
  };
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
  EXPECT_TRUE(SegmentHitsRect({0, 100}, {100, 0}, TRect{40, 59, 41, 60}));
}

TEST(SharedTypes, StringsAreLengthPrefixed) {
  TMemoryStream stream;
  WriteString(stream, "");
  WriteString(stream, "Pipes");
  EXPECT_EQ(stream.Bytes(),
            (std::vector<Byte>{0, 0, 0, 0, 5, 0, 0, 0, 'P', 'i', 'p', 'e', 's'}));
  stream.SetPosition(0);
  std::string s = "old";
  ReadString(stream, s);
  EXPECT_EQ(s, "");
  ReadString(stream, s);
  EXPECT_EQ(s, "Pipes");
}

TEST(SharedTypes, ReadStringRefusesLengthsTheStreamCannotHold) {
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
  DevicePixelsPerMetre(&dc, p);
  EXPECT_EQ(p, (TPoint{23624, 23623}));

  EXPECT_DOUBLE_EQ(Log10(1000), 3);
  EXPECT_EQ(Log10(0), 0);
  EXPECT_EQ(Log10(-5), 0);
}

struct RecordingHook : TProgressHook {
  std::vector<std::pair<Integer, void*>> infos;
  std::vector<Integer> steps;
  void ProgressInfo(Integer Code, void* Data) override { infos.emplace_back(Code, Data); }
  void ProgressStep(Integer Position) override { steps.push_back(Position); }
};

TEST(SharedTypes, ProgressReportsReachTheHookOnlyWhenSet) {
  ASSERT_EQ(ProgressHook, nullptr);
  ReportInfo(1, nullptr);  // nothing happens without a hook
  ReportStep(1);

  RecordingHook hook;
  ProgressHook = &hook;
  int data = 0;
  ReportInfo(3, &data);
  ReportStep(7);
  ProgressHook = nullptr;
  ASSERT_EQ(hook.infos.size(), 1u);
  EXPECT_EQ(hook.infos[0].first, 3);
  EXPECT_EQ(hook.infos[0].second, &data);
  EXPECT_EQ(hook.steps, std::vector<Integer>{7});
}

}  // namespace
