/*
 * Byte streams. TStream turns typed values into little-endian bytes and routes them through
 * ReadBuffer and WriteBuffer, which raise when Read or Write moves fewer bytes than asked.
 * TMemoryStream holds a vector and a position that may lie past its end. TFileStream keeps
 * position and size itself, uses pread and pwrite at explicit offsets, and shares one buffer
 * between read-ahead and pending writes, with FDirty telling which one it holds. Flush runs before
 * reads, resizes and closing, so the file matches what the stream reports.
 */
#include "platform/core/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/core/system.h"

namespace {

// Assembles the bytes lowest first, narrows the result to T's width and copies the bits into T, so
// float and double keep their bit pattern; bytes 34 12 read as Word give 0x1234.
template <typename T>
T ReadLittleEndian(TStream& stream) {
  unsigned char bytes[sizeof(T)];
  stream.ReadBuffer(bytes, sizeof(T));
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits |= std::uint64_t{bytes[i]} << (8 * i);
  T value;
  if constexpr (sizeof(T) == 8) {
    std::memcpy(&value, &bits, 8);
  } else {
    auto narrow = static_cast<std::conditional_t<sizeof(T) == 4, std::uint32_t,
                              std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>(bits);
    std::memcpy(&value, &narrow, sizeof(T));
  }
  return value;
}

template <typename T>
void WriteLittleEndian(TStream& stream, T value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(T));
  unsigned char bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  stream.WriteBuffer(bytes, sizeof(T));
}

}  // namespace

// --- TStream -------------------------------------------------------------------------------

Int64 TStream::Position() { return Seek(0, soCurrent); }
void TStream::SetPosition(Int64 Pos) { Seek(Pos, soBeginning); }

// Uses only Seek, so it works for any subclass: it seeks to the end to learn the size, then back
// to where it was.
Int64 TStream::Size() {
  const Int64 pos = Seek(0, soCurrent);
  const Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(Int64) {}

Int64 TStream::Remaining() { return std::max<Int64>(0, Size() - Position()); }

// Read takes an Integer count, so requests go in chunks of at most MaxInt; any chunk that comes
// back short raises, so the buffer is either filled in full or the call fails.
void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  auto* bytes = static_cast<Byte*>(Buffer);
  while (Count > 0) {
    const auto chunk = static_cast<Integer>(std::min<Int64>(Count, MaxInt));
    const Integer got = Read(bytes, chunk);
    if (got != chunk) throw EReadError();
    bytes += got;
    Count -= got;
  }
  // Only a Count that was negative from the start gets here below zero.
  if (Count < 0) throw EReadError();
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  const auto* bytes = static_cast<const Byte*>(Buffer);
  while (Count > 0) {
    const auto chunk = static_cast<Integer>(std::min<Int64>(Count, MaxInt));
    if (Write(bytes, chunk) != chunk) throw EWriteError();
    bytes += chunk;
    Count -= chunk;
  }
}

// Count 0 rewinds Source and copies all of it. Chunks of at most 64 KiB pass through ReadBuffer
// and WriteBuffer, so a short source or target raises midway, after earlier chunks were already
// written.
Int64 TStream::CopyFrom(TStream& Source, Int64 Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  const Int64 total = Count;
  std::vector<Byte> buffer(static_cast<std::size_t>(std::min<Int64>(Count, 64 * 1024)));
  while (Count > 0) {
    const auto chunk = static_cast<Integer>(std::min<Int64>(Count, buffer.size()));
    Source.ReadBuffer(buffer.data(), chunk);
    WriteBuffer(buffer.data(), chunk);
    Count -= chunk;
  }
  return total;
}

Byte TStream::ReadByte() { return ReadLittleEndian<Byte>(*this); }
ShortInt TStream::ReadShortInt() { return ReadLittleEndian<ShortInt>(*this); }
Word TStream::ReadWord() { return ReadLittleEndian<Word>(*this); }
SmallInt TStream::ReadSmallInt() { return ReadLittleEndian<SmallInt>(*this); }
Integer TStream::ReadInteger() { return ReadLittleEndian<Integer>(*this); }
LongWord TStream::ReadLongWord() { return ReadLittleEndian<LongWord>(*this); }
Int64 TStream::ReadInt64() { return ReadLittleEndian<Int64>(*this); }
double TStream::ReadDouble() { return ReadLittleEndian<double>(*this); }
float TStream::ReadSingle() { return ReadLittleEndian<float>(*this); }

