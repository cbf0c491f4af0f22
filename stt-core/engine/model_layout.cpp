#include "stt-core/engine/model_layout.h"

#include <algorithm>
#include <system_error>

#include "stt-core/engine/pocketsphinx_recognizer.h"
#include "stt-core/engine/scripted_recognizer.h"
#include "stt-core/manager/staged_install.h"

namespace zuvo::stt_core::engine {

bool is_plain_model_id(std::string_view model_id) {
  if (model_id.empty() || model_id.front() == '.') return false;
  return std::none_of(model_id.begin(), model_id.end(), [](char c) {
    return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
  });
}

std::expected<std::unique_ptr<Recognizer>, SttError> open_installed_model(
    const std::filesystem::path& models_folder, std::string_view model_id) {
  const auto missing = [&] {
    return std::unexpected(SttError{SttError::ModelMissing{std::string(model_id)}});
  };
  // The id names a folder: it must not reach outside the models folder.
  if (!is_plain_model_id(model_id)) return missing();
  if (!manager::is_marker_present(models_folder, model_id)) return missing();
  const auto folder = models_folder / std::filesystem::path(model_id);
  std::error_code ec;
  if (const auto script = folder / kScriptFileName; std::filesystem::is_regular_file(script, ec)) {
    return open_scripted_recognizer(script);
  }
  if (const auto files = find_pocketsphinx_files(folder)) return open_pocketsphinx_recognizer(*files);
  return missing();
}

}  // namespace zuvo::stt_core::engine
