#pragma once

// Byte streams. Multi-byte values are little-endian in every stream, whatever the host. A read
// that cannot be satisfied in full raises EReadError; a short write raises EWriteError.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/types.h"

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream : public TObject {
public:
  // Reads up to Count bytes; the number actually read.
  virtual Integer Read(void* Buffer, Integer Count) = 0;
  // Writes up to Count bytes; the number actually written.
  virtual Integer Write(const void* Buffer, Integer Count) = 0;
  // Moves the position and returns the new one.
  virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;

  Int64 Position();
  void SetPosition(Int64 Pos);
  virtual Int64 Size();
  virtual void SetSize(Int64 NewSize);
  // The bytes between the position and the end; what a length read from the stream may claim.
  Int64 Remaining();

  void ReadBuffer(void* Buffer, Int64 Count);
  void WriteBuffer(const void* Buffer, Int64 Count);
  // Copies Count bytes from Source at its position; Count 0 copies the whole of Source.
  Int64 CopyFrom(TStream& Source, Int64 Count);

  Byte ReadByte();
  ShortInt ReadShortInt();
  Word ReadWord();
  SmallInt ReadSmallInt();
  Integer ReadInteger();
  LongWord ReadLongWord();
  Int64 ReadInt64();
  double ReadDouble();
  float ReadSingle();

  void WriteByte(Byte Value);
  void WriteShortInt(ShortInt Value);
  void WriteWord(Word Value);
  void WriteSmallInt(SmallInt Value);
  void WriteInteger(Integer Value);
  void WriteLongWord(LongWord Value);
  void WriteInt64(Int64 Value);
  void WriteDouble(double Value);
  void WriteSingle(float Value);
};

// A stream in memory that grows as it is written.
class TMemoryStream : public TStream {
public:
  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return static_cast<Int64>(FData.size()); }
  void SetSize(Int64 NewSize) override;

  void Clear();
  const Byte* Memory() const { return FData.data(); }
  Byte* Memory() { return FData.data(); }
  const std::vector<Byte>& Bytes() const { return FData; }

  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);

private:
  std::vector<Byte> FData;
  Int64 FPosition = 0;
};

// File modes: one of the create/open modes, optionally combined with a share mode (accepted for
// compatibility; files are not locked).
inline constexpr Word fmCreate = 0xFF00;
inline constexpr Word fmOpenRead = 0x0000;
inline constexpr Word fmOpenWrite = 0x0001;
inline constexpr Word fmOpenReadWrite = 0x0002;
inline constexpr Word fmShareCompat = 0x0000;
inline constexpr Word fmShareExclusive = 0x0010;
inline constexpr Word fmShareDenyWrite = 0x0020;
inline constexpr Word fmShareDenyRead = 0x0030;
inline constexpr Word fmShareDenyNone = 0x0040;

// A stream on a file. fmCreate creates or truncates the file and raises EFCreateError when it
// cannot; the open modes raise EFOpenError.
//
// Reads and writes go through one buffer, so a record of many small fields costs no system
// call per field; position and size are kept by the stream, so seeking and Remaining cost none
// at all. Written bytes reach the file when the buffer is full, before a read, on Flush and at
// the latest when the stream is destroyed (where a failure can no longer be reported: callers
// that must know call Flush).
class TFileStream : public TStream {
public:
  static constexpr Integer BufferSize = 64 * 1024;

  TFileStream(const std::string& FileName, Word Mode);
  ~TFileStream() override;

  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return FSize; }
  void SetSize(Int64 NewSize) override;
  // Writes the buffered bytes; EWriteError when the file takes fewer.
  void Flush();

  const std::string& FileName() const { return FFileName; }

private:
  // Bytes of the file from FBufferStart on: read ahead, or (FDirty) written and not yet stored.
  bool Buffered(Int64 Position) const;
  void DropReadAhead();
  Integer ReadAt(Int64 Position, Byte* Buffer, Integer Count);
  Integer WriteAt(Int64 Position, const Byte* Buffer, Integer Count);

  std::string FFileName;
  int FHandle = -1;
  std::vector<Byte> FBuffer;
  Int64 FBufferStart = 0;
  Integer FBufferLength = 0;
  bool FDirty = false;
  Int64 FPosition = 0;
  Int64 FSize = 0;
};
