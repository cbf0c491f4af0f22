#include "hub/platform/sync_view/sync_controls.h"

namespace zuvo::hub::platform {

std::string_view sync_step_kind(const SyncStep& s) {
  static constexpr std::array<std::string_view, 5> kKinds = {"line", "code", "buttons", "request", "reset"};
  return kKinds[s.step.index()];
}

}  // namespace zuvo::hub::platform

namespace zuvo::base::codec {

void Codec<hub::platform::SyncStep>::write(JsonWriter& w, const hub::platform::SyncStep& v) {
  w.begin_object();
  w.key("kind");
  w.string(hub::platform::sync_step_kind(v));
  std::visit([&]<class B>(const B& body) { RecordReader<B>::write_members(w, body); }, v.step);
  w.end_object();
}

}  // namespace zuvo::base::codec
