/*
 * Reads, checks, plays back and records enhanced metafiles. TEnhMetaFileData checks the header and
 * walks every record before keeping pointers to them, and EnhMetaRecordIsSound makes sure that
 * each fixed offset the players read lies inside its record. EnumEnhMetaFile maps the picture's
 * frame onto a target rectangle, keeps a handle table for the objects the records create, and
 * calls a callback per record; PlayEnhMetaFileRecord turns one record into a drawing call.
 * TRecorder goes the other way: drawing calls become records, and when the owning TMetafileCanvas
 * is destroyed, Finish writes the header and the bytes are parsed again through
 * TMetafile::SetData. TMetafile shares one immutable parsed record set and keeps an optional
 * explicit size.
 */
#include "platform/graphics/metafile.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/system.h"
#include "platform/graphics/private/qt_graphics.h"

namespace {

// The constructor checks this value at byte 40 of the header, and Finish writes it into the same
// place.
constexpr LongWord EmfSignature = 0x464D4520;  // " EMF"
// The header Finish writes is 27 four-byte values, which is 108 bytes; the recorder reserves these
// bytes first and fills them in last.
constexpr LongWord HeaderSize = 108;
constexpr Int64 MaxMetafileBytes = Int64{256} * 1024 * 1024;
// The screen a recording refers to when it is given none: 96 pixels per inch, whole millimetres.
constexpr TSize ScreenPixels{1920, 1440};
// 508 mm is 20 inches, so 1920 pixels give 96 per inch; 381 mm is 15 inches, and 1440 pixels over
// that also give 96.
constexpr TSize ScreenMillimetres{508, 381};

// Every parsing failure ends here, so the TEnhMetaFileData constructor either finishes with every
// record checked or throws.
[[noreturn]] void Invalid(const std::string& why) { throw EInvalidGraphic("Metafile is not valid: " + why); }

// These read the record's size, or an Integer or LongWord field at a byte offset counted from the
// record's start.
LongWord Size(const ENHMETARECORD* r) { return r->nSize; }
Integer I32(const ENHMETARECORD* r, std::size_t at) { return RecordValue<Integer>(r, at); }
LongWord U32(const ENHMETARECORD* r, std::size_t at) { return RecordValue<LongWord>(r, at); }

// Point lists: a fixed part, then Count points of PointSize bytes.
bool PointsFit(const ENHMETARECORD* r, std::size_t fixed, LongWord count, std::size_t pointSize) {
  // Checking Size >= fixed first keeps the subtraction from wrapping, and dividing instead of
  // multiplying count by pointSize cannot overflow: with Size 44, fixed 28 and 8-byte points, 16 /
  // 8 gives 2 points, so a count of 3 fails.
  return Size(r) >= fixed && (Size(r) - fixed) / pointSize >= count;
}

// The layout is a 32-byte fixed part with the polygon count at 24 and the point total at 28, then
// one LongWord count per polygon, then the points.
bool PolyPolyFits(const ENHMETARECORD* r, std::size_t pointSize) {
  if (Size(r) < 32) return false;
  const LongWord polys = U32(r, 24);
  const LongWord points = U32(r, 28);
  // The count array must fit before pointsAt is computed, so pointsAt never lies beyond the
  // record.
  if ((Size(r) - 32) / 4 < polys) return false;
  const std::size_t pointsAt = 32 + std::size_t{polys} * 4;
  if (!PointsFit(r, pointsAt, points, pointSize)) return false;
  // Polys is below 2^30 because the record size is a LongWord, and each count is below 2^32, so
  // the sum stays under 2^62 and cannot wrap in an Int64.
  Int64 total = 0;
  for (LongWord i = 0; i < polys; ++i) total += U32(r, 32 + 4 * std::size_t{i});
  // PlayPolyPoly reads exactly `points` points and hands the per-polygon counts to the drawing
  // call, so the counts must add up to that total.
  return total == points;
}

}  // namespace

// False for null, for sizes under 8, and for sizes that are not a multiple of four. Record types
// that are known must be long enough for every offset the players read, and unknown types pass.
// The parser calls this, and so does each playback.
bool EnhMetaRecordIsSound(const ENHMETARECORD* r) {
  if (r == nullptr || Size(r) < 8 || Size(r) % 4 != 0) return false;
  switch (r->iType) {
    // The constructor reads header values up to byte 84, so 88 bytes cover them.
    case EMR_HEADER: return Size(r) >= 88;
    case EMR_POLYGON:
    // The fixed part is the 8-byte type and size, 16 bytes of bounds and the point count at 24.
    case EMR_POLYLINE: return Size(r) >= 28 && PointsFit(r, 28, U32(r, 24), 8);
    case EMR_POLYGON16:
    case EMR_POLYLINE16: return Size(r) >= 28 && PointsFit(r, 28, U32(r, 24), 4);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON: return PolyPolyFits(r, 8);
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: return PolyPolyFits(r, 4);
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_MOVETOEX:
    // Two 32-bit values at 8 and 12.
    case EMR_LINETO: return Size(r) >= 16;
    case EMR_EOF:
    // SETPIXELV reads values at 8, 12 and 16; the end record the recorder emits carries three
    // values, which makes 20 bytes.
    case EMR_SETPIXELV: return Size(r) >= 20;
    case EMR_SETMAPMODE:
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_RESTOREDC:
    case EMR_SELECTOBJECT:
    // One 32-bit value at 8.
    case EMR_DELETEOBJECT: return Size(r) >= 12;
    // CREATEPEN reads up to offset 24, brushes up to 20, boxes up to 20, rounded rectangles up to
    // 28 and arcs up to 36, each plus four bytes.
    case EMR_CREATEPEN: return Size(r) >= 28;
    case EMR_CREATEBRUSHINDIRECT: return Size(r) >= 24;
    case EMR_ELLIPSE:
    case EMR_RECTANGLE: return Size(r) >= 24;
    case EMR_ROUNDRECT: return Size(r) >= 32;
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE: return Size(r) >= 40;
    // This covers the fixed part FontOf reads: values from 12, flag bytes 32 to 39, and the face
    // name copied from 40.
    case EMR_EXTCREATEFONTINDIRECTW: return Size(r) >= 104;
    case EMR_EXTTEXTOUTW: {
      // The character count is at 44, the string offset at 48 and the offset of the spacing array
      // at 72. The string needs two bytes per character inside the record: with Size 84, offset 76
      // and 4 characters, (84-76)/2 = 4 fits. The spacing array, if there is one, needs four bytes
      // per character.
      if (Size(r) < 76) return false;
      const LongWord chars = U32(r, 44);
      const LongWord at = U32(r, 48);
      if (chars > 0 && (at < 76 || at > Size(r) || (Size(r) - at) / 2 < chars)) return false;
      const LongWord dx = U32(r, 72);
      return dx == 0 || (dx >= 76 && dx <= Size(r) && (Size(r) - dx) / 4 >= chars);
    }
    default: return true;  // unknown records are skipped, so any size will do
  }
}

