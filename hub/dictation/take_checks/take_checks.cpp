#include "hub/dictation/take_checks/take_checks.h"

#include <cstddef>

#include <fmt/format.h>

#include "base/utf.h"

namespace zuvo::hub::dictation {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Unicode scalar values of valid UTF-8 text: every byte that is not a continuation byte.
std::size_t scalar_count(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// A text as a debug rendering shows it: quoted, with quotes, backslashes and controls escaped.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        else out += c;
    }
  }
  out += '"';
  return out;
}

std::string cleanup_debug(const CleanupOutcome& outcome) {
  struct Render {
    std::string operator()(const CleanupApplied& a) const {
      return "Applied { model: " + quoted(a.model) + ", provider: " + quoted(a.provider) + " }";
    }
    std::string operator()(const CleanupUnchanged& u) const {
      return "Unchanged { model: " + quoted(u.model) + ", provider: " + quoted(u.provider) + " }";
    }
    std::string operator()(const CleanupKeptOriginal& k) const {
      return "KeptOriginal { reason: " + quoted(k.reason) + " }";
    }
    std::string operator()(const CleanupNotRun&) const { return "NotRun"; }
  };
  return std::visit(Render{}, outcome);
}

}  // namespace

int run_on_mode(std::string_view text) {
  const std::string_view t = trim(text);
  if (base::ascii_iequals(t, "online_preferred")) return 1;
  if (base::ascii_iequals(t, "online")) return 2;
  return 0;
}

bool app_prefers_local(const std::optional<std::string>& app_id, const RunOnSources& sources) {
  if (app_id && sources.profile_run_on) {
    if (auto mode = sources.profile_run_on(*app_id)) return run_on_mode(*mode) == 0;
  }
  return !(sources.dictation_prefers_online && sources.dictation_prefers_online());
}

bool take_owner_matches_session(const std::optional<std::string>& owner,
                                const std::function<std::optional<platform::Session>()>& current_session) {
  const auto session = current_session ? current_session() : std::nullopt;
  if (!session || !owner) return false;
  return *owner == session->owner_key;
}

std::string join_with_plus(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) out += '+';
    out += texts[i];
  }
  return out;
}

void DictationController::mark_started() {
  std::lock_guard lock(mutex_);
  started_ = true;
}

bool DictationController::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void DictationController::set_binding(std::vector<std::string> keys) {
  std::lock_guard lock(mutex_);
  binding_ = std::move(keys);
}

std::vector<std::string> DictationController::binding() const {
  std::lock_guard lock(mutex_);
  return binding_;
}

std::optional<std::string> dictation_shortcut_text(const DictationController& controller) {
  if (!controller.started()) return std::nullopt;
  auto keys = controller.binding();
  if (keys.empty()) return std::nullopt;
  return join_with_plus(keys);
}

std::string local_result_summary(const LocalResult& result) {
  struct Render {
    std::string operator()(const LocalText& t) const {
      return fmt::format("text chars={} cleanup={}", scalar_count(t.text), cleanup_debug(t.cleanup));
    }
    std::string operator()(const LocalNoSpeech&) const { return "no speech"; }
    std::string operator()(const LocalSuppressed&) const { return "suppressed"; }
    std::string operator()(const LocalFailed& f) const {
      return f.detail ? f.message + " (" + *f.detail + ")" : f.message;
    }
    std::string operator()(const LocalRateLimited& r) const { return "rate_limited (" + r.value + ")"; }
    std::string operator()(const LocalMessage& m) const { return m.text; }
  };
  return std::visit(Render{}, result);
}

}  // namespace zuvo::hub::dictation