void TStream::WriteByte(Byte Value) { WriteLittleEndian(*this, Value); }
void TStream::WriteShortInt(ShortInt Value) { WriteLittleEndian(*this, Value); }
void TStream::WriteWord(Word Value) { WriteLittleEndian(*this, Value); }
void TStream::WriteSmallInt(SmallInt Value) { WriteLittleEndian(*this, Value); }
void TStream::WriteInteger(Integer Value) { WriteLittleEndian(*this, Value); }
void TStream::WriteLongWord(LongWord Value) { WriteLittleEndian(*this, Value); }
void TStream::WriteInt64(Int64 Value) { WriteLittleEndian(*this, Value); }
void TStream::WriteDouble(double Value) { WriteLittleEndian(*this, Value); }
void TStream::WriteSingle(float Value) { WriteLittleEndian(*this, Value); }

// --- TMemoryStream -------------------------------------------------------------------------

Integer TMemoryStream::Read(void* Buffer, Integer Count) {
  if (Count <= 0 || FPosition >= Size()) return 0;
  const auto n = static_cast<Integer>(std::min<Int64>(Count, Size() - FPosition));
  std::memcpy(Buffer, FData.data() + FPosition, n);
  FPosition += n;
  return n;
}

Integer TMemoryStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  // Writing past the end grows the vector and resize zero-fills any gap: with size 4 and position
  // 10, writing 2 bytes gives size 12 with bytes 4 to 9 zero.
  const Int64 end = FPosition + Count;
  if (end > Size()) FData.resize(static_cast<std::size_t>(end));
  std::memcpy(FData.data() + FPosition, Buffer, Count);
  FPosition = end;
  return Count;
}

Int64 TMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    case soEnd: FPosition = Size() + Offset; break;
  }
  // Only negative positions are clamped; a position past the end stays, so a Write can extend the
  // data there.
  if (FPosition < 0) FPosition = 0;
  return FPosition;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  FData.resize(static_cast<std::size_t>(std::max<Int64>(0, NewSize)));
  if (FPosition > Size()) FPosition = Size();
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

// Reads the whole of Stream from its start into a fresh vector, which replaces the data only after
// the read succeeded.
void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  const Int64 size = Stream.Size();
  std::vector<Byte> data(static_cast<std::size_t>(size));
  Stream.ReadBuffer(data.data(), size);
  FData = std::move(data);
  FPosition = 0;
}

// Writes every byte at the target's position; this stream's own position is ignored.
void TMemoryStream::SaveToStream(TStream& Stream) { Stream.WriteBuffer(FData.data(), Size()); }

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// The file buffers what it is given; flushing here lets a failed write reach the caller.
void TMemoryStream::SaveToFile(const std::string& FileName) {
  TFileStream file(FileName, fmCreate);
  SaveToStream(file);
  file.Flush();
}