// ---- The checked record set --------------------------------------------------------------

TEnhMetaFileData::TEnhMetaFileData(std::vector<Byte> Bytes) : FBytes(std::move(Bytes)) {
  // The header fields read below reach byte 88.
  if (FBytes.size() < 88) Invalid("too short for a header");
  // The bytes are copied into a buffer with one element per four bytes, rounded up, so records can
  // be viewed as ENHMETARECORD at their offsets. Any padding past the file is left zero: 90 bytes
  // give 23 elements, or 92 bytes.
  FAligned.resize((FBytes.size() + 3) / 4);
  std::memcpy(FAligned.data(), FBytes.data(), FBytes.size());
  const auto* base = reinterpret_cast<const Byte*>(FAligned.data());
  const auto* header = reinterpret_cast<const ENHMETARECORD*>(base);
  if (header->iType != EMR_HEADER || U32(header, 40) != EmfSignature) Invalid("not an enhanced metafile");
  // The header record must lie within the bytes that were actually loaded.
  if (!EnhMetaRecordIsSound(header) || header->nSize > FBytes.size()) Invalid("damaged header");
  // The stated total at 48 bounds the walk below; bytes past it are kept in FBytes but never read
  // as records.
  const LongWord total = U32(header, 48);
  if (total < header->nSize || total > FBytes.size()) Invalid("the stated size does not match the file");
  FFrame = {I32(header, 24), I32(header, 28), I32(header, 32), I32(header, 36)};
  // The handle count at 56 sizes the playback table, and it is at least one because Slot never
  // uses index 0.
  FHandles = std::max<Word>(1, RecordValue<Word>(header, 56));
  FDevice = {I32(header, 72), I32(header, 76)};
  FMillimetres = {I32(header, 80), I32(header, 84)};
  // EnumEnhMetaFile divides by the millimetre sizes and scales by the pixel sizes, so zero or
  // negative values are refused here.
  if (FDevice.cx <= 0 || FDevice.cy <= 0 || FMillimetres.cx <= 0 || FMillimetres.cy <= 0)
    Invalid("bad reference device");
  bool ended = false;
  // The header is the first record stored. The walk stops at the first end record, so anything
  // after it is ignored. FRecords points into FAligned, which is never resized afterwards, so the
  // pointers stay valid while this object lives.
  for (LongWord at = 0; at < total && !ended;) {
    if (total - at < 8) Invalid("truncated record");
    const auto* r = reinterpret_cast<const ENHMETARECORD*>(base + at);
    // Each size must be at least 8, a multiple of four, and no larger than what remains of the
    // stated total, so the next record starts inside the data or the walk ends.
    if (r->nSize < 8 || r->nSize % 4 != 0 || r->nSize > total - at) Invalid("record size outside the file");
    if (!EnhMetaRecordIsSound(r)) Invalid("record " + std::to_string(r->iType) + " holds less than it claims");
    FRecords.push_back(r);
    ended = r->iType == EMR_EOF;
    at += r->nSize;
  }
  // Reaching the stated total without an end record is refused.
  if (!ended) Invalid("no end record");
}

// ---- Playback ----------------------------------------------------------------------------

