#pragma once
// The options an engine is created with. A plain record; the JSON reader is the speech
// library's.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zuvo::stt_core::engine {

struct UnloadPolicy {
  enum class Kind : std::uint32_t { Never, Immediate, AfterMinutes };
  Kind kind = Kind::Never;
  std::uint32_t minutes = 0;  // 2..60 with AfterMinutes, else 0
  friend bool operator==(const UnloadPolicy&, const UnloadPolicy&) = default;
};

enum class Accel : std::uint8_t {
  Auto = 0,
  Cpu = 1,
  Cuda = 2,
  Metal = 3,
  Vulkan = 4,
  DirectMl = 5,
  Qnn = 6,
  CoreMl = 7,
};

struct EngineOptions {
  std::string engine_id;
  std::filesystem::path model_dir;  // the models folder: one folder per installed model
  std::string app_name = "zuvo";
  std::vector<std::string> accepted_licenses;
  UnloadPolicy unload_policy;
  std::uint64_t threads = 0;  // 0: the engine chooses
  Accel accel = Accel::Auto;
};

}  // namespace zuvo::stt_core::engine