// --- TFileStream ---------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& FileName, Word Mode) : FFileName(FileName) {
  // fmCreate fills the high byte, so fmCreate combined with a share mode in the low byte still
  // creates.
  if (Mode == fmCreate || (Mode & 0xFF00) == fmCreate) {
    FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0) throw EFCreateError(Format(PlatformText::FCreateError, {FileName}));
    return;
  }
  int flags = O_RDONLY;
  if ((Mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((Mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  FHandle = ::open(FileName.c_str(), flags | O_CLOEXEC);
  // A directory, or a descriptor that fstat cannot describe, is closed and reported as
  // EFOpenError.
  struct stat info {};
  if (FHandle >= 0 && (::fstat(FHandle, &info) != 0 || S_ISDIR(info.st_mode))) {
    ::close(FHandle);
    FHandle = -1;
  }
  if (FHandle < 0) throw EFOpenError(Format(PlatformText::FOpenError, {FileName}));
  FSize = static_cast<Int64>(info.st_size);
}

// A destructor cannot report a failed write; what could be written stays in the file.
TFileStream::~TFileStream() {
  if (FHandle < 0) return;
  // Flush errors are swallowed so the descriptor is still closed; bytes that could not be stored
  // are lost.
  try {
    Flush();
  } catch (const Exception&) {
  }
  ::close(FHandle);
}

// pread may return less than asked, so it repeats at the advanced offset until it reaches Count,
// end of file (0) or an error, and returns the possibly short total. pread leaves the descriptor's
// offset alone, so FPosition is the only position.
Integer TFileStream::ReadAt(Int64 Position, Byte* Buffer, Integer Count) {
  Integer total = 0;
  while (total < Count) {
    const ssize_t got = ::pread(FHandle, Buffer + total, Count - total, static_cast<off_t>(Position + total));
    if (got <= 0) break;
    total += static_cast<Integer>(got);
  }
  return total;
}

Integer TFileStream::WriteAt(Int64 Position, const Byte* Buffer, Integer Count) {
  Integer total = 0;
  while (total < Count) {
    const ssize_t put = ::pwrite(FHandle, Buffer + total, Count - total, static_cast<off_t>(Position + total));
    if (put <= 0) break;
    total += static_cast<Integer>(put);
  }
  return total;
}

bool TFileStream::Buffered(Int64 Position) const {
  return Position >= FBufferStart && Position < FBufferStart + FBufferLength;
}

// A dirty buffer holds bytes not yet in the file, so only read-ahead is dropped.
void TFileStream::DropReadAhead() {
  if (!FDirty) FBufferLength = 0;
}

// The state is cleared before writing, so a failed write raises once and the destructor does not
// retry those bytes.
void TFileStream::Flush() {
  if (!FDirty) return;
  const Integer length = FBufferLength;
  FDirty = false;
  FBufferLength = 0;
  if (WriteAt(FBufferStart, FBuffer.data(), length) != length) throw EWriteError();
}

Integer TFileStream::Read(void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  // Pending writes go first, so the read sees them and the buffer is free for read-ahead.
  Flush();
  auto* bytes = static_cast<Byte*>(Buffer);
  Integer total = 0;
  while (total < Count && FPosition < FSize) {
    if (!Buffered(FPosition)) {
      // Large reads go straight into the caller's memory.
      if (Count - total >= BufferSize) {
        const Integer got = ReadAt(FPosition, bytes + total, Count - total);
        FPosition += got;
        total += got;
        // A direct read ends the call, even when it comes back short.
        break;
      }
      FBuffer.resize(BufferSize);
      FBufferStart = FPosition;
      FBufferLength = ReadAt(FPosition, FBuffer.data(), BufferSize);
      if (FBufferLength == 0) break;
    }
    // Example: buffer from 0 holding 65536 bytes, position 65530, Count 10: offset is 65530 and n
    // is 6; the next pass refills from 65536 for the other 4.
    const auto offset = static_cast<Integer>(FPosition - FBufferStart);
    const Integer n = std::min(Count - total, FBufferLength - offset);
    std::memcpy(bytes + total, FBuffer.data() + offset, n);
    FPosition += n;
    total += n;
  }
  return total;
}

Integer TFileStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  // Without this, a large write that bypasses the buffer would leave stale read-ahead for a later
  // Read.
  DropReadAhead();
  const auto* bytes = static_cast<const Byte*>(Buffer);
  // Pending bytes must stay one run ending at the position.
  if (FDirty && (FPosition != FBufferStart + FBufferLength || FBufferLength + Count > BufferSize)) Flush();
  Integer written = Count;
  // Pending bytes cannot fit beside a write this large, so the check above has already flushed
  // them and the file receives both in order.
  if (Count >= BufferSize) {
    written = WriteAt(FPosition, bytes, Count);
  } else {
    if (!FDirty) {
      FBuffer.resize(BufferSize);
      FBufferStart = FPosition;
      FBufferLength = 0;
      FDirty = true;
    }
    std::memcpy(FBuffer.data() + FBufferLength, bytes, Count);
    FBufferLength += Count;
  }
  FPosition += written;
  // FSize counts buffered bytes too, so Size and seeks from soEnd include data not yet in the
  // file.
  FSize = std::max(FSize, FPosition);
  return written;
}

// Positions before the start are refused, as the system refuses them.
Int64 TFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  Int64 target = FPosition;
  switch (Origin) {
    case soBeginning: target = Offset; break;
    case soCurrent: target = FPosition + Offset; break;
    case soEnd: target = FSize + Offset; break;
  }
  // A target past the end is accepted.
  if (target >= 0) FPosition = target;
  return FPosition;
}

void TFileStream::SetSize(Int64 NewSize) {
  Flush();
  FBufferLength = 0;
  // Pending and read-ahead bytes are settled first, so none of them outlive the old length.
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) throw EWriteError();
  FSize = NewSize;
  if (FPosition > NewSize) FPosition = NewSize;
}
