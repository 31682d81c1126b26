#pragma once

// The exception hierarchy of the platform. Every failure the kit defines is one of these; callers
// catch by the kind the behaviour names (a list error, a stream read error, a silent abort).

#include <stdexcept>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// Index, capacity and count errors of pointer and record lists.
class EListError : public Exception { using Exception::Exception; };

class EStreamError : public Exception { using Exception::Exception; };
// Raised when a stream holds fewer bytes than a read asks for.
class EReadError : public EStreamError {
public:
  EReadError();
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
  EWriteError();
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };

// The silent exception: it ends an operation without a message to the user.
class EAbort : public Exception {
public:
  EAbort();
  using Exception::Exception;
};

class EConvertError : public Exception { using Exception::Exception; };

// Calling an operation that a class declares but only its descendants supply.
class EAbstractError : public Exception {
public:
  EAbstractError();
  using Exception::Exception;
};

class EMathError : public Exception { using Exception::Exception; };
class EZeroDivide : public EMathError { using EMathError::EMathError; };
class EOverflow : public EMathError { using EMathError::EMathError; };

// Text-file errors carry the run-time library's error code.
class EInOutError : public Exception {
public:
  EInOutError(int errorCode, std::string message)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;
};

// Raises the silent exception.
[[noreturn]] void Abort();

// The platform's messages: English, except the list errors and the integer conversion error,
// whose German wording programs and their users rely on.
namespace PlatformText {
inline constexpr const char* ListIndexError = "Der Index der Liste überschreitet das Maximum (%d)";
inline constexpr const char* ListCapacityError = "Die Kapazität der Liste ist erschöpft (%d)";
inline constexpr const char* ListCountError = "Zu viele Einträge in der Liste (%d)";
inline constexpr const char* ReadError = "Stream read error";
inline constexpr const char* WriteError = "Stream write error";
inline constexpr const char* FOpenError = "Cannot open file %s";
inline constexpr const char* FCreateError = "Cannot create file %s";
inline constexpr const char* InvalidInteger = "'%s' ist kein gültiger Integerwert";
inline constexpr const char* OperationAborted = "Operation aborted";
inline constexpr const char* AbstractError = "Abstract error";
inline constexpr const char* FileNotFound = "File not found";
inline constexpr const char* InvalidNumericInput = "Invalid numeric input";
inline constexpr const char* FileNotOpen = "File not open";
inline constexpr const char* ReadBeyondEnd = "Read beyond end of file";
}  // namespace PlatformText
