/*
 * Converts colours to RGB and implements the pen, brush and font tools, whose platform objects are
 * pooled by description. Each setter stores a changed value and calls Changed, which drops the
 * tool's cached object and notifies OnChange. The next call to Handle builds a fresh object
 * through the tool's CreateHandle. CreateHandle packs the properties into a key and asks
 * AcquireShared, which reuses a live object with that key or creates one, and counts its users.
 * Releasing the last user keeps the object pooled until more than KeptUnusedHandles are idle; then
 * every idle one is deleted at once.
 */
#include "platform/graphics/graphics.h"

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <cstdlib>

#include "platform/core/system.h"

// A value whose high byte is 0xFF is a system colour, looked up in the fixed scheme. clNone and
// clDefault both give black. Any other value keeps its low 24 bits, so 0x12345678 becomes
// 0x345678.
COLORREF ColorToRGB(TColor Color) {
  if ((static_cast<LongWord>(Color) & 0xFF000000u) == 0xFF000000u) {
    // The classic desktop scheme, indexed by the system colour number.
    static constexpr std::array<COLORREF, 31> scheme = {
        0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
        0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
        0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
        0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xFF3399, 0xC8D0D4};
    // Only the low byte selects the entry, so clSystemColor | 0x105 reads index 5. Indexes of 31
    // and above give 0, which is black.
    const LongWord index = static_cast<LongWord>(Color) & 0xFF;
    return index < scheme.size() ? scheme[index] : 0;
  }
  if (Color == clNone) return 0x000000;
  if (Color == clDefault) return 0x000000;
  return static_cast<COLORREF>(Color) & 0xFFFFFF;
}

// ---- Platform objects shared by their description ----------------------------------------

namespace {

// Tools with equal properties share one platform object. An entry nobody uses stays for a
// while, so that a tool switching between a few colours finds its objects again.
struct TSharedHandle {
  // The pooled object; it stays null until the first AcquireShared for this key creates it.
  HGDIOBJ Handle = nullptr;
  // The number of tools that currently hold Handle. Zero means the entry is idle but still kept.
  int Users = 0;
};
using THandleKey = std::tuple<int, Integer, Integer, Integer, Integer, std::string>;
// The number of idle entries allowed before ReleaseShared clears them all; the 257th idle release
// triggers the sweep.
constexpr std::size_t KeptUnusedHandles = 256;

// Both live for the rest of the process, so that tools freed during exit still find them.
std::map<THandleKey, TSharedHandle>& SharedHandles() {
  static auto* handles = new std::map<THandleKey, TSharedHandle>;
  return *handles;
}

// Reverse index from an object to its key, so ReleaseShared can find the entry from the handle a
// tool holds. It must stay in step with SharedHandles.
std::map<HGDIOBJ, THandleKey>& SharedKeys() {
  static auto* keys = new std::map<HGDIOBJ, THandleKey>;
  return *keys;
}

// Counts the entries whose Users fell to zero since the last sweep, less those that were acquired
// again.
std::size_t& UnusedHandles() {
  static std::size_t unused = 0;
  return unused;
}

template <typename F>
HGDIOBJ AcquireShared(const THandleKey& Key, F&& Create) {
  // operator[] inserts an empty entry for a new key. So the first request for a description
  // creates the object and records it in both maps.
  TSharedHandle& entry = SharedHandles()[Key];
  if (entry.Handle == nullptr) {
    entry.Handle = Create();
    SharedKeys()[entry.Handle] = Key;
  } else if (entry.Users == 0) {
    // An idle entry that is used again comes off the idle count.
    --UnusedHandles();
  }
  ++entry.Users;
  return entry.Handle;
}

void ReleaseShared(HGDIOBJ Handle) {
  const auto key = SharedKeys().find(Handle);
  // A handle that is not in the pool is deleted at once.
  if (key == SharedKeys().end()) {
    DeleteObject(Handle);
    return;
  }
  auto& handles = SharedHandles();
  TSharedHandle& entry = handles[key->second];
  if (--entry.Users > 0) return;
  // The entry becomes idle. It is deleted only when this release pushes the idle count past the
  // limit.
  if (++UnusedHandles() <= KeptUnusedHandles) return;
  // Too many kept: every unused object goes (a context that still has one selected keeps it
  // alive until it lets go).
  for (auto it = handles.begin(); it != handles.end();) {
    if (it->second.Users == 0) {
      SharedKeys().erase(it->second.Handle);
      DeleteObject(it->second.Handle);
      it = handles.erase(it);
    } else {
      ++it;
    }
  }
  // Every idle entry has just been removed, so the count starts again from zero.
  UnusedHandles() = 0;
}

}  // namespace

