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

Int64 TStream::Size() {
  const Int64 pos = Seek(0, soCurrent);
  const Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(Int64) {}

Int64 TStream::Remaining() { return std::max<Int64>(0, Size() - Position()); }

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  auto* bytes = static_cast<Byte*>(Buffer);
  while (Count > 0) {
    const auto chunk = static_cast<Integer>(std::min<Int64>(Count, MaxInt));
    const Integer got = Read(bytes, chunk);
    if (got != chunk) throw EReadError();
    bytes += got;
    Count -= got;
  }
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

void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  const Int64 size = Stream.Size();
  std::vector<Byte> data(static_cast<std::size_t>(size));
  Stream.ReadBuffer(data.data(), size);
  FData = std::move(data);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream) { Stream.WriteBuffer(FData.data(), Size()); }

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
  TFileStream file(FileName, fmCreate);
  SaveToStream(file);
}

// --- TFileStream ---------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& FileName, Word Mode) : FFileName(FileName) {
  if (Mode == fmCreate || (Mode & 0xFF00) == fmCreate) {
    FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0) throw EFCreateError(Format(PlatformText::FCreateError, {FileName}));
    return;
  }
  int flags = O_RDONLY;
  if ((Mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((Mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  FHandle = ::open(FileName.c_str(), flags | O_CLOEXEC);
  struct stat info {};
  if (FHandle >= 0 && (::fstat(FHandle, &info) != 0 || S_ISDIR(info.st_mode))) {
    ::close(FHandle);
    FHandle = -1;
  }
  if (FHandle < 0) throw EFOpenError(Format(PlatformText::FOpenError, {FileName}));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

Integer TFileStream::Read(void* Buffer, Integer Count) {
  Integer total = 0;
  auto* bytes = static_cast<Byte*>(Buffer);
  while (total < Count) {
    const ssize_t got = ::read(FHandle, bytes + total, Count - total);
    if (got <= 0) break;
    total += static_cast<Integer>(got);
  }
  return total;
}

Integer TFileStream::Write(const void* Buffer, Integer Count) {
  Integer total = 0;
  const auto* bytes = static_cast<const Byte*>(Buffer);
  while (total < Count) {
    const ssize_t put = ::write(FHandle, bytes + total, Count - total);
    if (put <= 0) break;
    total += static_cast<Integer>(put);
  }
  return total;
}

Int64 TFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  const int whence = Origin == soBeginning ? SEEK_SET : (Origin == soCurrent ? SEEK_CUR : SEEK_END);
  const off_t pos = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
  return pos < 0 ? ::lseek(FHandle, 0, SEEK_CUR) : pos;
}

void TFileStream::SetSize(Int64 NewSize) {
  const Int64 pos = Position();
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) throw EWriteError();
  if (pos > NewSize) Seek(NewSize, soBeginning);
}
