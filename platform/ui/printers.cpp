/*
 * Runs print jobs through a replaceable print service and drives them from one printer object. The
 * default service aims a QPrinter at the system's default printer, or at a PDF file when there is
 * none or when printing to file is asked for, and wraps a QPainter on it in a device context. The
 * bitmap service instead draws each page into a bitmap that it keeps. TPrinter holds the settings
 * and runs one job at a time: BeginDoc, any number of NewPage calls, then EndDoc or Abort, each
 * checked by CheckPrinting. Its canvas draws on the job's page context while printing, and on an
 * information context with the service's caps otherwise.
 */
#include "platform/ui/printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <cmath>
#include <utility>

#include "platform/graphics/gdi.h"
#include "platform/graphics/private/qt_graphics.h"
#include "platform/ui/private/qt_window.h"

namespace {

constexpr const char* PrintingText = "Printing in progress";
constexpr const char* NotPrintingText = "Printer is not currently printing";
constexpr const char* CannotStartText = "Cannot start the print job: %1";

// Null means the default service is in use; the installed service is not owned here.
TPrintService* InstalledService = nullptr;

// Built on first use and kept for the rest of the program.
TPrintService& DefaultService() {
  static TPrintService service;
  return service;
}

// Where the pages go when the system has no printer: the file the program named, or a file
// named after the job in the user's documents.
QString PdfPath(const TPrintJobSettings& Settings) {
  if (!Settings.OutputFileName.empty()) return QString::fromStdString(Settings.OutputFileName);
  QString name = QString::fromStdString(Settings.Title);
  if (name.isEmpty()) name = QCoreApplication::applicationName();
  // Path separators, colons and spaces become underscores so the title makes one file name, e.g.
  // "Q1 report" gives "Q1_report.pdf".
  for (QChar& c : name)
    if (c == '/' || c == '\\' || c == ':' || c.isSpace()) c = '_';
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // When the documents location is unknown or missing, the file goes in the current directory.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::currentPath();
  return QDir(folder).filePath(name + ".pdf");
}

void Configure(QPrinter& Printer, const TPrintJobSettings& Settings) {
  const QPrinterInfo system = QPrinterInfo::defaultPrinter();
  // A real printer is used only when the system has one and ToFile is off; otherwise the pages go
  // to PDF.
  if (!system.isNull() && !Settings.ToFile) {
    Printer.setPrinterName(system.printerName());
  } else {
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(PdfPath(Settings));
  }
  Printer.setPageOrientation(Settings.Orientation == poLandscape ? QPageLayout::Landscape
                                                                 : QPageLayout::Portrait);
  Printer.setDocName(QString::fromStdString(Settings.Title));
}

// The printable area as a painter on the printer sees it: its origin is the area's corner.
TDeviceCaps CapsOf(QPrinter& Printer) {
  TDeviceCaps caps;
  caps.HorzRes = Printer.width();
  caps.VertRes = Printer.height();
  caps.HorzSize = Printer.widthMM();
  caps.VertSize = Printer.heightMM();
  caps.LogPixelsX = Printer.logicalDpiX();
  caps.LogPixelsY = Printer.logicalDpiY();
  // The paint rectangle at the printer's resolution gives the printable area's offset from the
  // sheet corner.
  const QRect paint = Printer.pageLayout().paintRectPixels(Printer.resolution());
  caps.PhysicalOffsetX = paint.left();
  caps.PhysicalOffsetY = paint.top();
  return caps;
}

class TQtPrintJob : public TPrintJob {
public:
  explicit TQtPrintJob(const TPrintJobSettings& Settings) : FPrinter(QPrinter::HighResolution) {
    Configure(FPrinter, Settings);
    // If the painter cannot start, the error names the PDF file when there is one, otherwise the
    // printer.
    if (!FPainter.begin(&FPrinter)) {
      const QString target = FPrinter.outputFileName().isEmpty() ? FPrinter.printerName() : FPrinter.outputFileName();
      throw EPrinter(QString(CannotStartText).arg(target).toStdString());
    }
    FDC = CreatePainterDC(&FPainter, CapsOf(FPrinter));
  }
  // The context is deleted first; the painter is ended only if Finish or Abort has not already
  // ended it.
  ~TQtPrintJob() override {
    DeleteDC(FDC);
    if (FPainter.isActive()) FPainter.end();
  }
  HDC PageDC() override { return FDC; }
  void NewPage() override {
    FPrinter.newPage();
    // A new page may start from the device's defaults: the context applies its state again.
    if (auto* dc = dynamic_cast<TPaintDC*>(FDC)) dc->EndPainting();
  }
  // QPainter::end's result is the job's success.
  bool Finish() override { return FPainter.end(); }
  void Abort() override {
    FPrinter.abort();
    if (FPainter.isActive()) FPainter.end();
  }

private:
  QPrinter FPrinter;
  QPainter FPainter;
  HDC FDC = nullptr;
};

// A page of the given size in millimetres at Dpi, as a printer sees it (the whole sheet is
// printable).
TDeviceCaps PaperCaps(Integer Dpi, Integer WidthMM, Integer HeightMM) {
  TDeviceCaps caps;
  caps.HorzSize = WidthMM;
  caps.VertSize = HeightMM;
  // The width and height in millimetres convert to dots, e.g. 210 mm at 150 dpi gives 1240.16,
  // which rounds to 1240, and 297 mm gives 1754.
  caps.HorzRes = static_cast<Integer>(std::lround(WidthMM * Dpi / 25.4));
  caps.VertRes = static_cast<Integer>(std::lround(HeightMM * Dpi / 25.4));
  caps.LogPixelsX = Dpi;
  caps.LogPixelsY = Dpi;
  return caps;
}

}  // namespace