namespace {

// Points are read as pairs of 32-bit values, 8 bytes each; callers rely on EnhMetaRecordIsSound
// having checked that count points fit.
std::vector<TPoint> Points32(const ENHMETARECORD* r, std::size_t at, LongWord count) {
  std::vector<TPoint> points(count);
  for (LongWord i = 0; i < count; ++i)
    points[i] = {I32(r, at + 8 * std::size_t{i}), I32(r, at + 8 * std::size_t{i} + 4)};
  return points;
}

// Each point takes 4 bytes as two signed 16-bit values, widened to TPoint.
std::vector<TPoint> Points16(const ENHMETARECORD* r, std::size_t at, LongWord count) {
  std::vector<TPoint> points(count);
  for (LongWord i = 0; i < count; ++i)
    points[i] = {RecordValue<SmallInt>(r, at + 4 * std::size_t{i}), RecordValue<SmallInt>(r, at + 4 * std::size_t{i} + 2)};
  return points;
}

// This relies on PolyPolyFits, which checked that the counts sum to the total, so every point read
// is handed to the drawing call.
bool PlayPolyPoly(HDC DC, const ENHMETARECORD* r, std::size_t pointSize, bool polygon) {
  const LongWord polys = U32(r, 24);
  const LongWord count = U32(r, 28);
  std::vector<LongWord> counts(polys);
  for (LongWord i = 0; i < polys; ++i) counts[i] = U32(r, 32 + 4 * std::size_t{i});
  const std::size_t at = 32 + 4 * std::size_t{polys};
  const std::vector<TPoint> points = pointSize == 8 ? Points32(r, at, count) : Points16(r, at, count);
  if (polygon) {
    // PolyPolygon takes Integer counts, so the LongWord counts are copied; PolyPolyline takes the
    // LongWord array directly.
    std::vector<Integer> signedCounts(counts.begin(), counts.end());
    return PolyPolygon(DC, points.data(), signedCounts.data(), static_cast<int>(polys));
  }
  return PolyPolyline(DC, points.data(), counts.data(), static_cast<int>(polys));
}

// Index 0, indexes at or past the table size, and a null table all give null, so records naming
// them select, delete or store nothing.
HGDIOBJ* Slot(HANDLETABLE* Table, LongWord index) {
  if (Table == nullptr || index == 0 || index >= Table->objectHandle.size()) return nullptr;
  return &Table->objectHandle[index];
}

// An object with no slot is deleted at once rather than kept. An object already in the slot is
// deleted before it is overwritten.
void Store(HANDLETABLE* Table, LongWord index, HGDIOBJ object) {
  HGDIOBJ* slot = Slot(Table, index);
  if (slot == nullptr) {
    DeleteObject(object);
    return;
  }
  if (*slot != nullptr) DeleteObject(*slot);
  *slot = object;
}

// Offsets follow the record layout: values from 12 to 28, flag bytes 32 to 39, then the UTF-16
// face name from 40. Its length stops at the first zero unit, or at LF_FACESIZE if there is none.
LOGFONT FontOf(const ENHMETARECORD* r) {
  LOGFONT lf;
  lf.lfHeight = I32(r, 12);
  lf.lfWidth = I32(r, 16);
  lf.lfEscapement = I32(r, 20);
  lf.lfOrientation = I32(r, 24);
  lf.lfWeight = I32(r, 28);
  const auto* bytes = reinterpret_cast<const Byte*>(r);
  lf.lfItalic = bytes[32];
  lf.lfUnderline = bytes[33];
  lf.lfStrikeOut = bytes[34];
  lf.lfCharSet = bytes[35];
  lf.lfOutPrecision = bytes[36];
  lf.lfClipPrecision = bytes[37];
  lf.lfQuality = bytes[38];
  lf.lfPitchAndFamily = bytes[39];
  char16_t face[LF_FACESIZE];
  std::memcpy(face, bytes + 40, sizeof(face));
  qsizetype length = 0;
  while (length < LF_FACESIZE && face[length] != 0) ++length;
  lf.lfFaceName = QString::fromUtf16(face, length).toStdString();
  return lf;
}

// The string starts at the offset stored at 48 and holds `chars` UTF-16 units;
// EnhMetaRecordIsSound has checked that it lies within the record.
std::string TextOf(const ENHMETARECORD* r) {
  const LongWord chars = U32(r, 44);
  std::vector<char16_t> text(chars);
  if (chars > 0) std::memcpy(text.data(), reinterpret_cast<const Byte*>(r) + U32(r, 48), 2 * std::size_t{chars});
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(chars)).toStdString();
}

}  // namespace

