#pragma once

// The printer: a print job of pages drawn through a canvas at the printer's resolution. Where
// the pages go is the print service's choice: by default the system's default printer, or a PDF
// file when the system has no printer; a program or a test may install a service of its own
// (TBitmapPrintService keeps the pages as bitmaps).

#include <memory>
#include <string>
#include <vector>

#include "platform/core/device_context.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/pictures.h"

class EPrinter : public Exception { using Exception::Exception; };

enum TPrinterOrientation { poPortrait, poLandscape };

// What a job is started with.
struct TPrintJobSettings {
  std::string Title;
  TPrinterOrientation Orientation = poPortrait;
  // The PDF file the default service writes when the system has no printer.
  std::string OutputFileName;
  // The pages go to OutputFileName as a PDF even when the system has a printer.
  bool ToFile = false;
};

// One running job: a device context on the current page until the job ends.
class TPrintJob {
public:
  virtual ~TPrintJob() = default;
  virtual HDC PageDC() = 0;
  // Ends the current page and starts the next; the context stays the same.
  virtual void NewPage() = 0;
  // Completes the document; false when it could not be completed.
  virtual bool Finish() = 0;
  // Ends the job without completing the document.
  virtual void Abort() = 0;
};

class TPrintService {
public:
  virtual ~TPrintService() = default;
  // Starts a job; raises EPrinter when the target cannot take one.
  virtual std::unique_ptr<TPrintJob> StartJob(const TPrintJobSettings& Settings);
  // What a job with these settings would print on: size, millimetres and resolution.
  virtual TDeviceCaps DeviceCaps(const TPrintJobSettings& Settings);
  // The name of the target: the printer's, or the PDF file's path.
  virtual std::string TargetName(const TPrintJobSettings& Settings);
  // True when the pages go to a file rather than to a printer, so that a program may ask where.
  virtual bool PrintsToFile(const TPrintJobSettings& Settings);
};

TPrintService& PrintService();
// Installs a service (nil restores the default) and answers the previous one.
TPrintService* SetPrintService(TPrintService* Service);

// Prints into bitmaps: every page a white bitmap of the paper size at Dpi dots per inch, kept
// after the job for whoever wants to look at it.
class TBitmapPrintService : public TPrintService {
public:
  // A4 paper at 150 dots per inch unless set otherwise.
  explicit TBitmapPrintService(Integer Dpi = 150, Integer PaperWidthMM = 210, Integer PaperHeightMM = 297);
  ~TBitmapPrintService() override;

  std::unique_ptr<TPrintJob> StartJob(const TPrintJobSettings& Settings) override;
  TDeviceCaps DeviceCaps(const TPrintJobSettings& Settings) override;
  std::string TargetName(const TPrintJobSettings& Settings) override;
  bool PrintsToFile(const TPrintJobSettings& Settings) override { return Settings.ToFile; }

  // The pages of the last job, and whether it was finished (not aborted).
  Integer PageCount() const { return static_cast<Integer>(FPages.size()); }
  TBitmap* Pages(Integer Index) const { return FPages.at(static_cast<std::size_t>(Index)).get(); }
  bool Finished() const { return FFinished; }
  const TPrintJobSettings& LastSettings() const { return FLastSettings; }

private:
  class TJob;
  Integer FDpi;
  Integer FPaperWidthMM;
  Integer FPaperHeightMM;
  std::vector<std::unique_ptr<TBitmap>> FPages;
  bool FFinished = false;
  TPrintJobSettings FLastSettings;
};

class TPrinter : public TObject {
public:
  TPrinter();
  ~TPrinter() override;

  TPrinterOrientation Orientation() const { return FSettings.Orientation; }
  // Takes effect with the next job; refused while one runs.
  void SetOrientation(TPrinterOrientation Value);
  const std::string& Title() const { return FSettings.Title; }
  void SetTitle(const std::string& Value) { FSettings.Title = Value; }
  // The PDF file that takes the pages when the system has no printer.
  const std::string& OutputFileName() const { return FSettings.OutputFileName; }
  void SetOutputFileName(const std::string& Value) { FSettings.OutputFileName = Value; }
  // The next jobs write a PDF file (OutputFileName) instead of going to a printer.
  bool PrintToFile() const { return FSettings.ToFile; }
  void SetPrintToFile(bool Value) { FSettings.ToFile = Value; }
  // The printer's name, or the PDF file's path.
  std::string PrinterName();

  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();
  bool Printing() const { return FJob != nullptr; }
  bool Aborted() const { return FAborted; }
  Integer PageNumber() const { return FPageNumber; }

  // The printable area in device pixels.
  Integer PageWidth();
  Integer PageHeight();
  // Draws on the current page while printing; outside a job it measures for the printer.
  TCanvas* Canvas() { return FCanvas.get(); }
  HDC Handle();

private:
  class TPrinterCanvas;
  void CheckPrinting(bool Value) const;

  TPrintJobSettings FSettings;
  std::unique_ptr<TPrintJob> FJob;
  std::unique_ptr<TCanvas> FCanvas;
  HDC FInfoDC = nullptr;
  bool FAborted = false;
  Integer FPageNumber = 0;
};

TPrinter* Printer();