// --- services -------------------------------------------------------------------------------

std::unique_ptr<TPrintJob> TPrintService::StartJob(const TPrintJobSettings& Settings) {
  // A QApplication must exist before any QPrinter is made, here and in the queries below.
  EnsureWidgetApplication();
  return std::make_unique<TQtPrintJob>(Settings);
}

TDeviceCaps TPrintService::DeviceCaps(const TPrintJobSettings& Settings) {
  EnsureWidgetApplication();
  // A throwaway printer is configured the same way a job's would be, so the caps match what a job
  // gets.
  QPrinter printer(QPrinter::HighResolution);
  Configure(printer, Settings);
  return CapsOf(printer);
}

std::string TPrintService::TargetName(const TPrintJobSettings& Settings) {
  EnsureWidgetApplication();
  const QPrinterInfo system = QPrinterInfo::defaultPrinter();
  // Makes the same printer-or-file choice as Configure.
  return (system.isNull() || Settings.ToFile ? PdfPath(Settings) : system.printerName()).toStdString();
}

bool TPrintService::PrintsToFile(const TPrintJobSettings& Settings) {
  EnsureWidgetApplication();
  return Settings.ToFile || QPrinterInfo::defaultPrinter().isNull();
}

TPrintService& PrintService() { return InstalledService != nullptr ? *InstalledService : DefaultService(); }

// Passing null brings back the default service, because PrintService falls back to it.
TPrintService* SetPrintService(TPrintService* Service) { return std::exchange(InstalledService, Service); }

class TBitmapPrintService::TJob : public TPrintJob {
public:
  // The first page is made at once, so PageDC is valid as soon as the job exists.
  TJob(TBitmapPrintService& Service, const TDeviceCaps& Caps) : FService(Service), FCaps(Caps) { AddPage(); }
  ~TJob() override { DeleteDC(FDC); }

  HDC PageDC() override { return FDC; }
  void NewPage() override { AddPage(); }
  bool Finish() override {
    // Finished turns true only here; Abort leaves it false.
    FService.FFinished = true;
    return true;
  }
  void Abort() override { FService.FFinished = false; }

private:
  // Each page gets a context of its own on its bitmap; the job hands out the newest.
  void AddPage() {
    // Each page's bitmap is kept by the service; only the old context is deleted, after the new
    // one exists.
    auto page = std::make_unique<TBitmap>();
    page->SetSize(FCaps.HorzRes, FCaps.VertRes);
    HDC dc = CreateImageDC(&BitmapImage(*page), FCaps);
    FService.FPages.push_back(std::move(page));
    DeleteDC(FDC);
    FDC = dc;
  }

  TBitmapPrintService& FService;
  TDeviceCaps FCaps;
  HDC FDC = nullptr;
};

TBitmapPrintService::TBitmapPrintService(Integer Dpi, Integer PaperWidthMM, Integer PaperHeightMM)
    : FDpi(Dpi), FPaperWidthMM(PaperWidthMM), FPaperHeightMM(PaperHeightMM) {}

TBitmapPrintService::~TBitmapPrintService() = default;