// The record is checked again here, so records from any source can be passed. False for a null DC
// or an unsound record; otherwise the result of the drawing call, and true for the record types it
// skips.
bool PlayEnhMetaFileRecord(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* r, unsigned) {
  if (DC == nullptr || !EnhMetaRecordIsSound(r)) return false;
  switch (r->iType) {
    case EMR_POLYGON: {
      const auto points = Points32(r, 28, U32(r, 24));
      return Polygon(DC, points.data(), static_cast<int>(points.size()));
    }
    case EMR_POLYLINE: {
      const auto points = Points32(r, 28, U32(r, 24));
      return Polyline(DC, points.data(), static_cast<int>(points.size()));
    }
    case EMR_POLYGON16: {
      const auto points = Points16(r, 28, U32(r, 24));
      return Polygon(DC, points.data(), static_cast<int>(points.size()));
    }
    case EMR_POLYLINE16: {
      const auto points = Points16(r, 28, U32(r, 24));
      return Polyline(DC, points.data(), static_cast<int>(points.size()));
    }
    case EMR_POLYPOLYLINE: return PlayPolyPoly(DC, r, 8, false);
    case EMR_POLYPOLYGON: return PlayPolyPoly(DC, r, 8, true);
    case EMR_POLYPOLYLINE16: return PlayPolyPoly(DC, r, 4, false);
    case EMR_POLYPOLYGON16: return PlayPolyPoly(DC, r, 4, true);
    case EMR_SETWINDOWEXTEX: return SetWindowExtEx(DC, I32(r, 8), I32(r, 12), nullptr);
    case EMR_SETWINDOWORGEX: return SetWindowOrgEx(DC, I32(r, 8), I32(r, 12), nullptr);
    case EMR_SETVIEWPORTEXTEX: return SetViewportExtEx(DC, I32(r, 8), I32(r, 12), nullptr);
    case EMR_SETVIEWPORTORGEX: return SetViewportOrgEx(DC, I32(r, 8), I32(r, 12), nullptr);
    case EMR_SETPIXELV: return SetPixel(DC, I32(r, 8), I32(r, 12), U32(r, 16)) != CLR_INVALID;
    case EMR_SETMAPMODE: return SetMapMode(DC, I32(r, 8)) != 0;
    case EMR_SETBKMODE: return SetBkMode(DC, I32(r, 8)) != 0;
    case EMR_SETPOLYFILLMODE: return SetPolyFillMode(DC, I32(r, 8)) != 0;
    case EMR_SETROP2: return SetROP2(DC, I32(r, 8)) != 0;
    // The result of SetTextAlign is not checked, so this record always reports success.
    case EMR_SETTEXTALIGN: SetTextAlign(DC, U32(r, 8)); return true;
    case EMR_SETTEXTCOLOR: return SetTextColor(DC, U32(r, 8)) != CLR_INVALID;
    case EMR_SETBKCOLOR: return SetBkColor(DC, U32(r, 8)) != CLR_INVALID;
    case EMR_MOVETOEX: return MoveToEx(DC, I32(r, 8), I32(r, 12), nullptr);
    case EMR_LINETO: return LineTo(DC, I32(r, 8), I32(r, 12));
    case EMR_SAVEDC: return SaveDC(DC) != 0;
    case EMR_RESTOREDC: return RestoreDC(DC, I32(r, 8));
    case EMR_SELECTOBJECT: {
      const LongWord index = U32(r, 8);
      // With the stock-object bit set, the remaining bits choose a stock object and the handle
      // table is not consulted.
      if (index & ENHMETA_STOCK_OBJECT) return SelectObject(DC, GetStockObject(static_cast<int>(index & ~ENHMETA_STOCK_OBJECT))) != nullptr;
      HGDIOBJ* slot = Slot(Table, index);
      return slot != nullptr && *slot != nullptr && SelectObject(DC, *slot) != nullptr;
    }
    // Clearing the slot makes a later select or delete of the same index fail. It also keeps the
    // cleanup in EnumEnhMetaFile from deleting the object a second time.
    case EMR_DELETEOBJECT: {
      HGDIOBJ* slot = Slot(Table, U32(r, 8));
      if (slot == nullptr || *slot == nullptr) return false;
      DeleteObject(*slot);
      *slot = nullptr;
      return true;
    }
    case EMR_CREATEPEN: {
      // Style at 12, width at 16 and 20, colour at 24.
      LOGPEN pen{U32(r, 12), {I32(r, 16), I32(r, 20)}, U32(r, 24)};
      Store(Table, U32(r, 8), CreatePenIndirect(pen));
      return true;
    }
    case EMR_CREATEBRUSHINDIRECT:
      Store(Table, U32(r, 8), CreateBrushIndirect({U32(r, 12), U32(r, 16), U32(r, 20)}));
      return true;
    case EMR_EXTCREATEFONTINDIRECTW: Store(Table, U32(r, 8), CreateFontIndirect(FontOf(r))); return true;
    case EMR_ELLIPSE: return Ellipse(DC, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20));
    case EMR_RECTANGLE: return Rectangle(DC, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20));
    case EMR_ROUNDRECT: return RoundRect(DC, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20), I32(r, 24), I32(r, 28));
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE: {
      // All three calls take the same arguments, so one pointer serves them.
      auto* draw = r->iType == EMR_ARC ? &Arc : (r->iType == EMR_CHORD ? &Chord : &Pie);
      return draw(DC, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20), I32(r, 24), I32(r, 28), I32(r, 32), I32(r, 36));
    }
    case EMR_EXTTEXTOUTW: {
      const TRect box{I32(r, 56), I32(r, 60), I32(r, 64), I32(r, 68)};
      const unsigned options = U32(r, 52);
      // The rectangle is passed only when the options ask for clipping or an opaque background.
      return ExtTextOut(DC, I32(r, 36), I32(r, 40), options, (options & (ETO_CLIPPED | ETO_OPAQUE)) ? &box : nullptr,
                        TextOf(r));
    }
    default: return true;  // header, end and every record this platform does not draw
  }
}

// Returns false only for a DC that is not a graphics DC, a null metafile or an empty callback.
// Playback stops early when the callback returns 0. The DC state is saved before and restored
// after, and objects left in the table are deleted at the end.
bool EnumEnhMetaFile(HDC DC, HENHMETAFILE Metafile, const ENHMFENUMPROC& Callback, void* Data, const TRect* R) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || Metafile == nullptr || !Callback) return false;
  const int saved = dc->SaveDC();
  if (R != nullptr) {
    // The picture's frame, in pixels of its reference device, lands on R's device pixels.
    const TRect frame = Metafile->Frame();
    const TSize px = Metafile->DevicePixels();
    const TSize mm = Metafile->DeviceMillimetres();
    // Pixels per hundredth of a millimetre on the reference device: 1920 / (508 * 100) is about
    // 0.0378, so a frame 50800 wide is 1920 pixels.
    const double fx = static_cast<double>(px.cx) / (mm.cx * 100.0);
    const double fy = static_cast<double>(px.cy) / (mm.cy * 100.0);
    // Sides anywhere in the 32-bit range: differences are taken in doubles.
    const double frameWidth = std::max(1e-9, (static_cast<double>(frame.Right) - frame.Left) * fx);
    const double frameHeight = std::max(1e-9, (static_cast<double>(frame.Bottom) - frame.Top) * fy);
    const TPoint a = dc->LPtoDP(R->TopLeft());
    const TPoint b = dc->LPtoDP(R->BottomRight());
    TDeviceTransform t;
    // The frame's pixel width is stretched to R's device width: a frame of 1920 pixels drawn into
    // 960 device pixels gives ScaleX 0.5. DX then moves the frame's left edge onto R's left edge.
    t.ScaleX = (static_cast<double>(b.X) - a.X) / frameWidth;
    t.ScaleY = (static_cast<double>(b.Y) - a.Y) / frameHeight;
    t.DX = a.X - frame.Left * fx * t.ScaleX;
    t.DY = a.Y - frame.Top * fy * t.ScaleY;
    // Mapping and origins are reset, so only the device transform set next turns record
    // coordinates into R.
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg({0, 0});
    dc->SetViewportOrg({0, 0});
    dc->SetDeviceTransform(t);
  }
  HANDLETABLE table;
  // Every slot starts empty; slot 0 is never filled, because Slot rejects index 0.
  table.objectHandle.assign(Metafile->Handles(), nullptr);
  const int objects = static_cast<int>(table.objectHandle.size());
  for (const ENHMETARECORD* record : Metafile->Records())
    if (Callback(DC, &table, record, objects, Data) == 0) break;
  // The DC is restored before the table's objects are deleted, which puts back whatever was
  // selected before playback.
  dc->RestoreDC(saved);
  for (HGDIOBJ object : table.objectHandle)
    if (object != nullptr) DeleteObject(object);
  return true;
}

