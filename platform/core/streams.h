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
class TFileStream : public TStream {
public:
  TFileStream(const std::string& FileName, Word Mode);
  ~TFileStream() override;

  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void SetSize(Int64 NewSize) override;

  const std::string& FileName() const { return FFileName; }

private:
  std::string FFileName;
  int FHandle = -1;
};
