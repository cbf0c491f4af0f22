#pragma once
// Downloads one URL into a file, hashing it as it streams, with optional digest
// check and progress reports. Blocks the calling thread; thread-safe.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "stt-core/manager/install_error.h"

namespace zuvo::stt_core::manager {

// (bytes written so far, total announced by Content-Length or 0); called between pieces.
using DownloadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct DownloadOptions {
  // Test-only: one more trusted CA (PEM) beside the system's roots.
  std::string extra_ca_pem{};
};

// The Content-Length value as the progress total: "+"? digits within 64 bits, else 0.
std::uint64_t parse_content_length(std::string_view value);

// Creates (truncates) `target` and fills it with the body. Returns the lower-case
// hex SHA-256 of the body. Fails with Http (no response, status >= 400, more than
// five redirects, body cut short: target deleted), Io (target not writable: partial
// file stays) or HashMismatch (`expected` differs ignoring ASCII case: target deleted).
InstallResult<std::string> download_to_file(std::string_view url,
                                            const std::filesystem::path& target,
                                            std::optional<std::string_view> expected,
                                            const DownloadProgress& progress,
                                            const DownloadOptions& options = {});

}  // namespace zuvo::stt_core::manager
