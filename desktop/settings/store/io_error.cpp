#include "desktop/settings/store/io_error.h"

#include <array>

namespace zuvo::desktop::settings::store {
namespace {

constexpr std::array<std::string_view, kIoErrorKindCount> kDescriptions = {
    "entity not found",
    "permission denied",
    "connection refused",
    "connection reset",
    "host unreachable",
    "network unreachable",
    "connection aborted",
    "not connected",
    "address in use",
    "address not available",
    "network down",
    "broken pipe",
    "entity already exists",
    "operation would block",
    "not a directory",
    "is a directory",
    "directory not empty",
    "read-only filesystem or storage medium",
    "filesystem loop or indirection limit (e.g. symlink loop)",
    "stale network file handle",
    "invalid input parameter",
    "invalid data",
    "timed out",
    "write zero",
    "no storage space",
    "seek on unseekable file",
    "quota exceeded",
    "file too large",
    "resource busy",
    "executable file busy",
    "deadlock",
    "cross-device link or rename",
    "too many links",
    "invalid filename",
    "argument list too long",
    "operation interrupted",
    "unsupported",
    "unexpected end of file",
    "out of memory",
    "in progress",
    "too many open files",
    "input/output error",
    "other error",
    "uncategorized error",
};

}  // namespace

std::string_view io_error_kind_description(IoErrorKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kDescriptions.size() ? kDescriptions[index] : kDescriptions.back();
}

IoErrorKind io_error_kind_of(std::error_code error) {
  using E = std::errc;
  struct Row {
    E errc;
    IoErrorKind kind;
  };
  static constexpr Row kRows[] = {
      {E::no_such_file_or_directory, IoErrorKind::NotFound},
      {E::permission_denied, IoErrorKind::PermissionDenied},
      {E::operation_not_permitted, IoErrorKind::PermissionDenied},
      {E::connection_refused, IoErrorKind::ConnectionRefused},
      {E::connection_reset, IoErrorKind::ConnectionReset},
      {E::host_unreachable, IoErrorKind::HostUnreachable},
      {E::network_unreachable, IoErrorKind::NetworkUnreachable},
      {E::connection_aborted, IoErrorKind::ConnectionAborted},
      {E::not_connected, IoErrorKind::NotConnected},
      {E::address_in_use, IoErrorKind::AddrInUse},
      {E::address_not_available, IoErrorKind::AddrNotAvailable},
      {E::network_down, IoErrorKind::NetworkDown},
      {E::broken_pipe, IoErrorKind::BrokenPipe},
      {E::file_exists, IoErrorKind::AlreadyExists},
      {E::operation_would_block, IoErrorKind::WouldBlock},
      {E::resource_unavailable_try_again, IoErrorKind::WouldBlock},
      {E::not_a_directory, IoErrorKind::NotADirectory},
      {E::is_a_directory, IoErrorKind::IsADirectory},
      {E::directory_not_empty, IoErrorKind::DirectoryNotEmpty},
      {E::read_only_file_system, IoErrorKind::ReadOnlyFilesystem},
      {E::too_many_symbolic_link_levels, IoErrorKind::FilesystemLoop},
      {E::invalid_argument, IoErrorKind::InvalidInput},
      {E::timed_out, IoErrorKind::TimedOut},
      {E::no_space_on_device, IoErrorKind::StorageFull},
      {E::invalid_seek, IoErrorKind::NotSeekable},
      {E::file_too_large, IoErrorKind::FileTooLarge},
      {E::device_or_resource_busy, IoErrorKind::ResourceBusy},
      {E::text_file_busy, IoErrorKind::ExecutableFileBusy},
      {E::resource_deadlock_would_occur, IoErrorKind::Deadlock},
      {E::cross_device_link, IoErrorKind::CrossesDevices},
      {E::too_many_links, IoErrorKind::TooManyLinks},
      {E::filename_too_long, IoErrorKind::InvalidFilename},
      {E::argument_list_too_long, IoErrorKind::ArgumentListTooLong},
      {E::interrupted, IoErrorKind::Interrupted},
      {E::not_supported, IoErrorKind::Unsupported},
      {E::function_not_supported, IoErrorKind::Unsupported},
      {E::not_enough_memory, IoErrorKind::OutOfMemory},
      {E::operation_in_progress, IoErrorKind::InProgress},
      {E::too_many_files_open, IoErrorKind::TooManyOpenFiles},
      {E::too_many_files_open_in_system, IoErrorKind::TooManyOpenFiles},
      {E::io_error, IoErrorKind::InputOutput},
  };
  if (!error) return IoErrorKind::Other;
  for (const Row& row : kRows) {
    if (error == row.errc) return row.kind;
  }
  return IoErrorKind::Uncategorized;
}

}  // namespace zuvo::desktop::settings::store
