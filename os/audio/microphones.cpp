#include "os/audio/microphones.h"

#include <chrono>
#include <cstdlib>

#include "base/utf.h"
#include "os/audio/scripted_microphones.h"

namespace zuvo::os {

PlatformText platform_text(std::string_view utf8) {
  std::u16string out = base::utf8_to_utf16_lossy(utf8);
  out.push_back(u'\0');
  return out;
}

void AudioEvents::set(std::size_t index) {
  {
    std::lock_guard lock(mu_);
    if (index >= signalled_.size()) return;
    signalled_[index] = true;
  }
  cv_.notify_all();
}

std::size_t AudioEvents::wait_any() {
  std::unique_lock lock(mu_);
  for (;;) {
    for (std::size_t i = 0; i < signalled_.size(); ++i) {
      if (signalled_[i]) {
        signalled_[i] = false;
        return i;
      }
    }
    cv_.wait(lock);
  }
}

std::uint64_t audio_counter_now() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint64_t>(ns.count() / 100);
}

std::shared_ptr<Microphones> make_microphones() {
  const char* env = std::getenv("ZUVO_AUDIO_SOURCE");
  const std::string source = env ? env : "";
  constexpr std::string_view kScriptedPrefix = "scripted:";
  auto silent = [] {
    auto mics = std::make_shared<ScriptedMicrophones>();
    mics->add(silent_scripted_microphone("scripted-silence", "Scripted microphone", 60'000));
    mics->set_default("scripted-silence");
    return mics;
  };
  if (source.starts_with(kScriptedPrefix)) {
    auto mics = std::make_shared<ScriptedMicrophones>();
    auto mic = scripted_microphone_from_wav(source.substr(kScriptedPrefix.size()), "scripted-wav",
                                            "Scripted microphone");
    if (!mic) return silent();
    mics->add(std::move(*mic));
    mics->set_default("scripted-wav");
    return mics;
  }
  if (source == "scripted") return silent();
  if (auto pulse = make_pulse_microphones()) return *pulse;
  return silent();
}

}  // namespace zuvo::os
