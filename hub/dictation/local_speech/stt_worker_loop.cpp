#include "hub/dictation/local_speech/stt_worker_loop.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/dictation/local_speech/stt_envelope.h"
#include "hub/dictation/local_speech/worker_engine.h"

namespace zuvo::hub::dictation::local_speech {
namespace {

using Json = nlohmann::json;

static_assert(std::endian::native == std::endian::little, "samples are read in the wire's byte order");

// Longer request lines are not the hub's; the stream is given up.
constexpr std::size_t kMaxRequestLine = 1 << 20;

enum class LineRead { line, end, too_long };

LineRead read_line(std::FILE* in, std::string& line) {
  line.clear();
  for (;;) {
    const int c = std::fgetc(in);
    if (c == EOF) return line.empty() ? LineRead::end : LineRead::line;
    if (c == '\n') return LineRead::line;
    if (line.size() >= kMaxRequestLine) return LineRead::too_long;
    line.push_back(static_cast<char>(c));
  }
}

bool write_reply(std::FILE* out, const SttEnvelope& envelope) {
  std::string line(kSttReplyMarker);
  line += stt_envelope_text(envelope);
  line += '\n';
  return std::fwrite(line.data(), 1, line.size(), out) == line.size() && std::fflush(out) == 0;
}

// The request's "samples": a JSON integer of 0 or more, 0 when missing; none otherwise.
std::optional<std::uint64_t> sample_count(const Json& request) {
  const auto member = request.find("samples");
  if (member == request.end()) return 0;
  if (member->is_number_unsigned()) return member->get<std::uint64_t>();
  if (member->is_number_integer() && member->get<std::int64_t>() >= 0) return member->get<std::uint64_t>();
  return std::nullopt;
}

SttEnvelope request_error(std::string message) {
  return std::unexpected(SttError{"InvalidArgument", std::move(message)});
}

// The engine's options: the library's models folder, the engine and the accelerator.
base::Result<std::string> engine_options(const SttFunctionTable& functions, const SttWorkerConfig& config) {
  const auto dir = stt_result_from_cstring(functions.string_free, functions.model_dir("zuvo"));
  if (!dir) return base::fail("stt_worker", "no models folder: " + dir.error().message);
  if (!dir->is_object() || !dir->contains("dir") || !(*dir)["dir"].is_string()) {
    return base::fail("stt_worker", "no models folder in the library's answer");
  }
  Json options{{"engineId", config.engine_id}, {"modelDir", (*dir)["dir"]}};
  if (!config.accelerator.empty() && config.accelerator != "auto") {
    options["device"] = Json{{"accel", config.accelerator}};
  }
  return options.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

SttWorkerConfig stt_worker_config_from_environment() {
  SttWorkerConfig config;
  if (const char* engine = std::getenv(kWorkerEngineVariable); engine != nullptr && *engine != '\0') {
    config.engine_id = engine;
  }
  if (const char* accel = std::getenv(kWorkerAccelVariable); accel != nullptr && *accel != '\0') {
    config.accelerator = accel;
  }
  config.crash_test = std::getenv(kWorkerCrashVariable) != nullptr && config.accelerator != "cpu";
  return config;
}

base::Status stt_worker_loop(const SttFunctionTable& functions, const SttWorkerConfig& config, std::FILE* in,
                             std::FILE* out) {
  auto options = engine_options(functions, config);
  if (!options) return std::unexpected(options.error());
  ZuvoSttEngine* handle = nullptr;
  if (char* refused = functions.engine_create(options->c_str(), &handle); refused != nullptr || handle == nullptr) {
    const auto answer = stt_result_from_cstring(functions.string_free, refused);
    return base::fail("stt_worker", "engine create failed: " + (answer ? std::string("no engine") : answer.error().message));
  }
  WorkerEngine engine(functions, handle, config.crash_test ? kCrashTestWorkerEngineOps : kNormalWorkerEngineOps);

  std::string line;
  std::vector<std::int16_t> samples;
  for (;;) {
    const LineRead read = read_line(in, line);
    if (read == LineRead::end) return base::ok();
    if (read == LineRead::too_long) {
      write_reply(out, request_error("request line too long"));
      return base::fail("stt_worker", "request line too long");
    }
    const Json request = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    const auto count = request.is_object() ? sample_count(request) : std::nullopt;
    if (!count) {
      write_reply(out, request_error("unreadable request"));
      return base::fail("stt_worker", "unreadable request line");
    }
    samples.clear();
    // Read in steps so that a count larger than what follows costs only what arrived.
    constexpr std::size_t kStep = 1 << 16;
    while (samples.size() < *count) {
      const std::size_t at = samples.size();
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kStep, *count - at));
      samples.resize(at + want);
      const std::size_t got = std::fread(samples.data() + at, sizeof(std::int16_t), want, in);
      if (got != want) return base::fail("stt_worker", "the input ended inside a request's samples");
    }

    const auto op = request.find("op");
    const std::string op_name = op != request.end() && op->is_string() ? op->get<std::string>() : std::string();
    SttEnvelope answer;
    if (op_name == "load") {
      const auto model = request.find("model");
      answer = engine.load(model != request.end() && model->is_string() ? model->get_ref<const std::string&>()
                                                                         : std::string_view());
    } else if (op_name == "unload") {
      answer = engine.unload();
    } else if (op_name == "transcribe") {
      const auto member = request.find("request");
      answer = engine.transcribe(samples.data(), samples.size(), member != request.end() ? *member : Json(nullptr));
    } else if (op_name == "hello") {
      answer = Json(true);
    } else {
      answer = request_error("unknown op: " + op_name);
    }
    if (!write_reply(out, answer)) return base::fail("stt_worker", "the reply could not be written");
  }
}

}  // namespace zuvo::hub::dictation::local_speech
