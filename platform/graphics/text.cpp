// Text output, measurement and the word-breaking layout of DrawText. Measuring happens in device
// pixels with the font at the size the mapping gives it; results go back to logical units.

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "platform/core/system.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/private/qt_graphics.h"

namespace {

QString FromUtf8(std::string_view Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

struct TDeviceMetrics {
  int Ascent = 0;
  int Descent = 0;
  int Leading = 0;
  int Height() const { return Ascent + Descent; }
};

TDeviceMetrics MetricsOf(const QFontMetricsF& fm) {
  return {Round(fm.ascent()), Round(fm.descent()), std::max(0, Round(fm.leading()))};
}

std::uint64_t MeasuredCount = 0;

// A context's device font as the measuring below needs it: its metrics and its identity.
struct TMeasure {
  explicit TMeasure(const TGraphicsDC& DC) : Metrics(DC.DeviceFontMetrics()), Font(DC.DeviceFontIdentity()) {}
  QFontMetricsF Metrics;
  std::uint64_t Font;
};

// Widths of short texts at a device font, shared by every context. A drawing shows the same few
// words (materials, diameters, numbers) in thousands of labels, and shaping them anew is the
// dearest part of measuring. The cache is bounded; when full it starts afresh, which costs no
// more than the shaping it saved. Long texts are rarely measured twice and are not kept.
class TAdvanceCache {
public:
  static constexpr qsizetype LongestKept = 32;
  static constexpr std::size_t MaxEntries = 4096;

  std::optional<qreal> Find(std::uint64_t Font, const QString& Text) const {
    const auto found = FWidths.find(TKey{Font, Text});
    if (found == FWidths.end()) return std::nullopt;
    return found->second;
  }
  void Keep(std::uint64_t Font, const QString& Text, qreal Width) {
    if (FWidths.size() >= MaxEntries) FWidths.clear();
    FWidths.emplace(TKey{Font, Text}, Width);
  }

private:
  struct TKey {
    std::uint64_t Font;
    QString Text;
    bool operator==(const TKey&) const = default;
  };
  struct THash {
    std::size_t operator()(const TKey& K) const { return qHash(K.Text, static_cast<std::size_t>(K.Font)); }
  };
  std::unordered_map<TKey, qreal, THash> FWidths;
};

TAdvanceCache& Advances() {
  static TAdvanceCache cache;
  return cache;
}

qreal DeviceAdvance(const TMeasure& m, const QString& text) {
  MeasuredCount += static_cast<std::uint64_t>(text.size());
  if (text.size() > TAdvanceCache::LongestKept) return m.Metrics.horizontalAdvance(text);
  if (const std::optional<qreal> known = Advances().Find(m.Font, text)) return *known;
  const qreal width = m.Metrics.horizontalAdvance(text);
  Advances().Keep(m.Font, text, width);
  return width;
}

int DeviceWidth(const TMeasure& m, const QString& text) { return Round(DeviceAdvance(m, text)); }

// Widths added up piece by piece may differ from the width of the whole where shaping joins
// the pieces (kerning is carried across, see AddedAdvance; ligatures and scripts that join their
// letters are not). Sums this close to a limit are measured whole before they decide anything;
// farther away they decide as the whole would.
qreal SumTolerance(const TMeasure& m) { return 1 + m.Metrics.averageCharWidth(); }

// The last character of Text, a surrogate pair counting as one.
QString LastCharacter(const QString& Text) {
  const qsizetype n = Text.size() >= 2 && Text.back().isLowSurrogate() ? 2 : 1;
  return Text.right(n);
}

// How much wider a text ending in Last grows by Piece, the kerning between the two included.
qreal AddedAdvance(const TMeasure& fm, const QString& Last, const QString& Piece) {
  if (Last.isEmpty()) return DeviceAdvance(fm, Piece);
  return DeviceAdvance(fm, Last + Piece) - DeviceAdvance(fm, Last);
}

// Greedy breaking at blanks; a word wider than the rectangle keeps a line of its own. A line
// takes the next word while the line with it is at most maxWidth wide. The width of the line is
// carried along rather than measured anew for every word, so that the layout takes time in
// proportion to the text; where the carried width is too near the limit to be trusted, the
// candidate line is measured whole, and the breaks are those of measuring every candidate.
void BreakParagraph(const TMeasure& fm, const QString& paragraph, int maxWidth, QStringList& lines) {
  const qreal tolerance = SumTolerance(fm);
  QString current;
  qreal width = 0;
  for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (current.isEmpty()) {
      current = word;
      width = DeviceAdvance(fm, word);
      continue;
    }
    const QString spaced = QLatin1Char(' ') + word;
    qreal candidate = width + AddedAdvance(fm, LastCharacter(current), spaced);
    if (std::abs(candidate - maxWidth) <= tolerance) candidate = DeviceAdvance(fm, current + spaced);
    if (Round(candidate) <= maxWidth) {
      current += spaced;
      width = candidate;
    } else {
      lines << current;
      current = word;
      width = DeviceAdvance(fm, word);
    }
  }
  lines << current;
}

// Lines of the text as DrawText lays them out within MaxWidth device pixels.
QStringList LayoutLines(const TMeasure& fm, const QString& text, unsigned format, int maxWidth) {
  QString body = text;
  body.remove(QLatin1Char('\r'));
  if (format & DT_SINGLELINE) return {body.replace(QLatin1Char('\n'), QLatin1Char(' '))};
  QStringList lines;
  for (const QString& paragraph : body.split(QLatin1Char('\n'))) {
    if (format & DT_WORDBREAK) BreakParagraph(fm, paragraph, maxWidth, lines);
    else lines << paragraph;
  }
  return lines;
}

}  // namespace

