#pragma once
// The mirror manifest and install marker records, their readers (object or
// array form, unknown keys ignored) and the marker's exact pretty writer.
// Pure and thread-safe. Reader failures are the texts callers prefix
// ("bad manifest: ", "manifest parse error: ").

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zuvo::stt_core::manager {

struct ManifestFile {
  std::string url;
  std::optional<std::string> sha256;
  std::optional<std::string> dest;
  bool extract = false;
};

struct ManifestEntry {
  std::string model_id;
  std::string platform;
  std::optional<std::string> engine_id;
  std::vector<ManifestFile> files;
  std::optional<std::string> notes;
};

struct AuxEntry {
  std::string url;
  std::optional<std::string> sha256;
  bool extract = false;
  std::optional<std::string> notes;
};

struct MirrorManifest {
  std::vector<ManifestEntry> entries;
  std::map<std::string, AuxEntry> auxiliary;  // "$" comments dropped
};

struct InstalledFile {
  std::string name;
  std::string sha256;
  bool operator==(const InstalledFile&) const = default;
};

struct InstallMarker {
  std::string model_id;
  std::string platform;
  std::vector<InstalledFile> files;
  std::uint64_t installed_at_unix = 0;
  bool operator==(const InstallMarker&) const = default;
};

template <class T>
using ReadResult = std::expected<T, std::string>;

// From a request member already parsed (no positions in the texts).
ReadResult<MirrorManifest> read_mirror_manifest(const nlohmann::json& value);
// From a document's bytes (the built-in manifest); texts end with " at line L column C"
// for syntax faults.
ReadResult<MirrorManifest> read_mirror_manifest_text(std::string_view text);
ReadResult<InstallMarker> read_install_marker_text(std::string_view text);

// The marker file's bytes: two-space pretty JSON, no final line break.
std::string write_install_marker_text(const InstallMarker& marker);

}  // namespace zuvo::stt_core::manager
