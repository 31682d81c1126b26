/*
 * Checks that a drawing recorded into a metafile matches the same drawing made directly, and
 * probes metafile playback, scaling, record enumeration and the handling of broken records and
 * extreme frames. DrawScene is the one drawing shared by every test. RecordScene feeds it to a
 * metafile canvas and finishes the recording when that canvas goes out of scope. The tests then
 * save, reload, play or enumerate the result, compare pixels through the snapshot helpers, or read
 * the standard EMF record types back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/streams.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/pictures.h"
#include "pixel_helpers.h"

namespace {

// The same drawing on any canvas: outlines, fills, a mapping change and text.
void DrawScene(TCanvas& Canvas) {
  // Pen and brush changes come before each shape, so the metafile has to record object creation
  // and selection as well as the shapes themselves.
  Canvas.Pen()->SetColor(clRed);
  Canvas.Pen()->SetWidth(3);
  Canvas.Brush()->SetColor(clYellow);
  Canvas.Rectangle(5, 5, 40, 30);
  Canvas.Pen()->SetWidth(1);
  Canvas.Pen()->SetColor(clBlue);
  Canvas.Brush()->SetStyle(bsDiagCross);
  Canvas.Ellipse(30, 20, 70, 55);
  const TPoint zigzag[] = {{2, 58}, {20, 40}, {40, 58}, {60, 40}};
  Canvas.Polyline(zigzag);
  Canvas.MoveTo(70, 2);
  Canvas.LineTo(45, 12);
  // The saved state is what lets RestoreDC undo the window-origin shift, so the later arc is drawn
  // in unshifted coordinates.
  SaveDC(Canvas.Handle());
  // With origin (-50, -35), logical (0, 0) maps to device (50, 35), so the text appears there. The
  // enumeration test also expects this change as an EMR_SETWINDOWORGEX record.
  SetWindowOrgEx(Canvas.Handle(), -50, -35, nullptr);
  Canvas.Brush()->SetStyle(bsClear);
  Canvas.Font()->SetName("Arial");
  Canvas.Font()->SetHeight(-12);
  Canvas.Font()->SetColor(clGreen);
  Canvas.TextOut(0, 0, "EMF");
  RestoreDC(Canvas.Handle(), -1);
  Canvas.Pen()->SetColor(clBlack);
  Canvas.Arc(45, 2, 75, 32, 75, 17, 60, 2);
}

// Sets the size before the canvas opens, so the recording covers 80 × 60, the same size as the
// directly drawn bitmap.
void RecordScene(TMetafile& metafile) {
  metafile.SetWidth(80);
  metafile.SetHeight(60);
  {
    // The inner block matters: the recording is finished only when this canvas is destroyed, and
    // callers read the metafile after that.
    TMetafileCanvas canvas(&metafile, nullptr);
    DrawScene(canvas);
  }
}

TEST(MetafileTest, RecordedWrittenReadAndPlayedGivesTheSamePixels) {
  TBitmap direct;
  WhiteBitmap(direct, 80, 60);
  DrawScene(*direct.Canvas());

  TMetafile recorded;
  RecordScene(recorded);
  ASSERT_FALSE(recorded.Empty());
  EXPECT_EQ(recorded.Width(), 80);
  EXPECT_EQ(recorded.Height(), 60);
  TMemoryStream stream;
  // Rewinding after the save lets LoadFromStream read from the first byte, and the size checks
  // show that the dimensions survive the round trip.
  recorded.SaveToStream(stream);
  stream.SetPosition(0);
  TMetafile loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.Width(), 80);
  EXPECT_EQ(loaded.Height(), 60);

  TBitmap played;
  WhiteBitmap(played, 80, 60);
  // Playing the loaded copy at (0, 0) on a white bitmap of the same size must give exactly the
  // pixels of the direct drawing.
  played.Canvas()->Draw(0, 0, &loaded);
  EXPECT_EQ(Snapshot(played), Snapshot(direct));
}

TEST(MetafileTest, PlayingIntoALargerRectangleScalesThePicture) {
  TMetafile metafile;
  metafile.SetWidth(20);
  metafile.SetHeight(10);
  {
    TMetafileCanvas canvas(&metafile, nullptr);
    canvas.Brush()->SetColor(clBlack);
    canvas.Pen()->SetStyle(psClear);
    canvas.Rectangle(0, 0, 10, 5);
  }
  TBitmap target;
  WhiteBitmap(target, 60, 40);
  // The 20 × 10 picture goes into a 40 × 20 rectangle, so the scale is 2. The rectangle (0, 0, 10,
  // 5) becomes (10, 10)–(30, 20) after the offset of 10.
  target.Canvas()->StretchDraw({10, 10, 50, 30}, &metafile);
  EXPECT_EQ(InkBounds(target), (TRect{10, 10, 30, 20}));
}

TEST(MetafileTest, EnumerationSeesEveryRecordInOrderAndCanStop) {
  TMetafile metafile;
  RecordScene(metafile);
  TBitmap target;
  HDC dc = WhiteBitmap(target, 80, 60);
  std::vector<LongWord> types;
  TRect r{0, 0, 80, 60};
  // The callback only collects record types and never plays them, so the target bitmap stays white
  // through both enumerations.
  EnumEnhMetaFile(dc, metafile.Handle(),
                  [&](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, void*) {
                    types.push_back(record->iType);
                    return 1;
                  },
                  nullptr, &r);
  ASSERT_GE(types.size(), 8u);
  EXPECT_EQ(types.front(), EMR_HEADER);
  EXPECT_EQ(types.back(), EMR_EOF);
  for (LongWord t : {EMR_RECTANGLE, EMR_ELLIPSE, EMR_POLYLINE, EMR_MOVETOEX, EMR_LINETO, EMR_ARC,
                     EMR_EXTCREATEFONTINDIRECTW, EMR_EXTTEXTOUTW, EMR_CREATEPEN, EMR_SETWINDOWORGEX})
    EXPECT_NE(std::find(types.begin(), types.end(), t), types.end()) << t;

  int seen = 0;
  // The callback returns 0 on its third call, which stops the enumeration, so seen ends at exactly
  // 3.
  EnumEnhMetaFile(dc, metafile.Handle(), [&](HDC, HANDLETABLE*, const ENHMETARECORD*, int, void*) { return ++seen < 3 ? 1 : 0; },
                  nullptr, &r);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(InkBounds(target).Left, MaxInt);  // nothing was played
}

TEST(MetafileTest, PlaybackLeavesTheContextAsItWas) {
  TMetafile metafile;
  RecordScene(metafile);
  TBitmap target;
  HDC dc = WhiteBitmap(target, 80, 60);
  // A window extent of 2 against a viewport extent of 1 halves coordinates. Logical 100 becomes
  // device 50, which is checked after playback to show the mapping was restored.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 2, 2, nullptr);
  SetViewportExtEx(dc, 1, 1, nullptr);
  HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
  PlayEnhMetaFile(dc, metafile.Handle(), {0, 0, 160, 120});
  TPoint p{100, 100};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p, (TPoint{50, 50}));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  // The scene sets a green font colour, yet the text colour must still be the default 0
  // afterwards.
  EXPECT_EQ(GetTextColor(dc), 0u);
}

TEST(MetafileTest, UnsoundRecordsAreRefusedAndUnknownOnesSkipped) {
  TBitmap target;
  HDC dc = WhiteBitmap(target, 10, 10);
  // A polygon that claims 1000 points but holds two.
  LongWord polygon[] = {EMR_POLYGON, 44, 0, 0, 0, 0, 1000, 1, 1, 5, 5};
  // These 11 long words are 44 bytes, room for only two points, while the count field asks for
  // 1000.
  EXPECT_FALSE(EnhMetaRecordIsSound(reinterpret_cast<const ENHMETARECORD*>(polygon)));
  EXPECT_FALSE(PlayEnhMetaFileRecord(dc, nullptr, reinterpret_cast<const ENHMETARECORD*>(polygon), 0));
  // Type 250 with size 12 is not a known record, and playing it reports success instead of
  // failure.
  LongWord unknown[] = {250, 12, 7};
  EXPECT_TRUE(PlayEnhMetaFileRecord(dc, nullptr, reinterpret_cast<const ENHMETARECORD*>(unknown), 0));
  // Selecting an object index beyond the table is refused, not followed.
  HANDLETABLE table;
  table.objectHandle.assign(2, nullptr);
  // Index 99 lies far beyond the two-slot handle table that is passed with a count of 2.
  LongWord select[] = {EMR_SELECTOBJECT, 12, 99};
  EXPECT_FALSE(PlayEnhMetaFileRecord(dc, &table, reinterpret_cast<const ENHMETARECORD*>(select), 2));
}

// A frame from one end of the coordinate range to the other: its size is the largest there is,
// and playing into rectangles just as extreme stays within what a device shows.
TEST(MetafileTest, ExtremeFramesAndRectanglesDoNotOverflow) {
  TMetafile source;
  RecordScene(source);
  TMemoryStream stream;
  source.SaveToStream(stream);
  const Integer frame[4] = {-MaxInt - 1, -MaxInt - 1, MaxInt, MaxInt};
  // Offset 24 is where the standard EMF header keeps its frame rectangle, right after the type,
  // size and bounds fields.
  std::memcpy(stream.Memory() + 24, frame, sizeof(frame));
  stream.SetPosition(0);
  TMetafile metafile;
  metafile.LoadFromStream(stream);
  // The frame spans from -MaxInt-1 to MaxInt, which is 2^32-1 units and more than an Integer
  // holds, so the expected millimetre size is capped at MaxInt.
  EXPECT_EQ(metafile.MMWidth(), MaxInt);
  EXPECT_EQ(metafile.MMHeight(), MaxInt);
  EXPECT_GT(metafile.Width(), 0);
  TBitmap target;
  target.SetSize(40, 30);
  // The loop asserts nothing. It passes if drawing into a normal, a maximal and a reversed
  // rectangle returns without failing.
  for (const TRect r : {TRect{0, 0, 40, 30}, TRect{-MaxInt - 1, -MaxInt - 1, MaxInt, MaxInt}, TRect{MaxInt, 0, -MaxInt, 30}})
    metafile.Draw(target.Canvas(), r);
}

}  // namespace