// The callback ignores each record's result and returns 1, so one failing record does not stop the
// rest.
bool PlayEnhMetaFile(HDC DC, HENHMETAFILE Metafile, const TRect& R) {
  return EnumEnhMetaFile(
      DC, Metafile,
      [](HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, void*) {
        PlayEnhMetaFileRecord(dc, table, record, static_cast<unsigned>(objects));
        return 1;
      },
      nullptr, &R);
}

// ---- Recording ---------------------------------------------------------------------------

namespace {
bool SamePen(const LOGPEN& a, const LOGPEN& b) {
  return a.lopnStyle == b.lopnStyle && a.lopnWidth == b.lopnWidth && a.lopnColor == b.lopnColor;
}
// The hatch is compared only for hatched brushes, so other brushes that differ only in lbHatch
// count as the same.
bool SameBrush(const LOGBRUSH& a, const LOGBRUSH& b) {
  return a.lbStyle == b.lbStyle && a.lbColor == b.lbColor && (a.lbStyle != BS_HATCHED || a.lbHatch == b.lbHatch);
}
// Output precision, clip precision and quality are not compared, so fonts that differ only in
// those reuse the font already recorded.
bool SameFont(const LOGFONT& a, const LOGFONT& b) {
  return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
         a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         a.lfPitchAndFamily == b.lfPitchAndFamily && a.lfFaceName == b.lfFaceName;
}
}  // namespace

// A context that turns drawing calls into records. State (mapping, selected objects, colours and
// modes) is written lazily, just before the first drawing that depends on it differs from what
// the records have set so far.
class TMetafileCanvas::TRecorder : public TGraphicsDC {
public:
  // Header bytes are reserved as zeros and filled by Finish; the record count starts at 1 for the
  // header.
  explicit TRecorder(const TDeviceCaps& Caps) : TGraphicsDC(Caps) {
    FBytes.assign(HeaderSize, 0);
    FRecords = 1;
  }

  // The reference device comes from the caps, or from the screen defaults when they give no size.
  // The picture size is the metafile's own size, or else the drawn bounds plus one. FBytes is
  // moved out, so this is meant to run once.
  std::vector<Byte> Finish(const TMetafile& Metafile) {
    Emit(EMR_EOF, {0, 16, 20});
    const TDeviceCaps& caps = Caps();
    const TSize px = caps.HorzRes > 0 ? TSize{caps.HorzRes, caps.VertRes} : ScreenPixels;
    const TSize mm = caps.HorzSize > 0 ? TSize{caps.HorzSize, caps.VertSize} : ScreenMillimetres;
    TRect bounds = FBounds.isEmpty() ? TRect{} : TRect{FBounds.left(), FBounds.top(), FBounds.right(), FBounds.bottom()};
    const TSize size = Metafile.FSize.cx > 0 && Metafile.FSize.cy > 0
                           ? Metafile.FSize
                           : TSize{std::max(bounds.Right + 1, 1), std::max(bounds.Bottom + 1, 1)};
    // The frame in hundredths of a millimetre on the reference device.
    const TRect frame{0, 0, Round(size.cx * mm.cx * 100.0 / px.cx), Round(size.cy * mm.cy * 100.0 / px.cy)};
    // Values land at the offsets the constructor reads: frame at 24, signature at 40, total size
    // at 48, handle count at 56, device pixels at 72 and millimetres at 80.
    std::vector<LongWord> h = {EMR_HEADER, HeaderSize,
                               static_cast<LongWord>(bounds.Left), static_cast<LongWord>(bounds.Top),
                               static_cast<LongWord>(bounds.Right), static_cast<LongWord>(bounds.Bottom),
                               static_cast<LongWord>(frame.Left), static_cast<LongWord>(frame.Top),
                               static_cast<LongWord>(frame.Right), static_cast<LongWord>(frame.Bottom),
                               EmfSignature, 0x10000, static_cast<LongWord>(FBytes.size()), FRecords,
                               HandleCount, 0, 0, 0,
                               static_cast<LongWord>(px.cx), static_cast<LongWord>(px.cy),
                               static_cast<LongWord>(mm.cx), static_cast<LongWord>(mm.cy),
                               0, 0, 0,
                               static_cast<LongWord>(mm.cx * 1000), static_cast<LongWord>(mm.cy * 1000)};
    // FBytes.size() was taken after the end record was emitted, so the stated total covers every
    // record.
    std::memcpy(FBytes.data(), h.data(), HeaderSize);
    return std::move(FBytes);
  }