bool TextOut(HDC DC, Integer X, Integer Y, std::string_view Text) {
  return ExtTextOut(DC, X, Y, 0, nullptr, Text);
}

bool ExtTextOut(HDC DC, Integer X, Integer Y, unsigned Options, const TRect* R,
                std::string_view Text) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr) return false;
  return dc->DrawTextOut({X, Y}, Options, R, Text);
}

bool GetTextExtentPoint32(HDC DC, std::string_view Text, TSize* Size) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || Size == nullptr) return false;
  const TMeasure fm(*dc);
  const TDeviceMetrics m = MetricsOf(fm.Metrics);
  Size->cx = dc->LengthToLogical(DeviceWidth(fm, FromUtf8(Text)), false);
  Size->cy = dc->LengthToLogical(m.Height(), true);
  return true;
}

bool GetTextExtentExPoint(HDC DC, std::string_view Text, Integer MaxExtent, int* Fit,
                          TSize* Size) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr) return false;
  const TMeasure fm(*dc);
  const QString text = FromUtf8(Text);
  const int maxDevice = dc->LengthToDevice(MaxExtent, false);
  int fit = 0;
  if (Fit != nullptr) {
    // Count whole characters (a surrogate pair is one) while the leading run still fits. The
    // run's width is carried from character to character, and measured whole only near the
    // limit, so that a long text is measured in time in proportion to it.
    const qreal tolerance = SumTolerance(fm);
    qreal width = 0;
    QString previous;
    qsizetype i = 0;
    while (i < text.size()) {
      const qsizetype next = i + ((text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1);
      const QString character = text.mid(i, next - i);
      qreal run = width + AddedAdvance(fm, previous, character);
      if (std::abs(run - maxDevice) <= tolerance) run = DeviceAdvance(fm, text.left(next));
      if (Round(run) > maxDevice) break;
      width = run;
      previous = character;
      ++fit;
      i = next;
    }
    *Fit = fit;
  }
  if (Size != nullptr) {
    Size->cx = dc->LengthToLogical(DeviceWidth(fm, text), false);
    Size->cy = dc->LengthToLogical(MetricsOf(fm.Metrics).Height(), true);
  }
  return true;
}

