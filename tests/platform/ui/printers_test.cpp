/*
 * Prints through TPrinter, either into an in-memory bitmap service or into a PDF file, and checks
 * page size, device capabilities, drawn pixels and the errors raised by calls made out of order.
 * BitmapPages installs a bitmap service of 100 dpi with 200 by 300 mm pages for the scope of one
 * test, then restores the previous service. The PDF tests run only when no system printer is the
 * default, because otherwise the job would go to it.
 */
#include "platform/ui/printers.h"

#include <gtest/gtest.h>

#include <QPrinterInfo>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/graphics/gdi.h"

namespace {

// Installs a bitmap service for the test's lifetime.
struct BitmapPages : TBitmapPrintService {
  // SetPrintService returns the service it replaces, which is kept so the destructor can put it
  // back.
  BitmapPages() : TBitmapPrintService(100, 200, 300) { previous = SetPrintService(this); }
  ~BitmapPages() override { SetPrintService(previous); }
  TPrintService* previous = nullptr;
};

TEST(Printer, PrintedPageReadsBackAtThePrinterResolution) {
  BitmapPages pages;
  TPrinter printer;
  printer.SetTitle("Tagboard");
  // 200 mm / 25.4 × 100 dpi = 787.4, so 787 pixels; the 300 mm height gives 1181.
  EXPECT_EQ(printer.PageWidth(), 787);  // 200 mm at 100 dpi
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  HDC dc = printer.Handle();
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 787);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1181);
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 200);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 100);
  printer.Canvas()->Brush()->SetColor(clRed);
  // Rectangles exclude their right and bottom edges, so (299, 249) is red and (300, 250) is not.
  printer.Canvas()->FillRect({100, 200, 300, 250});
  printer.NewPage();
  printer.Canvas()->Brush()->SetColor(clBlue);
  printer.Canvas()->FillRect({0, 0, 10, 10});
  printer.EndDoc();

  EXPECT_FALSE(printer.Printing());
  ASSERT_EQ(pages.PageCount(), 2);
  EXPECT_TRUE(pages.Finished());
  EXPECT_EQ(pages.LastSettings().Title, "Tagboard");
  TCanvas* first = pages.Pages(0)->Canvas();
  EXPECT_EQ(first->Pixels(100, 200), clRed);
  EXPECT_EQ(first->Pixels(299, 249), clRed);
  EXPECT_EQ(first->Pixels(300, 250), clWhite);
  EXPECT_EQ(first->Pixels(5, 5), clWhite);
  EXPECT_EQ(pages.Pages(1)->Canvas()->Pixels(5, 5), clBlue);
}

TEST(Printer, LandscapeTurnsThePage) {
  BitmapPages pages;
  TPrinter printer;
  printer.SetOrientation(poLandscape);
  printer.BeginDoc();
  // Landscape swaps the portrait sizes of 787 by 1181.
  EXPECT_EQ(printer.PageWidth(), 1181);
  EXPECT_EQ(printer.PageHeight(), 787);
  // The orientation cannot change while a job is running.
  EXPECT_THROW(printer.SetOrientation(poPortrait), EPrinter);
  // Aborting ends the job without the service marking it finished.
  printer.Abort();
  EXPECT_TRUE(printer.Aborted());
  EXPECT_FALSE(pages.Finished());
}

TEST(Printer, JobCallsOutOfOrderRaisePrinterErrors) {
  BitmapPages pages;
  TPrinter printer;
  EXPECT_THROW(printer.EndDoc(), EPrinter);
  EXPECT_THROW(printer.NewPage(), EPrinter);
  printer.BeginDoc();
  EXPECT_THROW(printer.BeginDoc(), EPrinter);
  printer.EndDoc();
}

TEST(Printer, EmptyJobWithoutASystemPrinterWritesAValidPdf) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a system printer would print a page";
  const auto path = std::filesystem::temp_directory_path() / "plotwerk_empty_job.pdf";
  std::filesystem::remove(path);
  TPrinter printer;
  printer.SetOutputFileName(path.string());
  EXPECT_EQ(printer.PrinterName(), path.string());
  printer.BeginDoc();
  // The PDF device reports a resolution above 96 dpi.
  EXPECT_GT(GetDeviceCaps(printer.Handle(), LOGPIXELSX), 96);
  printer.EndDoc();

  std::ifstream file(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A PDF file starts with %PDF and ends with an %%EOF marker, so the two checks show a complete
  // file even for a job that drew nothing.
  EXPECT_EQ(content.substr(0, 4), "%PDF");
  EXPECT_NE(content.find("%%EOF"), std::string::npos);
  std::filesystem::remove(path);
}

TEST(Printer, UnwritablePdfTargetIsReportedNotIgnored) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "the system printer is the target";
  TPrinter printer;
  printer.SetOutputFileName("/nonexistent-folder/job.pdf");
  // A missing output folder makes BeginDoc throw, and no job is left running.
  EXPECT_THROW(printer.BeginDoc(), EPrinter);
  EXPECT_FALSE(printer.Printing());
}

}  // namespace