  bool DrawPolyPolyline(const TPoint* Points, const LongWord* Counts, int Lines) override {
    Sync(true, false, false);
    EmitPolyPoly(Lines == 1 ? EMR_POLYLINE : EMR_POLYPOLYLINE, Points, Counts, Lines);
    return true;
  }
  bool DrawPolyPolygon(const TPoint* Points, const Integer* Counts, int Polygons) override {
    Sync(true, true, false);
    // EmitPolyPoly writes LongWords, so the signed counts are copied first.
    std::vector<LongWord> counts(Counts, Counts + Polygons);
    EmitPolyPoly(Polygons == 1 ? EMR_POLYGON : EMR_POLYPOLYGON, Points, counts.data(), Polygons);
    return true;
  }
  bool DrawLineTo(TPoint To) override {
    Sync(true, false, false);
    const TPoint from = State().Position;
    // A move record is written only when the last recorded position is unknown or differs from the
    // DC's current position.
    if (!FPosition || *FPosition != from) Emit(EMR_MOVETOEX, {L(from.X), L(from.Y)});
    Emit(EMR_LINETO, {L(To.X), L(To.Y)});
    FPosition = To;
    Widen(&from, 1);
    Widen(&To, 1);
    return true;
  }
  bool DrawRectangle(const TRect& R) override { return Box(EMR_RECTANGLE, R, {}); }
  bool DrawEllipse(const TRect& R) override { return Box(EMR_ELLIPSE, R, {}); }
  bool DrawRoundRect(const TRect& R, Integer Width, Integer Height) override {
    return Box(EMR_ROUNDRECT, R, {L(Width), L(Height)});
  }
  bool DrawArc(TArcKind Kind, const TRect& R, TPoint Start, TPoint End) override {
    const LongWord type = Kind == TArcKind::Arc ? EMR_ARC : (Kind == TArcKind::Chord ? EMR_CHORD : EMR_PIE);
    return Box(type, R, {L(Start.X), L(Start.Y), L(End.X), L(End.Y)});
  }
  // Sync writes only the mapping here. The null pen and the region brush it then selects differ
  // from the DC's own objects, so the next draw that compares against FPen or FBrush selects the
  // real ones again.
  bool FillRegion(const QRegion& Logical, HBRUSH Brush) override {
    // A rectangle without outline fills exactly its pixels, so each band becomes one.
    Sync(false, false, false);
    SelectPen({PS_NULL, {0, 0}, 0});
    SelectBrush(Brush->Brush);
    for (const QRect& r : Logical) {
      // QRect's right and bottom are inclusive, so adding one gives the outer edge: QRect(0, 0,
      // 10, 5) has right() 9 and is written as 10.
      Emit(EMR_RECTANGLE, {L(r.left()), L(r.top()), L(r.right() + 1), L(r.bottom() + 1)});
      const TPoint corners[2] = {{r.left(), r.top()}, {r.right() + 1, r.bottom() + 1}};
      Widen(corners, 2);
    }
    return true;
  }
  bool DrawTextOut(TPoint P, unsigned Options, const TRect* R, std::string_view Text) override {
    // Background mode and colour are written for text in any case, because a font is being synced.
    Sync(false, State().BkMode == OPAQUE, true);
    const QString text = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    const TRect box = R ? *R : TRect{};
    // This lays out the fixed 76 bytes PlayEnhMetaFileRecord reads: reference point at 36,
    // character count at 44, string offset 76 at 48, options at 52, box at 56, and zero spacing
    // offset at 72.
    std::vector<LongWord> p = {L(box.Left), L(box.Top), L(box.Right), L(box.Bottom), 1, 0, 0,
                               L(P.X), L(P.Y), static_cast<LongWord>(text.size()), 76, R ? Options : 0,
                               L(box.Left), L(box.Top), L(box.Right), L(box.Bottom), 0};
    // QString size counts UTF-16 units, which is the character count the record stores, at two
    // bytes each.
    std::vector<Byte> chars(static_cast<std::size_t>(text.size()) * 2);
    if (!chars.empty()) std::memcpy(chars.data(), text.utf16(), chars.size());
    Emit(EMR_EXTTEXTOUTW, p, chars);
    Widen(&P, 1);
    return true;
  }
  bool SetPixelAt(TPoint P, COLORREF Color) override {
    Sync(false, false, false);
    Emit(EMR_SETPIXELV, {L(P.X), L(P.Y), Color});
    Widen(&P, 1);
    return true;
  }

private:
  // The bits of the signed value are stored unchanged; I32 reads them back as signed.
  static LongWord L(Integer v) { return static_cast<LongWord>(v); }
  // Slot 0, pens in 1 and 2, brushes in 3 and 4, fonts in 5 and 6.
  static constexpr LongWord HandleCount = 7;  // the metafile itself, then two slots per kind

  // The tail is zero-padded to a multiple of four, so every record meets the parser's size rule.
  // Two values and a 5-byte tail give 8 + 8 + 8 = 24 bytes.
  void Emit(LongWord type, const std::vector<LongWord>& params, const std::vector<Byte>& tail = {}) {
    const std::size_t size = 8 + 4 * params.size() + ((tail.size() + 3) / 4) * 4;
    const std::size_t at = FBytes.size();
    FBytes.resize(at + size, 0);
    const LongWord head[2] = {type, static_cast<LongWord>(size)};
    std::memcpy(FBytes.data() + at, head, 8);
    if (!params.empty()) std::memcpy(FBytes.data() + at + 8, params.data(), 4 * params.size());
    if (!tail.empty()) std::memcpy(FBytes.data() + at + 8 + 4 * params.size(), tail.data(), tail.size());
    ++FRecords;
  }

