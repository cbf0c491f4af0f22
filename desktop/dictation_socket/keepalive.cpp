#include "desktop/dictation_socket/keepalive.h"

#include <nlohmann/json.hpp>

#include "desktop/dictation_socket/wire_format.h"

namespace zuvo::desktop::dictation_socket {

void LivenessRecord::reset() {
  std::lock_guard lock(mu_);
  s_ = Snapshot{};
}

void LivenessRecord::request_ping() {
  std::lock_guard lock(mu_);
  s_.ping_requested = true;
}

void LivenessRecord::note_sign_of_life(os::SteadyTime now) {
  std::lock_guard lock(mu_);
  s_.last_sign_of_life = now;
}

LivenessRecord::Snapshot LivenessRecord::snapshot() const {
  std::lock_guard lock(mu_);
  return s_;
}

bool send_keepalive_ping(const std::function<bool(std::string_view)>& send_text, LivenessRecord& record,
                         const os::Clock& clock) {
  std::string nonce;
  {
    std::lock_guard lock(record.mu_);
    if (record.s_.outstanding.size() >= kMaxOutstandingPings) return true;
    ++record.s_.ping_counter;
    nonce = "t" + std::to_string(record.s_.ping_counter);
    const auto now = clock.monotonic_now();
    record.s_.outstanding.push_back({nonce, now});
    record.s_.last_ping_at = now;
  }
  auto message = build_ping_message(nonce);
  if (!message) return true;
  stamp_send_started(record, clock);
  const bool sent = send_text(*message);
  clear_send_started(record);
  return sent;
}

bool take_pong(std::string_view text, LivenessRecord& record) {
  if (text.size() > kMaxPongBytes) return false;
  const auto message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return false;
  const auto type = message.find("type");
  const auto nonce = message.find("nonce");
  if (type == message.end() || *type != "pong" || nonce == message.end() || !nonce->is_string()) return false;
  const auto& wanted = nonce->get_ref<const std::string&>();
  std::lock_guard lock(record.mu_);
  auto& outstanding = record.s_.outstanding;
  for (auto it = outstanding.begin(); it != outstanding.end(); ++it) {
    if (it->nonce == wanted) {
      outstanding.erase(outstanding.begin(), it + 1);  // older pings count as answered too
      return true;
    }
  }
  return false;
}

void stamp_send_started(LivenessRecord& record, const os::Clock& clock) {
  std::lock_guard lock(record.mu_);
  if (!record.s_.send_started) record.s_.send_started = clock.monotonic_now();
}

void clear_send_started(LivenessRecord& record) {
  std::lock_guard lock(record.mu_);
  record.s_.send_started.reset();
}

bool ping_due_after_frame(LivenessRecord& record, FrameKind kind, const os::Clock& clock) {
  std::lock_guard lock(record.mu_);
  auto& s = record.s_;
  switch (kind) {
    case FrameKind::start:
      return false;
    case FrameKind::audio: {
      const auto now = clock.monotonic_now();
      if (!s.rule_start) s.rule_start = now;
      const auto reference = s.last_ping_at ? *s.last_ping_at : *s.rule_start;
      return std::chrono::duration<double>(now - reference).count() >= 2.0;
    }
    case FrameKind::stop: {
      const bool due = !s.kind2_ping_done;
      s.kind2_ping_done = true;
      return due;
    }
  }
  return false;
}

bool ping_due_after_send_turn(LivenessRecord& record) {
  std::lock_guard lock(record.mu_);
  const bool requested = record.s_.ping_requested;
  record.s_.ping_requested = false;
  return requested && record.s_.rule_start.has_value();
}

}  // namespace zuvo::desktop::dictation_socket