// ---- TGraphicsObject ---------------------------------------------------------------------

TGraphicsObject::~TGraphicsObject() {
  // Gives back this tool's share rather than deleting the object, because other tools may use it.
  if (FHandle != nullptr) ReleaseShared(FHandle);
}

HGDIOBJ TGraphicsObject::Handle() {
  // Created lazily; the same object is returned until Changed clears it.
  if (FHandle == nullptr) FHandle = CreateHandle();
  return FHandle;
}

void TGraphicsObject::Changed() {
  // The share is released before the listeners run, so a listener that calls Handle gets an object
  // for the new properties.
  if (FHandle != nullptr) ReleaseShared(FHandle);
  FHandle = nullptr;
  if (OnChange) OnChange(this);
}

// ---- TPen --------------------------------------------------------------------------------

int PenModeToRop2(TPenMode Mode) {
  // Indexed by the enum's position, with one entry for each of the 16 pen modes in declaration
  // order.
  static constexpr std::array<int, 16> rops = {1, 16, 11, 6, 13, 4, 14, 5, 12, 3, 15, 2, 9, 8, 7, 10};
  return rops[static_cast<std::size_t>(Mode)];
}

TPen::TPen() = default;

void TPen::Assign(const TPersistent* Source) {
  if (const auto* pen = dynamic_cast<const TPen*>(Source)) {
    AssignPen(*pen);
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TPen::AssignPen(const TPen& Source) {
  // An equal pen leaves the handle and the listeners untouched.
  if (FColor == Source.FColor && FWidth == Source.FWidth && FStyle == Source.FStyle && FMode == Source.FMode) return;
  FColor = Source.FColor;
  FWidth = Source.FWidth;
  FStyle = Source.FStyle;
  FMode = Source.FMode;
  Changed();
}

void TPen::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed();
}
void TPen::SetWidth(Integer Value) {
  // Negative widths are ignored.
  if (Value < 0 || FWidth == Value) return;
  FWidth = Value;
  Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}
void TPen::SetMode(TPenMode Value) {
  if (FMode == Value) return;
  FMode = Value;
  Changed();
}

HGDIOBJ TPen::CreateHandle() const {
  const COLORREF color = ColorToRGB(FColor);
  // The key holds the resolved RGB, so two colours that resolve to the same value share one pen.
  // Mode is left out because it is state of the context, not of the pen object.
  return AcquireShared({OBJ_PEN, static_cast<Integer>(FStyle), FWidth, static_cast<Integer>(color), 0, {}},
                       [&] { return CreatePen(static_cast<int>(FStyle), FWidth, color); });
}

// ---- TBrush ------------------------------------------------------------------------------

TBrush::TBrush() = default;

void TBrush::Assign(const TPersistent* Source) {
  if (const auto* brush = dynamic_cast<const TBrush*>(Source)) {
    AssignBrush(*brush);
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TBrush::AssignBrush(const TBrush& Source) {
  if (FColor == Source.FColor && FStyle == Source.FStyle) return;
  FColor = Source.FColor;
  FStyle = Source.FStyle;
  Changed();
}

void TBrush::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  // Picking a colour for a clear brush makes it solid again, as the platform's brush does.
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}

HGDIOBJ TBrush::CreateHandle() const {
  // Every clear brush gets colour 0 in its key, so all clear brushes share one object whatever
  // their Color.
  const COLORREF color = FStyle == bsClear ? 0 : ColorToRGB(FColor);
  return AcquireShared({OBJ_BRUSH, static_cast<Integer>(FStyle), 0, static_cast<Integer>(color), 0, {}},
                       [&] { return CreateBrushHandle(); });
}

HGDIOBJ TBrush::CreateBrushHandle() const {
  switch (FStyle) {
    case bsSolid: return CreateSolidBrush(ColorToRGB(FColor));
    case bsClear: return CreateBrushIndirect({BS_NULL, 0, 0});
    default:
      // The hatch styles follow bsHorizontal in order, so the offset gives the hatch index:
      // bsHorizontal is 0, bsVertical is 1, and so on up to bsDiagCross at 5.
      return CreateHatchBrush(static_cast<int>(FStyle) - static_cast<int>(bsHorizontal), ColorToRGB(FColor));
  }
}

// ---- TFont -------------------------------------------------------------------------------

TFont::TFont() = default;

void TFont::Assign(const TPersistent* Source) {
  if (const auto* font = dynamic_cast<const TFont*>(Source)) {
    AssignFont(*font);
    return;
  }
  TGraphicsObject::Assign(Source);
}

// PixelsPerInch takes part in the comparison, so a source that differs only there still causes
// Changed.
void TFont::AssignFont(const TFont& Source) {
  if (FName == Source.FName && FHeight == Source.FHeight && FStyle == Source.FStyle && FColor == Source.FColor &&
      FPitch == Source.FPitch && FCharset == Source.FCharset && FPixelsPerInch == Source.FPixelsPerInch)
    return;
  FName = Source.FName;
  FHeight = Source.FHeight;
  FStyle = Source.FStyle;
  FColor = Source.FColor;
  FPitch = Source.FPitch;
  FCharset = Source.FCharset;
  FPixelsPerInch = Source.FPixelsPerInch;
  Changed();
}

void TFont::SetName(const std::string& Value) {
  // An empty name is ignored, and the previous face stays.
  if (Value.empty() || FName == Value) return;
  FName = Value;
  Changed();
}
void TFont::SetHeight(Integer Value) {
  if (FHeight == Value) return;
  FHeight = Value;
  Changed();
}
// Example: Height -11 at 96 pixels per inch gives -Round(-8.25) = 8 points, and SetSize(8) gives
// -Round(10.67) = -11 back.
Integer TFont::Size() const { return -Round(static_cast<double>(FHeight) * 72 / FPixelsPerInch); }
void TFont::SetSize(Integer Value) { SetHeight(-Round(static_cast<double>(Value) * FPixelsPerInch / 72)); }
void TFont::SetStyle(TFontStyles Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}
void TFont::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed();
}
void TFont::SetPitch(TFontPitch Value) {
  if (FPitch == Value) return;
  FPitch = Value;
  Changed();
}
void TFont::SetCharset(TFontCharset Value) {
  if (FCharset == Value) return;
  FCharset = Value;
  Changed();
}

// If the handle's description cannot be read, nothing changes and nobody is told. Weights from
// FW_BOLD up count as bold, and only the low two pitch bits are kept. Changed runs even when the
// result equals the old font.
void TFont::SetHandle(HFONT Value) {
  LOGFONT lf;
  if (!GetObject(Value, lf)) return;
  FName = lf.lfFaceName;
  FHeight = lf.lfHeight;
  TFontStyles style;
  if (lf.lfWeight >= FW_BOLD) style.Include(fsBold);
  if (lf.lfItalic) style.Include(fsItalic);
  if (lf.lfUnderline) style.Include(fsUnderline);
  if (lf.lfStrikeOut) style.Include(fsStrikeOut);
  FStyle = style;
  FCharset = lf.lfCharSet;
  const Byte pitch = lf.lfPitchAndFamily & 3;
  FPitch = pitch == FIXED_PITCH ? fpFixed : (pitch == VARIABLE_PITCH ? fpVariable : fpDefault);
  Changed();
}

HGDIOBJ TFont::CreateHandle() const {
  // The styles pack into bits 1, 2, 4 and 8 for the key, so bold plus underline is 5. Colour and
  // PixelsPerInch are not in the key, so fonts that differ only in those share one object.
  const Integer style = (FStyle.Contains(fsBold) ? 1 : 0) | (FStyle.Contains(fsItalic) ? 2 : 0) |
                        (FStyle.Contains(fsUnderline) ? 4 : 0) | (FStyle.Contains(fsStrikeOut) ? 8 : 0);
  return AcquireShared({OBJ_FONT, FHeight, style, static_cast<Integer>(FPitch), FCharset, FName},
                       [&] { return CreateFontHandle(); });
}

HGDIOBJ TFont::CreateFontHandle() const {
  LOGFONT lf;
  lf.lfHeight = FHeight;
  lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = FStyle.Contains(fsItalic);
  lf.lfUnderline = FStyle.Contains(fsUnderline);
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  lf.lfCharSet = FCharset;
  lf.lfFaceName = FName;
  lf.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : (FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH);
  return CreateFontIndirect(lf);
}
