#include "hub/dictation/local_speech/stt_envelope.h"

#include <fmt/format.h>

namespace zuvo::hub::dictation::local_speech {
namespace {

using Json = nlohmann::json;

SttEnvelope unreadable(std::string_view why) {
  return std::unexpected(SttError{std::string(kEngineFailure), fmt::format("unreadable answer: {}", why)});
}

}  // namespace

SttEnvelope stt_envelope_parse(std::string_view text) {
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return unreadable("not JSON");
  if (!value.is_object()) return unreadable("not an object");
  const auto ok = value.find("ok");
  if (ok == value.end() || !ok->is_boolean()) return unreadable("no boolean \"ok\"");
  if (ok->get<bool>()) {
    const auto result = value.find("result");
    return result == value.end() ? Json(nullptr) : *result;
  }
  const auto error = value.find("error");
  if (error == value.end() || !error->is_object()) return unreadable("no \"error\" object");
  const auto kind = error->find("kind");
  const auto message = error->find("message");
  if (kind == error->end() || !kind->is_string() || message == error->end() || !message->is_string()) {
    return unreadable("no \"kind\" and \"message\" texts");
  }
  return std::unexpected(SttError{kind->get<std::string>(), message->get<std::string>()});
}

SttEnvelope stt_result_from_cstring(void (*string_free)(char*), char* text) {
  if (text == nullptr) {
    return std::unexpected(SttError{std::string(kEngineFailure), "the engine returned nothing"});
  }
  const std::string copy(text);
  string_free(text);
  return stt_envelope_parse(copy);
}

std::string stt_envelope_text(const SttEnvelope& envelope) {
  Json value = envelope ? Json{{"ok", true}, {"result", *envelope}}
                        : Json{{"ok", false}, {"error", {{"kind", envelope.error().kind}, {"message", envelope.error().message}}}};
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zuvo::hub::dictation::local_speech
