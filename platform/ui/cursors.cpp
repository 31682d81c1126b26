/*
 * Keeps three sets of cursor handles, each a pointer to a TCursorImage wrapping a QCursor: system
 * cursors made once per Qt shape, cursors a program registers from text patterns under a name, and
 * the screen's table from TCursor indices to handles. LoadCursor hands out the first two by module
 * and name. TScreen reads and edits the table and pushes one table entry as Qt's application-wide
 * override cursor. The static maps own the images; callers and the table only borrow them.
 */
#include "platform/ui/cursors.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <map>
#include <memory>

#include "platform/ui/private/qt_window.h"

// Only its address matters: it gives HInstance a distinct non-null value that LoadCursor compares
// against to recognise the program's own module.
static const char ProgramModule = 0;
const HINSTANCE HInstance = &ProgramModule;

// Built from a shape alone, Image stays null, so CursorSize and CursorPixel report nothing;
// registered cursors keep their source image for them.
class TCursorImage {
public:
  explicit TCursorImage(Qt::CursorShape Shape) : Cursor(Shape) {}
  TCursorImage(const QImage& Image, TPoint HotSpot)
      : Cursor(QPixmap::fromImage(Image), HotSpot.X, HotSpot.Y), Image(Image), HotSpot(HotSpot) {}
  QCursor Cursor;
  QImage Image;  // empty for system cursors
  TPoint HotSpot;
};

namespace {

std::map<std::string, std::unique_ptr<TCursorImage>>& ProgramCursors() {
  static std::map<std::string, std::unique_ptr<TCursorImage>> cursors;
  return cursors;
}

// Makes at most one TCursorImage per shape and returns that same handle afterwards, so crNo and
// crNoDrop, both Qt::ForbiddenCursor, share one handle.
HCURSOR SystemCursor(Qt::CursorShape Shape) {
  static std::map<int, std::unique_ptr<TCursorImage>> cursors;
  auto& slot = cursors[Shape];
  if (!slot) slot = std::make_unique<TCursorImage>(Shape);
  return slot.get();
}

// Maps the numeric IDC_ names of cursors.h to Qt shapes; IDC_ARROW and any unlisted number fall to
// the arrow, so a numeric system name never gives null.
Qt::CursorShape ShapeOfSystemCursor(std::uintptr_t Id) {
  switch (Id) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32516: return Qt::UpArrowCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    case 32650: return Qt::BusyCursor;
    case 32651: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
  }
}

// The screen's table starts with the platform's cursors at their negative indices.
std::map<TCursor, HCURSOR>& CursorTable() {
  static std::map<TCursor, HCURSOR> table = [] {
    std::map<TCursor, HCURSOR> t;
    t[crDefault] = SystemCursor(Qt::ArrowCursor);
    t[crNone] = SystemCursor(Qt::BlankCursor);
    t[crArrow] = SystemCursor(Qt::ArrowCursor);
    t[crCross] = SystemCursor(Qt::CrossCursor);
    t[crIBeam] = SystemCursor(Qt::IBeamCursor);
    t[crSizeNESW] = SystemCursor(Qt::SizeBDiagCursor);
    t[crSizeNS] = SystemCursor(Qt::SizeVerCursor);
    t[crSizeNWSE] = SystemCursor(Qt::SizeFDiagCursor);
    t[crSizeWE] = SystemCursor(Qt::SizeHorCursor);
    t[crUpArrow] = SystemCursor(Qt::UpArrowCursor);
    t[crHourGlass] = SystemCursor(Qt::WaitCursor);
    t[crDrag] = SystemCursor(Qt::DragCopyCursor);
    t[crNoDrop] = SystemCursor(Qt::ForbiddenCursor);
    t[crHSplit] = SystemCursor(Qt::SplitHCursor);
    t[crVSplit] = SystemCursor(Qt::SplitVCursor);
    t[crMultiDrag] = SystemCursor(Qt::DragMoveCursor);
    t[crSQLWait] = SystemCursor(Qt::BusyCursor);
    t[crNo] = SystemCursor(Qt::ForbiddenCursor);
    t[crAppStart] = SystemCursor(Qt::BusyCursor);
    t[crHelp] = SystemCursor(Qt::WhatsThisCursor);
    t[crHandPoint] = SystemCursor(Qt::PointingHandCursor);
    t[crSizeAll] = SystemCursor(Qt::SizeAllCursor);
    return t;
  }();
  return table;
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE Instance, TCursorName Name) {
  // Names below 0x10000 are numbers cast to pointers, as the IDC_ constants are; larger values are
  // read as C strings naming a registered resource.
  const auto id = reinterpret_cast<std::uintptr_t>(Name);
  if (Instance == nullptr) return id < 0x10000 ? SystemCursor(ShapeOfSystemCursor(id)) : nullptr;
  // The program's module holds only string names; any other non-null module gives null.
  if (Instance != HInstance || id < 0x10000) return nullptr;
  const auto it = ProgramCursors().find(Name);
  return it != ProgramCursors().end() ? it->second.get() : nullptr;
}

