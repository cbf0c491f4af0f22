#pragma once
// Small rules a dictation take asks again and again: whether dictation for an application must
// stay on this PC, whether a take still belongs to the signed-in account, how the dictation
// shortcut reads in a sentence, and how an on-device result is summarised in the log. Each reads
// state that other areas own through the lookups it is given; pure otherwise, any thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hub/platform/session_gate/session_store.h"

namespace zuvo::hub::dictation {

// A run-on mode text, trimmed and without regard to ASCII case: "online_preferred" 1,
// "online" 2, anything else (the empty text too) 0, this PC only.
int run_on_mode(std::string_view text);

// The owners of the run-on setting: the run-on mode of an application's resolved profile (none
// when the profile sets none or no profiles are loaded), and the global preference.
struct RunOnSources {
  std::function<std::optional<std::string>(std::string_view app_id)> profile_run_on;
  std::function<bool()> dictation_prefers_online;
};

// True when the take must not use the cloud: the application's own run-on mode when its profile
// sets one, else the negation of the global preference.
bool app_prefers_local(const std::optional<std::string>& app_id, const RunOnSources& sources);

// True only when someone is signed in, an owner is given, and it equals the session's owner key
// byte for byte.
bool take_owner_matches_session(const std::optional<std::string>& owner,
                                const std::function<std::optional<platform::Session>()>& current_session);

// The texts joined with "+" and nothing between.
std::string join_with_plus(const std::vector<std::string>& texts);

// The dictation controller's state as far as these rules read it: started once per run, and the
// current key binding behind its lock. Thread-safe.
class DictationController {
 public:
  void mark_started();
  bool started() const;
  void set_binding(std::vector<std::string> keys);
  std::vector<std::string> binding() const;

 private:
  mutable std::mutex mutex_;  // guards started_ and binding_
  bool started_ = false;
  std::vector<std::string> binding_;
};

// The current shortcut as "Ctrl+Space"; none before the controller started or when the binding
// is empty (callers then write "the shortcut").
std::optional<std::string> dictation_shortcut_text(const DictationController& controller);

// The on-device engine's answer for a take, as its summary reads it.
struct CleanupApplied {
  std::string model;
  std::string provider;
};
struct CleanupUnchanged {
  std::string model;
  std::string provider;
};
struct CleanupKeptOriginal {
  std::string reason;
};
struct CleanupNotRun {};
using CleanupOutcome = std::variant<CleanupApplied, CleanupUnchanged, CleanupKeptOriginal, CleanupNotRun>;

struct LocalText {
  std::string text;
  CleanupOutcome cleanup;
};
struct LocalNoSpeech {};
struct LocalSuppressed {};
struct LocalFailed {
  std::string message;
  std::optional<std::string> detail;
};
struct LocalRateLimited {
  std::string value;
};
struct LocalMessage {
  std::string text;
};
using LocalResult = std::variant<LocalText, LocalNoSpeech, LocalSuppressed, LocalFailed, LocalRateLimited, LocalMessage>;

// "text chars=4 cleanup=NotRun", "no speech", "failed (detail)", "rate_limited (30)", ...
// Characters are Unicode scalar values of the whole text.
std::string local_result_summary(const LocalResult& result);

}  // namespace zuvo::hub::dictation
