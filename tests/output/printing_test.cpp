/*
 * Tests printing a drawing box through a print service that keeps each page as a 100 dpi A4
 * bitmap, so the printed page can be checked pixel by pixel. The fixture builds the scene in
 * tenths of a millimetre, makes its point creator draw 10 mm red squares and ties a printer
 * component to the box. RedSpan reads where red lies along a page row. The cases cover
 * orientation, fitting, margins and centring, frames, font scaling, failures inside a job, empty
 * and aborted jobs, and a PDF from the platform printer.
 */
#include "output/printing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "geometry/process_state.h"
#include "objects/scene.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/printers.h"
#include "platform/ui/scripted_dialogs.h"

namespace {

// A4 pages at 100 dots per inch, kept as bitmaps.
struct BitmapPages : TBitmapPrintService {
  // Installs itself as the print service and keeps the service it replaced, which the destructor
  // puts back.
  BitmapPages() : TBitmapPrintService(100, 210, 297) { previous = SetPrintService(this); }
  ~BitmapPages() override { SetPrintService(previous); }
  TPrintService* previous = nullptr;
};

// A box at 1:1 in tenths of a millimetre with red squares of 10 mm.
class PrintingTest : public testing::Test {
protected:
  // Members are built in declaration order, so the dialogs and the bitmap service exist before the
  // scene and printer. At mm_10, 100 units make 10 mm squares.
  PrintingTest() : scene(LeftTop, mm_10) {
    scene.points->Generator()->SetWidth(100);
    scene.points->Generator()->SetHeight(100);
    scene.points->Generator()->SetShape(stRectangle);
    scene.points->Generator()->Pen()->SetColor(clRed);
    printer = std::make_unique<TpwPrinter>(scene.form.get());
    printer->SetDrawForm(scene.box);
  }
  TCanvas* Page() { return pages.Pages(0)->Canvas(); }
  // Only an exact clRed match counts.
  bool Red(Integer x, Integer y) { return Page()->Pixels(x, y) == clRed; }
  // The red pixels along a row of the page: first and last column, or -1.
  std::pair<Integer, Integer> RedSpan(Integer y) {
    // Both values stay -1 when the row holds no red, for example a row below the drawing.
    Integer first = -1, last = -1;
    for (Integer x = 0; x < pages.Pages(0)->Width(); ++x)
      if (Red(x, y)) {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }

  ScriptedDialogs dialogs;
  BitmapPages pages;
  Scene scene;
  std::unique_ptr<TpwPrinter> printer;
};

TEST_F(PrintingTest, FittedToThePageTheDrawingFillsItsWidthFromTheCorner) {
  scene.Place({0, 0});
  scene.Place({1900, 900});  // 200 mm × 100 mm in all: wider than high
  printer->Print();
  ASSERT_EQ(pages.PageCount(), 1);
  EXPECT_TRUE(pages.Finished());
  // A drawing 200 mm wide and 100 mm high turns the page to landscape.
  EXPECT_EQ(pages.LastSettings().Orientation, poLandscape);
  const Integer width = pages.Pages(0)->Width();  // 297 mm
  // The document's extent (the squares and their margins) spans the page's width from its corner.
  TRect extent;
  scene.module->GetExtent(extent);
  // k is page pixels per world unit: about 1169 pixels (297 mm at 100 dpi) spread over the
  // extent's width. A 100-unit square therefore comes out near 100·k pixels wide.
  const double k = width / double(extent.Right - extent.Left);
  const Integer row = Round(50 * k);
  EXPECT_NEAR(RedSpan(row).first, Round(-extent.Left * k), 2);
  EXPECT_NEAR(RedSpan(row).second, Round(100 * k), 2);
  // World y 950 is midway down the far square placed at 900, taken relative to the extent's top.
  const Integer farRow = Round((950 - extent.Top) * k);
  EXPECT_NEAR(RedSpan(farRow).second, Round((2000 - extent.Left) * k), 2) << "the far square ends near the page's edge";
  EXPECT_GT(RedSpan(farRow).second, width - 10);
  // Two rows below the extent's bottom, no red is left.
  EXPECT_EQ(RedSpan(Round((extent.Bottom - extent.Top) * k) + 2).first, -1);
  // After the job, the box's own scale setting is current again.
  EXPECT_EQ(CurrentScale, scene.box->ScaleSetting());
  EXPECT_EQ(printer->PageRect(), TRect{}) << "one-shot areas";
  EXPECT_EQ(printer->BoxRect(), TRect{});
}

TEST_F(PrintingTest, MarginsCentringAndTheScales) {
  scene.Place({0, 0});
  struct Case {
    const char* what;
    TPrintScaling scaling;
    Integer left_, right_, top_, bottom_;  // margins
    TPrintOptions options;
    Integer left;   // first red column of the square's top row
    Integer width;  // its width in pixels
  };
  // At 100 dpi a 10 mm square is 39 pixels and a 20 mm margin is 79 pixels (200 × 100 / 254).
  // Centring on the 827-pixel A4 width puts the square at (827 − 39) / 2 = 394. The fitted case
  // has no fixed numbers; its numbers are worked out from the extent.
  const Case cases[] = {
      {"box scale at 1:1", psBoxScale, 0, 0, 0, 0, {}, 0, 39},
      {"box scale within margins", psBoxScale, 200, 0, 100, 0, {}, 79, 39},
      {"set scale 1.0", psSetScale, 0, 0, 0, 0, {}, 0, 39},
      {"set scale centred", psSetScale, 0, 0, 0, 0, {poCenterH}, (827 - 39) / 2, 39},
      {"fitted within margins", psScaleToFit, 200, 200, 100, 100, {}, 0, 0},
  };
  TRect extent;
  scene.module->GetExtent(extent);
  // 669 pixels is the page's 827 less two side margins of 79.
  const double fit = 669.0 / (extent.Right - extent.Left);
  for (const Case& c : cases) {
    printer->SetScaling(c.scaling);
    TMargin* margin = printer->Margin();
    margin->Left = c.left_;
    margin->Right = c.right_;
    margin->Top = c.top_;
    margin->Bottom = c.bottom_;
    printer->SetOptions(c.options);
    printer->Print();
    EXPECT_EQ(pages.LastSettings().Orientation, poPortrait) << c.what;
    // Turns the top margin from tenths of a millimetre into pixels, then goes 20 rows further,
    // inside the square's 39 rows.
    const auto span = RedSpan(c.top_ * 100 / 254 + 20);
    if (c.scaling == psScaleToFit) {
      // The extent fills the 669 pixels between the side margins.
      EXPECT_NEAR(span.first, 79 - Round(extent.Left * fit), 2) << c.what;
      EXPECT_NEAR(span.second - span.first + 1, Round(100 * fit), 2) << c.what;
      continue;
    }
    EXPECT_NEAR(span.first, c.left, 2) << c.what;
    EXPECT_NEAR(span.second - span.first + 1, c.width, 2) << c.what;
  }
}

TEST_F(PrintingTest, TheFrameGoesAroundThePageOrTheBox) {
  scene.Place({500, 500});
  printer->SetScaling(psBoxScale);
  printer->SetOptions({poFrame});
  printer->Print();
  // At box scale, the page frame shows black at the middle of each of the four page edges.
  const Integer w = pages.Pages(0)->Width(), h = pages.Pages(0)->Height();
  for (TPoint p : {TPoint{0, h / 2}, TPoint{w - 1, h / 2}, TPoint{w / 2, 0}, TPoint{w / 2, h - 1}})
    EXPECT_EQ(Page()->Pixels(p.X, p.Y), clBlack) << p.X << "," << p.Y;
  // With the box's area the frame follows what the box shows: its left edge is the page's.
  printer->SetOptions({poFrame, poPrintBox});
  printer->Print();
  EXPECT_EQ(Page()->Pixels(0, 20), clBlack);
  TRect client;
  scene.box->ClientToWorld(client);
  // The box's client width in tenths of a millimetre, turned into pixels at 100 dpi. Either this
  // column or the one before carries the frame's right side, which allows for rounding.
  const Integer right = Round((client.Right - client.Left) * 100 / 254.0);  // tenths of a mm at 100 dpi
  EXPECT_TRUE(Page()->Pixels(right, 20) == clBlack || Page()->Pixels(right - 1, 20) == clBlack);
  // The page's own right edge stays white, since the frame now follows the box.
  EXPECT_EQ(Page()->Pixels(w - 1, h / 2), clWhite);
}

TEST_F(PrintingTest, FontsShrinkWhilePrintingAndComeBackAfterwards) {
  scene.Place({0, 0});
  TFont* font = scene.points->Generator()->Font();
  font->SetSize(10);
  // Records the current height as the design height that printing restores afterwards.
  scene.points->Generator()->SetDesignFontHeight(font->Height());
  const Integer design = font->Height();
  Integer printed = 0;
  printer->BeforePrint = [&](TObject*) { printed = font->Size(); };
  printer->AfterPrint = [&](TObject*) { font->SetSize(30); };
  printer->Print();
  // The font was at size 9 while the job ran. AfterPrint then sets 30, but the restore overrides
  // it.
  EXPECT_EQ(printed, 9);
  EXPECT_EQ(font->Height(), design) << "back at the design height, whatever happened meanwhile";

  // A page that fails still gives the fonts back and ends the job.
  printer->BeforePrint = [&](TObject*) { throw EPrinter("out of paper"); };
  // The exception leaves Print through BeforePrint, yet the fonts, the printer's printing state
  // and the current scale are all put back.
  EXPECT_THROW(printer->Print(), EPrinter);
  EXPECT_EQ(font->Height(), design);
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_EQ(CurrentScale, scene.box->ScaleSetting());
}

TEST_F(PrintingTest, AnObjectThatFailsIsReportedAndThePageIsFinished) {
  scene.Place({0, 0});
  // Every object draw throws. Print reports this with one "Print error" message and still draws
  // the frame and finishes the page.
  scene.points->OnObjectDraw = [](TpwObject*) { throw Exception("broken"); };
  printer->SetOptions({poFrame});
  printer->Print();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Print error");
  EXPECT_TRUE(pages.Finished());
  EXPECT_EQ(Page()->Pixels(0, pages.Pages(0)->Height() / 2), clBlack) << "the frame is drawn";
}

TEST_F(PrintingTest, AnEmptyDrawingGivesAnEmptyJobAndAnAbortedOneNone) {
  printer->SetOptions({poFrame});
  printer->Print();
  ASSERT_EQ(pages.PageCount(), 1);
  EXPECT_TRUE(pages.Finished());
  EXPECT_EQ(Page()->Pixels(0, 100), clWhite) << "not even a frame";

  scene.Place({0, 0});
  // SaveAborted is global, so it is reset straight after the call. While it is set, the job is
  // left unfinished.
  SaveAborted = true;
  printer->Print();
  SaveAborted = false;
  EXPECT_FALSE(pages.Finished());
}

// The platform printer writes a PDF when the system has no printer; its one page shows the drawing.
TEST_F(PrintingTest, APdfWithOnePageThatShowsTheDrawing) {
  // The PDF is rasterised with pdftoppm; without that tool the test is skipped.
  if (std::system("pdftoppm -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  // With no print service set, printing goes to the platform printer. The test goes on only when
  // that printer's target is a .pdf file.
  SetPrintService(nullptr);
  if (PrintService().TargetName({}).find(".pdf") == std::string::npos) GTEST_SKIP() << "a system printer is installed";
  const std::string pdf = testing::TempDir() + "printing_test.pdf";
  const std::string ppm = testing::TempDir() + "printing_test_page";
  Printer()->SetOutputFileName(pdf);
  scene.Place({0, 0});
  scene.Place({900, 1400});
  printer->Print();
  Printer()->SetOutputFileName("");
  // At 20 dpi, pdftoppm writes one file per page, named with the prefix and the page number, so a
  // second page would show as -2.ppm.
  ASSERT_EQ(std::system(("pdftoppm -r 20 " + pdf + " " + ppm).c_str()), 0);
  std::ifstream page(ppm + "-1.ppm", std::ios::binary);
  ASSERT_TRUE(page.good()) << "one page";
  EXPECT_FALSE(std::ifstream(ppm + "-2.ppm").good()) << "and only one";
  std::string magic;
  Integer w = 0, h = 0, maxValue = 0;
  page >> magic >> w >> h >> maxValue;
  // One whitespace byte separates the header's max value from the binary RGB data.
  page.get();
  ASSERT_EQ(magic, "P6");
  std::string pixels(static_cast<std::size_t>(w * h * 3), '\0');
  page.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  Integer red = 0;
  // A pixel counts as red when its red byte is high and its green and blue bytes are low, which
  // tolerates blended edges.
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
    red += Byte(pixels[i]) > 200 && Byte(pixels[i + 1]) < 80 && Byte(pixels[i + 2]) < 80;
  // Two squares of 10 mm fitted to a page: each is well over a hundred pixels at 20 dpi.
  EXPECT_GT(red, 2 * 100);
  // An upper bound as well, so a page flooded with red fails.
  EXPECT_LT(red, w * h / 4);
  std::remove(pdf.c_str());
  std::remove((ppm + "-1.ppm").c_str());
  // Puts the bitmap service back for the fixture's teardown.
  SetPrintService(&pages);
}

}  // namespace