std::unique_ptr<TPrintJob> TBitmapPrintService::StartJob(const TPrintJobSettings& Settings) {
  // Starting a job discards the previous job's pages and result.
  FPages.clear();
  FFinished = false;
  FLastSettings = Settings;
  return std::make_unique<TJob>(*this, DeviceCaps(Settings));
}

TDeviceCaps TBitmapPrintService::DeviceCaps(const TPrintJobSettings& Settings) {
  const bool landscape = Settings.Orientation == poLandscape;
  // Landscape swaps the paper sides, so A4 at 150 dpi becomes 1754 by 1240.
  return PaperCaps(FDpi, landscape ? FPaperHeightMM : FPaperWidthMM, landscape ? FPaperWidthMM : FPaperHeightMM);
}

std::string TBitmapPrintService::TargetName(const TPrintJobSettings&) { return "Bitmaps"; }

// --- TPrinter -------------------------------------------------------------------------------

// Outside a job the canvas measures on an information context with the printer's properties.
class TPrinter::TPrinterCanvas : public TCanvas {
public:
  explicit TPrinterCanvas(TPrinter& Printer) : FPrinter(Printer) {}

protected:
  // Uses the job's page context while printing and the information context otherwise.
  void CreateHandle() override { SetHandle(FPrinter.Handle()); }

private:
  TPrinter& FPrinter;
};

TPrinter::TPrinter() : FCanvas(std::make_unique<TPrinterCanvas>(*this)) {}

// The canvas lets go of its context before a running job is aborted and the information context
// freed.
TPrinter::~TPrinter() {
  FCanvas->SetHandle(nullptr);
  if (FJob) FJob->Abort();
  DeleteDC(FInfoDC);
}

void TPrinter::CheckPrinting(bool Value) const {
  // Asking for false throws when a job runs; asking for true throws when none does.
  if (Printing() != Value) throw EPrinter(Value ? NotPrintingText : PrintingText);
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  CheckPrinting(false);
  if (Value == FSettings.Orientation) return;
  FSettings.Orientation = Value;
  // The information context describes the old page.
  FCanvas->SetHandle(nullptr);
  // Handle makes a new context with the new page's caps when next asked.
  DeleteDC(std::exchange(FInfoDC, nullptr));
}

std::string TPrinter::PrinterName() { return PrintService().TargetName(FSettings); }

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  FCanvas->SetHandle(nullptr);
  // If StartJob throws, FJob stays null and the printer is still not printing.
  FJob = PrintService().StartJob(FSettings);
  FAborted = false;
  FPageNumber = 1;
  FCanvas->SetHandle(FJob->PageDC());
  // The font's pixels per inch follow the page's vertical resolution, so point sizes come out at
  // printer scale.
  FCanvas->Font()->SetPixelsPerInch(GetDeviceCaps(FJob->PageDC(), LOGPIXELSY));
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  FJob->NewPage();
  ++FPageNumber;
  FCanvas->SetHandle(FJob->PageDC());
  FCanvas->Refresh();
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  FCanvas->SetHandle(nullptr);
  // The job is taken out before Finish, so the printer counts as not printing even when EndDoc
  // throws; the job is freed on return.
  std::unique_ptr<TPrintJob> job = std::move(FJob);
  FPageNumber = 0;
  if (!job->Finish()) throw EPrinter("Der Druckauftrag konnte nicht abgeschlossen werden");
}

void TPrinter::Abort() {
  CheckPrinting(true);
  FCanvas->SetHandle(nullptr);
  // As in EndDoc, the printer is no longer printing once the job has been taken out, and the job
  // is freed on return.
  std::unique_ptr<TPrintJob> job = std::move(FJob);
  job->Abort();
  FAborted = true;
  FPageNumber = 0;
}

HDC TPrinter::Handle() {
  if (FJob) return FJob->PageDC();
  if (FInfoDC == nullptr) {
    // The information context is created on first need and carries the service's caps for the
    // current settings.
    FInfoDC = CreateCompatibleDC(nullptr);
    FInfoDC->SetCaps(PrintService().DeviceCaps(FSettings));
  }
  return FInfoDC;
}

// While printing this measures the job's page, otherwise the information context.
Integer TPrinter::PageWidth() { return GetDeviceCaps(Handle(), HORZRES); }
Integer TPrinter::PageHeight() { return GetDeviceCaps(Handle(), VERTRES); }

TPrinter* Printer() {
  // Created on first call and never deleted.
  static TPrinter* printer = new TPrinter();
  return printer;
}
