#pragma once

// Text files in the manner of the run-time library: lines end with CR LF when written and with
// LF or CR LF when read; errors raise EInOutError with the library's code and message.

#include <cstdio>
#include <string>

#include "platform/core/types.h"

class TTextFile {
public:
  TTextFile() = default;
  ~TTextFile();
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  void AssignFile(const std::string& FileName) { FFileName = FileName; }
  // Opens the assigned file for reading from its start (again, when already open).
  void Reset();
  // Creates or truncates the assigned file for writing.
  void Rewrite();
  void CloseFile();
  bool IsOpen() const { return FFile != nullptr; }

  // True when no character is left.
  bool Eof();
  // The rest of the current line; the position moves to the start of the next line.
  std::string ReadLn();
  // Up to Count characters of the current line; stops before the line end.
  std::string Read(Integer Count);
  // Skips blanks, tabs and line ends, then reads a decimal integer up to the next blank or line
  // end. Text that is no integer raises EInOutError 106; at the end of the file the result is 0.
  Integer ReadInteger();

  void Write(const std::string& Text);
  void WriteLn(const std::string& Text = {});

private:
  int Peek();
  int Get();
  void CheckOpen(bool ForWriting) const;

  std::string FFileName;
  std::FILE* FFile = nullptr;
  bool FWriting = false;
};