std::uint64_t MeasuredCharacters() { return MeasuredCount; }

std::uint64_t TextMeasuringIdentity(HDC DC) {
  const TGraphicsDC* dc = GraphicsDC(DC);
  return dc == nullptr ? 0 : dc->MeasuringIdentity();
}

bool GetTextMetrics(HDC DC, TEXTMETRIC* Metrics) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || Metrics == nullptr) return false;
  const QFont font = dc->DeviceFont();
  const QFontMetricsF fm = dc->DeviceFontMetrics();
  const TDeviceMetrics m = MetricsOf(fm);
  Metrics->tmAscent = dc->LengthToLogical(m.Ascent, true);
  Metrics->tmDescent = dc->LengthToLogical(m.Descent, true);
  Metrics->tmHeight = dc->LengthToLogical(m.Height(), true);
  Metrics->tmInternalLeading = dc->LengthToLogical(std::max(0, m.Height() - font.pixelSize()), true);
  Metrics->tmExternalLeading = dc->LengthToLogical(m.Leading, true);
  Metrics->tmAveCharWidth = dc->LengthToLogical(fm.averageCharWidth(), false);
  Metrics->tmMaxCharWidth = dc->LengthToLogical(fm.maxWidth(), false);
  return true;
}

std::string GetTextFace(HDC DC) {
  TGraphicsDC* dc = GraphicsDC(DC);
  return dc == nullptr ? std::string() : dc->State().Font->Font.lfFaceName;
}

int DrawText(HDC DC, std::string_view Text, TRect* R, unsigned Format) {
  return DrawTextEx(DC, Text, R, Format, nullptr);
}

int DrawTextEx(HDC DC, std::string_view Text, TRect* R, unsigned Format, DRAWTEXTPARAMS* Params) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || R == nullptr) return 0;
  const TMeasure fm(*dc);
  const TDeviceMetrics m = MetricsOf(fm.Metrics);
  const int lineHeight = m.Height() + ((Format & DT_EXTERNALLEADING) ? m.Leading : 0);
  const QRect box = dc->DeviceRect(*R);
  const QStringList lines = LayoutLines(fm, FromUtf8(Text), Format, box.width());
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, DeviceWidth(fm, line));
  const int height = lineHeight * static_cast<int>(lines.size());
  if (Params != nullptr) Params->uiLengthDrawn = static_cast<unsigned>(Text.size());

  if (Format & DT_CALCRECT) {
    R->Right = R->Left + dc->LengthToLogical(widest, false);
    R->Bottom = R->Top + dc->LengthToLogical(height, true);
    return dc->LengthToLogical(height, true);
  }

  int top = box.top();
  if (Format & DT_SINGLELINE) {
    if (Format & DT_VCENTER) top += (box.height() - lineHeight) / 2;
    else if (Format & DT_BOTTOM) top += box.height() - lineHeight;
  }
  // Lines are placed in device pixels; the context's own alignment flags do not apply here.
  const unsigned oldAlign = SetTextAlign(DC, TA_LEFT | TA_TOP);
  const bool clip = !(Format & DT_NOCLIP);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int width = DeviceWidth(fm, lines[i]);
    int left = box.left();
    if (Format & DT_CENTER) left += (box.width() - width) / 2;
    else if (Format & DT_RIGHT) left += box.width() - width;
    const TPoint p = dc->DPtoLP({left, top + static_cast<int>(i) * lineHeight});
    const QByteArray utf8 = lines[i].toUtf8();
    dc->DrawTextOut(p, clip ? ETO_CLIPPED : 0, clip ? R : nullptr,
                    std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  }
  SetTextAlign(DC, oldAlign);
  return dc->LengthToLogical(height, true);
}