  // Bounds are written as four zeros. A single part gets only the point total; several parts get
  // the part count, the total and each part's count before the points.
  void EmitPolyPoly(LongWord type, const TPoint* Points, const LongWord* Counts, int Parts) {
    std::vector<LongWord> p = {0, 0, 0, 0};
    LongWord total = 0;
    for (int i = 0; i < Parts; ++i) total += Counts[i];
    if (Parts > 1) {
      p.push_back(static_cast<LongWord>(Parts));
      p.push_back(total);
      p.insert(p.end(), Counts, Counts + Parts);
    } else {
      p.push_back(total);
    }
    for (LongWord i = 0; i < total; ++i) {
      p.push_back(L(Points[i].X));
      p.push_back(L(Points[i].Y));
    }
    Emit(type, p);
    Widen(Points, static_cast<int>(total));
  }

  // Arcs are not filled, so only they skip the brush.
  bool Box(LongWord type, const TRect& R, std::vector<LongWord> extra) {
    Sync(true, type != EMR_ARC, false);
    std::vector<LongWord> p = {L(R.Left), L(R.Top), L(R.Right), L(R.Bottom)};
    p.insert(p.end(), extra.begin(), extra.end());
    Emit(type, p);
    const TPoint corners[2] = {R.TopLeft(), R.BottomRight()};
    Widen(corners, 2);
    return true;
  }

  // Points are turned into device pixels and unioned into FBounds one pixel at a time, so the
  // header bounds are in device units.
  void Widen(const TPoint* Points, int Count) {
    for (int i = 0; i < Count; ++i) {
      const TPoint d = LPtoDP(Points[i]);
      FBounds |= QRect(d.X, d.Y, 1, 1);
    }
  }

  // Each new object goes into the slot of its kind not in use: the first pen gets 1, the next 2,
  // then 1 again. The previous pen stays selected until Replace runs.
  void SelectPen(const LOGPEN& pen) {
    if (FPen && SamePen(*FPen, pen)) return;
    const LongWord index = NextSlot(1, FPenSlot);
    Emit(EMR_CREATEPEN, {index, pen.lopnStyle, L(pen.lopnWidth.X), L(pen.lopnWidth.Y), pen.lopnColor});
    Replace(index, FPenSlot);
    FPen = pen;
  }
  void SelectBrush(const LOGBRUSH& brush) {
    if (FBrush && SameBrush(*FBrush, brush)) return;
    const LongWord index = NextSlot(3, FBrushSlot);
    Emit(EMR_CREATEBRUSHINDIRECT, {index, brush.lbStyle, brush.lbColor, brush.lbHatch});
    Replace(index, FBrushSlot);
    FBrush = brush;
  }
  void SelectFont(const LOGFONT& font) {
    if (FFont && SameFont(*FFont, font)) return;
    const LongWord index = NextSlot(5, FFontSlot);
    // The record is built entirely as tail: index at 8, sizes and angles from 12, flags at 32 and
    // the face at 40, matching FontOf. The face is cut to LF_FACESIZE - 1 units, so the zeroed
    // buffer keeps a terminator.
    std::vector<Byte> record(EMR_EXTCREATEFONTINDIRECTW_SIZE - 8, 0);
    const Integer head[6] = {static_cast<Integer>(index), font.lfHeight, font.lfWidth, font.lfEscapement,
                             font.lfOrientation, font.lfWeight};
    std::memcpy(record.data(), head, sizeof(head));
    const Byte flags[8] = {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet,
                           font.lfOutPrecision, font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily};
    std::memcpy(record.data() + 24, flags, 8);
    const QString face = QString::fromStdString(font.lfFaceName).left(LF_FACESIZE - 1);
    std::memcpy(record.data() + 32, face.utf16(), 2 * static_cast<std::size_t>(face.size()));
    Emit(EMR_EXTCREATEFONTINDIRECTW, {}, record);
    Replace(index, FFontSlot);
    FFont = font;
  }
  static LongWord NextSlot(LongWord first, LongWord current) { return current == first ? first + 1 : first; }
  // The new object is selected before the old one is deleted.
  void Replace(LongWord index, LongWord& slot) {
    Emit(EMR_SELECTOBJECT, {index});
    if (slot != 0) Emit(EMR_DELETEOBJECT, {slot});
    slot = index;
  }

  // The mapping is compared with the last one written, and both extents are written again on any
  // change in the isotropic and anisotropic modes. Each mode or colour is written only if it was
  // never written or has changed since.
  void Sync(bool pen, bool brush, bool font) {
    const TMappingState& m = Mapping();
    if (!(m == FMapping)) {
      if (m.MapMode != FMapping.MapMode) Emit(EMR_SETMAPMODE, {L(m.MapMode)});
      if (m.MapMode == MM_ISOTROPIC || m.MapMode == MM_ANISOTROPIC) {
        Emit(EMR_SETWINDOWEXTEX, {L(m.WindowExt.cx), L(m.WindowExt.cy)});
        Emit(EMR_SETVIEWPORTEXTEX, {L(m.ViewportExt.cx), L(m.ViewportExt.cy)});
      }
      if (!(m.WindowOrg == FMapping.WindowOrg)) Emit(EMR_SETWINDOWORGEX, {L(m.WindowOrg.X), L(m.WindowOrg.Y)});
      if (!(m.ViewportOrg == FMapping.ViewportOrg)) Emit(EMR_SETVIEWPORTORGEX, {L(m.ViewportOrg.X), L(m.ViewportOrg.Y)});
      FMapping = m;
    }
    const TState& s = State();
    auto value = [this](LongWord type, LongWord current, std::optional<LongWord>& emitted) {
      if (emitted && *emitted == current) return;
      Emit(type, {current});
      emitted = current;
    };
    if (pen) {
      SelectPen(s.Pen->Pen);
      value(EMR_SETROP2, L(s.Rop2), FRop2);
    }
    if (brush) {
      SelectBrush(s.Brush->Brush);
      value(EMR_SETPOLYFILLMODE, L(s.PolyFillMode), FFillMode);
    }
    if (brush || font) {
      value(EMR_SETBKMODE, L(s.BkMode), FBkMode);
      value(EMR_SETBKCOLOR, s.BkColor, FBkColor);
    }
    if (font) {
      SelectFont(s.Font->Font);
      value(EMR_SETTEXTCOLOR, s.TextColor, FTextColor);
      value(EMR_SETTEXTALIGN, s.TextAlign, FTextAlign);
    }
  }

