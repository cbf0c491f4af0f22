#include "stt-core/engine/test_models.h"

#include <cstdlib>
#include <fstream>

#include "stt-core/manager/manifest.h"
#include "stt-core/manager/staged_install.h"
#include "testing/audio_samples.h"

namespace zuvo::stt_core::engine::testing {
namespace fs = std::filesystem;

namespace {

base::Status write_text(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) return base::fail("io_error", "cannot write " + path.string());
  return base::ok();
}

}  // namespace

base::Status write_marker(const fs::path& models, std::string_view id) {
  manager::InstallMarker marker;
  marker.model_id = std::string(id);
  marker.platform = "linux";
  marker.installed_at_unix = 1;
  return write_text(models / id / manager::kInstallMarkerName,
                    manager::write_install_marker_text(marker));
}

base::Status install_scripted_model(const fs::path& models, std::string_view id,
                                    std::string_view script_json) {
  std::error_code ec;
  fs::create_directories(models / id, ec);
  if (ec) return base::fail("io_error", ec.message());
  if (auto written = write_text(models / id / "script.json", script_json); !written) return written;
  return write_marker(models, id);
}

std::optional<fs::path> debian_pocketsphinx_model() {
  const fs::path root = "/usr/share/pocketsphinx/model/en-us";
  std::error_code ec;
  if (!fs::is_regular_file(root / "en-us" / "mdef", ec) ||
      !fs::is_regular_file(root / "en-us.lm.bin", ec) ||
      !fs::is_regular_file(root / "cmudict-en-us.dict", ec)) {
    return std::nullopt;
  }
  return root;
}

base::Status install_pocketsphinx_model(const fs::path& models, std::string_view id) {
  const auto source = debian_pocketsphinx_model();
  if (!source) return base::fail("not_found", "pocketsphinx-en-us is not installed");
  const auto folder = models / id;
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::copy(*source / "en-us", folder / "en-us", fs::copy_options::recursive, ec);
  if (!ec) fs::copy_file(*source / "en-us.lm.bin", folder / "en-us.lm.bin", ec);
  if (!ec) fs::copy_file(*source / "cmudict-en-us.dict", folder / "en-us.dict", ec);
  if (ec) return base::fail("io_error", ec.message());
  return write_marker(models, id);
}

bool espeak_available() { return std::system("espeak-ng --version >/dev/null 2>&1") == 0; }

base::Result<std::vector<std::int16_t>> speak(std::string_view sentence, int* rate,
                                              const fs::path& scratch) {
  const auto wav = scratch / "spoken.wav";
  // The sentence comes from the test itself; only the scratch path is quoted.
  const std::string command = "espeak-ng -v en-us -s 110 -g 4 -w '" + wav.string() + "' \"" +
                              std::string(sentence) + "\" >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return base::fail("spawn_failed", "espeak-ng failed");
  auto audio = zuvo::testing::read_wav_file(wav);
  if (!audio) return std::unexpected(audio.error());
  if (audio->channels != 1) return base::fail("invalid_wav", "espeak-ng wrote more than one channel");
  *rate = audio->sample_rate;
  return std::move(audio->samples);
}

}  // namespace zuvo::stt_core::engine::testing
