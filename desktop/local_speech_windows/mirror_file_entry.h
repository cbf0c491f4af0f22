#pragma once
// One downloadable file of a speech model, as the mirror manifest lists it. Pure, thread-safe.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace zuvo::desktop::local_speech_windows {

struct ModelFileEntry {
  std::string url;
  std::string file_name;  // the url's last path segment, without query or fragment
  std::string dest;       // where the file goes, relative to the model folder
  std::optional<std::string> sha256;
  bool extract = false;

  friend bool operator==(const ModelFileEntry&, const ModelFileEntry&) = default;
};

// Answers nothing unless `value` is an object whose `url` and `dest` are texts; `sha256` is kept
// when it is a text and `extract` when it is a boolean.
std::optional<ModelFileEntry> read_mirror_file_entry(const nlohmann::json& value);

}  // namespace zuvo::desktop::local_speech_windows