  std::vector<Byte> FBytes;
  // This counts every record written, header included, for the header's record count.
  LongWord FRecords = 0;
  QRect FBounds;
  // This holds the mapping the records have set so far.
  TMappingState FMapping;
  // The position is tracked only through line drawing.
  std::optional<TPoint> FPosition;
  std::optional<LOGPEN> FPen;
  std::optional<LOGBRUSH> FBrush;
  std::optional<LOGFONT> FFont;
  // These hold the slot of the object of each kind now selected, or 0 before any.
  LongWord FPenSlot = 0, FBrushSlot = 0, FFontSlot = 0;
  std::optional<LongWord> FRop2, FFillMode, FBkMode, FBkColor, FTextColor, FTextAlign;
};

// Without a reference device, screen defaults of 96 pixels per inch are used, with the millimetre
// sizes set so that Finish does not fall back again.
TMetafileCanvas::TMetafileCanvas(TMetafile* Metafile, HDC ReferenceDevice) : FMetafile(Metafile) {
  TDeviceCaps caps = ReferenceDevice != nullptr ? ReferenceDevice->Caps()
                                                : TDeviceCaps::ForPixels(ScreenPixels.cx, ScreenPixels.cy, 96);
  if (ReferenceDevice == nullptr) {
    caps.HorzSize = ScreenMillimetres.cx;
    caps.VertSize = ScreenMillimetres.cy;
  }
  FRecorder = std::make_unique<TRecorder>(caps);
  SetHandle(FRecorder.get());
}

// The handle is detached first. The recording then becomes the metafile's data, which is parsed
// again by SetData. A null metafile discards the recording.
TMetafileCanvas::~TMetafileCanvas() {
  SetHandle(nullptr);
  if (FMetafile == nullptr) return;
  try {
    FMetafile->SetData(FRecorder->Finish(*FMetafile));
  } catch (const Exception&) {
    // A recording this class wrote is sound; nothing to report from a destructor otherwise.
  }
}

// ---- TMetafile ---------------------------------------------------------------------------

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::Assign(const TPersistent* Source) {
  if (const auto* metafile = dynamic_cast<const TMetafile*>(Source)) {
    FData = metafile->FData;  // the records are immutable, so sharing them is a copy
    FSize = metafile->FSize;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

bool TMetafile::Empty() const { return FData == nullptr; }

// Without an explicit width, the frame's hundredths of a millimetre are converted at 96 per inch:
// 25400 gives 960.
Integer TMetafile::Width() const {
  if (FSize.cx > 0) return FSize.cx;
  return FData ? Round(MMWidth() * 96.0 / 2540.0) : 0;
}

Integer TMetafile::Height() const {
  if (FSize.cy > 0) return FSize.cy;
  return FData ? Round(MMHeight() * 96.0 / 2540.0) : 0;
}

// Only the reported size changes, and Draw still stretches the recorded frame into its rectangle.
void TMetafile::SetWidth(Integer Value) {
  FSize.cx = Value;
  Changed();
}
void TMetafile::SetHeight(Integer Value) {
  FSize.cy = Value;
  Changed();
}

// A frame whose sides lie further apart than 32 bits can count reports the largest width.
Integer TMetafile::MMWidth() const {
  // Without data, the size goes back to hundredths of a millimetre: 960 pixels give 25400.
  return FData ? Round(static_cast<double>(FData->Frame().Right) - FData->Frame().Left) : Round(FSize.cx * 2540.0 / 96.0);
}
Integer TMetafile::MMHeight() const {
  return FData ? Round(static_cast<double>(FData->Frame().Bottom) - FData->Frame().Top) : Round(FSize.cy * 2540.0 / 96.0);
}

void TMetafile::Clear() {
  FData.reset();
  FSize = {};
  Changed();
}

// Parsing runs before FData is assigned, so bytes that fail to parse throw and leave the current
// picture in place.
void TMetafile::SetData(std::vector<Byte> Bytes) {
  FData = std::make_shared<const TEnhMetaFileData>(std::move(Bytes));
  Changed();
}

// The new data is parsed before anything is replaced. The explicit size is cleared, so Width and
// Height come from the new frame.
void TMetafile::LoadFromStream(TStream& Stream) {
  const QByteArray data = ReadRest(Stream, MaxMetafileBytes);
  std::vector<Byte> bytes(data.begin(), data.end());
  auto parsed = std::make_shared<const TEnhMetaFileData>(std::move(bytes));
  FData = std::move(parsed);
  FSize = {};
  Changed();
}

// The loaded or recorded bytes are written exactly as kept, including any past the stated total.
void TMetafile::SaveToStream(TStream& Stream) const {
  if (!FData) throw EInvalidGraphicOperation("Cannot save an empty metafile");
  Stream.WriteBuffer(FData->Bytes().data(), static_cast<Int64>(FData->Bytes().size()));
}

std::unique_ptr<TGraphic> TMetafile::Clone() const {
  auto copy = std::make_unique<TMetafile>();
  copy->Assign(this);
  return copy;
}

// Nothing is drawn without data or without a canvas.
void TMetafile::Draw(TCanvas* ACanvas, const TRect& R) {
  if (FData && ACanvas != nullptr) PlayEnhMetaFile(ACanvas->Handle(), FData.get(), R);
}