void RegisterCursorResource(const std::string& Name, const std::vector<std::string>& Pattern,
                            TPoint HotSpot) {
  // The image is as wide as the longest row and at least 1x1: rows "X." and "XXX" give a 3x2 image
  // whose last pixel in the first row stays transparent.
  int width = 0;
  for (const auto& row : Pattern) width = std::max(width, static_cast<int>(row.size()));
  QImage image(std::max(width, 1), std::max(static_cast<int>(Pattern.size()), 1),
               QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < static_cast<int>(Pattern.size()); ++y)
    for (int x = 0; x < static_cast<int>(Pattern[y].size()); ++x) {
      if (Pattern[y][x] == 'X') image.setPixel(x, y, qRgba(0, 0, 0, 255));
      else if (Pattern[y][x] == '.') image.setPixel(x, y, qRgba(255, 255, 255, 255));
    }
  // The QPixmap inside the cursor needs Qt's application object, so it is ensured before
  // TCursorImage is built; registering a name again replaces the earlier cursor.
  EnsureWidgetApplication();
  ProgramCursors()[Name] = std::make_unique<TCursorImage>(image, HotSpot);
}

TPoint CursorHotSpot(HCURSOR Cursor) {
  if (Cursor == nullptr) return {};
  const QPoint p = Cursor->Cursor.hotSpot();
  return {p.x(), p.y()};
}

TSize CursorSize(HCURSOR Cursor) {
  if (Cursor == nullptr || Cursor->Image.isNull()) return {};
  return {Cursor->Image.width(), Cursor->Image.height()};
}

// An opaque pure red pixel gives 0x0000FF and opaque white 0xFFFFFF; points outside the image,
// cursors without an image and alpha 0 all give -1.
Integer CursorPixel(HCURSOR Cursor, Integer X, Integer Y) {
  if (Cursor == nullptr || !Cursor->Image.valid(X, Y)) return -1;
  const QRgb pixel = Cursor->Image.pixel(X, Y);
  if (qAlpha(pixel) == 0) return -1;
  return qRed(pixel) | (qGreen(pixel) << 8) | (qBlue(pixel) << 16);
}

// --- TScreen --------------------------------------------------------------------------------

TScreen::TScreen() = default;

Integer TScreen::PixelsPerInch() const {
  EnsureWidgetApplication();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? qRound(screen->logicalDotsPerInch()) : 96;
}

Integer TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
Integer TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

HCURSOR TScreen::Cursors(TCursor Index) const {
  const auto it = CursorTable().find(Index);
  // A missing index or a null entry gives the crDefault handle, e.g. Cursors(7) before anything
  // was stored at 7.
  return it != CursorTable().end() && it->second != nullptr ? it->second : CursorTable()[crDefault];
}

void TScreen::SetCursors(TCursor Index, HCURSOR Cursor) {
  // An index without a cursor falls back to the default one.
  CursorTable()[Index] = Cursor != nullptr ? Cursor : CursorTable()[crDefault];
}

// Qt keeps override cursors on a stack, so ours is popped before a new one is pushed and at most
// one stays on it: crHourGlass then crArrow pops once and pushes once, and crDefault afterwards
// only pops.
void TScreen::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  EnsureWidgetApplication();
  if (FCursor != crDefault) QApplication::restoreOverrideCursor();
  FCursor = Value;
  if (Value != crDefault) QApplication::setOverrideCursor(Cursors(Value)->Cursor);
}

TScreen* Screen() {
  static TScreen screen;
  return &screen;
}

QCursor NativeCursor(HCURSOR Cursor) { return Cursor != nullptr ? Cursor->Cursor : QCursor(); }
