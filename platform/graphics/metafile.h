#pragma once

// Enhanced metafiles: pictures made of drawing records. A metafile canvas records what is drawn
// on it; a metafile reads and writes EMF files, plays into a rectangle of any context, and lets a
// caller walk its records one by one and play each (possibly altered) itself.
//
// Records are little-endian and 4-byte aligned: type, size in bytes, then the parameters. Files
// are checked when they are read (every record's size and every count against the data), so
// enumeration and playback never read outside a record.

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/pictures.h"

inline constexpr LongWord EMR_HEADER = 1;
inline constexpr LongWord EMR_POLYGON = 3;
inline constexpr LongWord EMR_POLYLINE = 4;
inline constexpr LongWord EMR_POLYPOLYLINE = 7;
inline constexpr LongWord EMR_POLYPOLYGON = 8;
inline constexpr LongWord EMR_SETWINDOWEXTEX = 9;
inline constexpr LongWord EMR_SETWINDOWORGEX = 10;
inline constexpr LongWord EMR_SETVIEWPORTEXTEX = 11;
inline constexpr LongWord EMR_SETVIEWPORTORGEX = 12;
inline constexpr LongWord EMR_EOF = 14;
inline constexpr LongWord EMR_SETPIXELV = 15;
inline constexpr LongWord EMR_SETMAPMODE = 17;
inline constexpr LongWord EMR_SETBKMODE = 18;
inline constexpr LongWord EMR_SETPOLYFILLMODE = 19;
inline constexpr LongWord EMR_SETROP2 = 20;
inline constexpr LongWord EMR_SETTEXTALIGN = 22;
inline constexpr LongWord EMR_SETTEXTCOLOR = 24;
inline constexpr LongWord EMR_SETBKCOLOR = 25;
inline constexpr LongWord EMR_MOVETOEX = 27;
inline constexpr LongWord EMR_SAVEDC = 33;
inline constexpr LongWord EMR_RESTOREDC = 34;
inline constexpr LongWord EMR_SELECTOBJECT = 37;
inline constexpr LongWord EMR_CREATEPEN = 38;
inline constexpr LongWord EMR_CREATEBRUSHINDIRECT = 39;
inline constexpr LongWord EMR_DELETEOBJECT = 40;
inline constexpr LongWord EMR_ELLIPSE = 42;
inline constexpr LongWord EMR_RECTANGLE = 43;
inline constexpr LongWord EMR_ROUNDRECT = 44;
inline constexpr LongWord EMR_ARC = 45;
inline constexpr LongWord EMR_CHORD = 46;
inline constexpr LongWord EMR_PIE = 47;
inline constexpr LongWord EMR_LINETO = 54;
inline constexpr LongWord EMR_EXTCREATEFONTINDIRECTW = 82;
inline constexpr LongWord EMR_EXTTEXTOUTW = 84;
inline constexpr LongWord EMR_POLYGON16 = 86;
inline constexpr LongWord EMR_POLYLINE16 = 87;
inline constexpr LongWord EMR_POLYPOLYLINE16 = 90;
inline constexpr LongWord EMR_POLYPOLYGON16 = 91;

// Stock objects are selected by their index with this bit set.
inline constexpr LongWord ENHMETA_STOCK_OBJECT = 0x80000000;
// Size of the font creation record: type, size, handle index and the extended font description.
inline constexpr LongWord EMR_EXTCREATEFONTINDIRECTW_SIZE = 332;

// The start of every record; its nSize bytes follow in memory (parameters after these two words).
struct ENHMETARECORD {
  LongWord iType;
  LongWord nSize;
};

// Reads a little-endian value at a byte offset of a record.
template <typename T>
T RecordValue(const ENHMETARECORD* Record, std::size_t Offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const Byte*>(Record) + Offset, sizeof(T));
  return value;
}
template <typename T>
void SetRecordValue(ENHMETARECORD* Record, std::size_t Offset, T Value) {
  std::memcpy(reinterpret_cast<Byte*>(Record) + Offset, &Value, sizeof(T));
}

// The objects a metafile creates while it plays, by the index its records use.
struct HANDLETABLE {
  std::vector<HGDIOBJ> objectHandle;
};

// The records of one metafile, checked. A handle stays valid while its metafile is unchanged.
class TEnhMetaFileData {
public:
  // Raises EInvalidGraphic unless Bytes form a sound enhanced metafile.
  explicit TEnhMetaFileData(std::vector<Byte> Bytes);
  const std::vector<Byte>& Bytes() const { return FBytes; }
  const std::vector<const ENHMETARECORD*>& Records() const { return FRecords; }
  Word Handles() const { return FHandles; }
  // The picture frame in hundredths of a millimetre and the reference device.
  TRect Frame() const { return FFrame; }
  TSize DevicePixels() const { return FDevice; }
  TSize DeviceMillimetres() const { return FMillimetres; }

private:
  std::vector<Byte> FBytes;
  std::vector<LongWord> FAligned;  // the bytes again, 4-byte aligned for record access
  std::vector<const ENHMETARECORD*> FRecords;
  Word FHandles = 1;
  TRect FFrame;
  TSize FDevice;
  TSize FMillimetres;
};
using HENHMETAFILE = const TEnhMetaFileData*;

// Whether a record holds everything its type says it holds (counts against its size).
bool EnhMetaRecordIsSound(const ENHMETARECORD* Record);

using ENHMFENUMPROC = std::function<int(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record,
                                        int Objects, void* Data)>;
// Plays the metafile's frame into R (logical units of DC): the callback sees every record in
// order and continues the walk by answering non-zero. The context's state is saved before and
// restored after, and the objects the records made are deleted.
bool EnumEnhMetaFile(HDC DC, HENHMETAFILE Metafile, const ENHMFENUMPROC& Callback, void* Data, const TRect* R);
// Plays one record; unknown records are skipped (true), unsound ones refused (false).
bool PlayEnhMetaFileRecord(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record, unsigned Objects);
bool PlayEnhMetaFile(HDC DC, HENHMETAFILE Metafile, const TRect& R);

class TMetafile : public TGraphic {
public:
  TMetafile();
  ~TMetafile() override;
  void Assign(const TPersistent* Source) override;

  bool Empty() const override;
  // In pixels at the screen's resolution; setting them sets the frame a recording gets.
  Integer Width() const override;
  Integer Height() const override;
  void SetWidth(Integer Value) override;
  void SetHeight(Integer Value) override;
  // The frame in hundredths of a millimetre.
  Integer MMWidth() const;
  Integer MMHeight() const;
  // Every metafile made or read here is enhanced; old-style files are refused when read.
  bool Enhanced() const { return true; }
  HENHMETAFILE Handle() const { return FData.get(); }
  void Clear();

  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;
  void Draw(TCanvas* ACanvas, const TRect& R) override;

private:
  friend class TMetafileCanvas;
  void SetData(std::vector<Byte> Bytes);

  std::shared_ptr<const TEnhMetaFileData> FData;
  TSize FSize;  // pixels, when set before recording
};

// Records what is drawn on it into Metafile, which receives the records when the canvas is
// destroyed. Logical units are pixels of the reference device (the screen when nil) until a
// mapping is set.
class TMetafileCanvas : public TCanvas {
public:
  TMetafileCanvas(TMetafile* Metafile, HDC ReferenceDevice);
  ~TMetafileCanvas() override;

private:
  class TRecorder;
  TMetafile* FMetafile;
  std::unique_ptr<TRecorder> FRecorder;
};
