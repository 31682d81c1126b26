/*
 * Line-oriented text files over stdio: Reset opens for reading and Rewrite truncates for writing,
 * each closing any file that was open before, and every read or write first checks that the file
 * is open in its own direction. Reads peek with getc and ungetc, so a blank or line end can end a
 * token without being consumed.
 */
#include "platform/core/text_file.h"

#include <cerrno>

#include "platform/core/exceptions.h"
#include "platform/core/system.h"

namespace {
constexpr int ErrFileNotFound = 2;
constexpr int ErrFileNotOpen = 103;
constexpr int ErrInvalidNumber = 106;

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(int c) { return c == '\n' || c == '\r'; }
}  // namespace

TTextFile::~TTextFile() {
  if (FFile != nullptr) std::fclose(FFile);
}

void TTextFile::Reset() {
  CloseFile();
  FFile = std::fopen(FFileName.c_str(), "rb");
  if (FFile == nullptr) throw EInOutError(ErrFileNotFound, PlatformText::FileNotFound);
  FWriting = false;
}

void TTextFile::Rewrite() {
  CloseFile();
  FFile = std::fopen(FFileName.c_str(), "wb");
  if (FFile == nullptr)
    throw EInOutError(errno, Format(PlatformText::FCreateError, {FFileName}));
  FWriting = true;
}

void TTextFile::CloseFile() {
  if (FFile == nullptr) return;
  std::fclose(FFile);
  FFile = nullptr;
}

void TTextFile::CheckOpen(bool ForWriting) const {
  if (FFile == nullptr || FWriting != ForWriting)
    throw EInOutError(ErrFileNotOpen, PlatformText::FileNotOpen);
}

int TTextFile::Peek() {
  const int c = std::getc(FFile);
  if (c != EOF) std::ungetc(c, FFile);
  return c;
}

int TTextFile::Get() { return std::getc(FFile); }

bool TTextFile::Eof() {
  CheckOpen(false);
  return Peek() == EOF;
}

std::string TTextFile::ReadLn() {
  CheckOpen(false);
  std::string line;
  for (int c = Get(); c != EOF; c = Get()) {
    if (c == '\n') break;
    // LF, CR and CRLF each end a line; the ending is consumed, not returned.
    if (c == '\r') {
      if (Peek() == '\n') Get();
      break;
    }
    line += static_cast<char>(c);
  }
  return line;
}

std::string TTextFile::Read(Integer Count) {
  CheckOpen(false);
  std::string text;
  while (static_cast<Integer>(text.size()) < Count) {
    const int c = Peek();
    // Stops before a line end, leaving it for ReadLn.
    if (c == EOF || IsLineEnd(c)) break;
    text += static_cast<char>(Get());
  }
  return text;
}

Integer TTextFile::ReadInteger() {
  CheckOpen(false);
  while (IsBlank(Peek()) || IsLineEnd(Peek())) Get();
  std::string word;
  for (int c = Peek(); c != EOF && !IsBlank(c) && !IsLineEnd(c); c = Peek())
    word += static_cast<char>(Get());
  // Leading blanks and line ends were skipped; at end of file the word is empty and the result is
  // 0.
  if (word.empty()) return 0;
  Integer value = 0;
  // TryStrToInt accepts "$" and "0x" hexadecimal here too.
  if (!TryStrToInt(word, value)) throw EInOutError(ErrInvalidNumber, PlatformText::InvalidNumericInput);
  return value;
}

void TTextFile::Write(const std::string& Text) {
  CheckOpen(true);
  if (std::fwrite(Text.data(), 1, Text.size(), FFile) != Text.size()) throw EWriteError();
}

// CRLF is written on every platform.
void TTextFile::WriteLn(const std::string& Text) { Write(Text + "\r\n"); }
