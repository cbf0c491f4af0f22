#pragma once
// The failure of a settings file step: a kind from a fixed list with a fixed short description
// (what users see, after "Couldn't save settings: ") and an optional message for logs and tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zuvo::desktop::settings::store {

enum class IoErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  HostUnreachable,
  NetworkUnreachable,
  ConnectionAborted,
  NotConnected,
  AddrInUse,
  AddrNotAvailable,
  NetworkDown,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  NotADirectory,
  IsADirectory,
  DirectoryNotEmpty,
  ReadOnlyFilesystem,
  FilesystemLoop,
  StaleNetworkFileHandle,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  StorageFull,
  NotSeekable,
  QuotaExceeded,
  FileTooLarge,
  ResourceBusy,
  ExecutableFileBusy,
  Deadlock,
  CrossesDevices,
  TooManyLinks,
  InvalidFilename,
  ArgumentListTooLong,
  Interrupted,
  Unsupported,
  UnexpectedEof,
  OutOfMemory,
  InProgress,
  TooManyOpenFiles,
  InputOutput,
  Other,
  Uncategorized,
};

inline constexpr std::size_t kIoErrorKindCount = 44;

// The kind's fixed short description, e.g. "permission denied".
std::string_view io_error_kind_description(IoErrorKind kind);

// The kind of a system error; errors without a kind of their own are Uncategorized.
IoErrorKind io_error_kind_of(std::error_code error);

struct IoError {
  IoErrorKind kind = IoErrorKind::Other;
  std::optional<std::string> message;

  std::string_view description() const { return io_error_kind_description(kind); }
  static IoError from(std::error_code error) { return IoError{io_error_kind_of(error), error.message()}; }
  friend bool operator==(const IoError&, const IoError&) = default;
};

}  // namespace zuvo::desktop::settings::store
