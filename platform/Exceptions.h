#pragma once
// The platform's exception hierarchy: one base that carries the exact message,
// and the kinds that callers tell apart.
#include <stdexcept>
#include <string>

namespace talvo {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A picture whose data cannot be understood (bad BMP, bad PNG, ...).
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// Streams: a short read or write, a file that cannot be opened or created.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// An object that cannot be assigned to, or converted into, another kind.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

namespace messages {
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";
}  // namespace messages

}  // namespace talvo
