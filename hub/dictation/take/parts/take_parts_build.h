#pragma once
// Take parts: when a take starts, decides whether it may run (refused with its reason when it
// may not), resolves its app rule, options, style and translation, chooses and starts its route
// (on this PC by choice, offline, online, or on this PC because online did not start) and
// completes its record in the live takes. Runs on the take thread; log lines go to the stage
// "online take".

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hub/dictation/take/online/online_take_start.h"
#include "hub/dictation/take/parts/live_parts_registry.h"
#include "hub/dictation/take/parts/take_options.h"
#include "hub/dictation/take/parts/take_parts.h"
#include "hub/dictation/take/runtime/take_thread.h"

namespace zuvo::hub::dictation::take {

inline constexpr std::string_view kNotSignedIn = "not signed in";
inline constexpr std::string_view kSetupNotFinished = "setup is not finished";
inline constexpr std::string_view kDictationOffForApp = "dictation is off for this app";

// The style resolver's answer: the kind (sent on as the destination) and the style object.
struct TakeStyle {
  std::string kind;
  std::optional<std::string> object;  // a JSON object as text
};

// What start_take_on_this_pc is given; it puts the take's record into the live takes itself.
struct ThisPcStart {
  TakeId take_id = 0;
  std::shared_ptr<CaptureHandle> capture;
  std::shared_ptr<HistorySpoolHandle> history_spool;
  std::optional<std::string> user_id;
  std::string language_selection;
  std::shared_ptr<const AccountWords> words;
  bool chosen = false;
  std::string route;  // "this_pc", "offline" or "online_unavailable"
};

// What the live-parts thread "zuvo-dictation-parts" is started with.
struct LivePartsStart {
  TakeId take_id = 0;
  std::shared_ptr<CaptureHandle> capture;
  std::string language_selection;
  bool live_words = true;
  std::stop_token stop;
};

// The neighbours the take parts reach; each is called on the take thread and takes its owner's
// lock itself. All are required except remote_style_name, capture_buffer, local_cleanup_prepare,
// start_live_parts, history_spool_send_target and note_take_route.
struct TakePartsServices {
  std::function<std::optional<std::string>()> signed_in_user_id;  // current_session
  std::function<bool(TakeId)> is_ask_take;
  std::function<bool()> welcome_guide_showing;  // a guide record exists and the guide shows
  std::function<bool()> foreground_is_this_process;
  std::function<bool()> sign_in_status_signed_in;
  std::function<std::optional<std::string>()> foreground_app_path;
  std::function<TakeAppRule(std::string_view app_path)> app_rule_for;
  std::function<std::optional<std::string>(TakeId)> remote_style_name;
  std::function<TakeSettings()> settings;
  std::function<std::string()> dictation_language_selection;
  std::function<std::shared_ptr<const AccountWords>()> current_account_words;
  std::function<TakeStyle(std::optional<std::string_view> app, const std::optional<std::string>& writing_style,
                          const TakeSettings& settings, const ResolvedOptions& options)>
      resolve_take_style;
  std::function<bool(std::string_view language)> local_speech_list_contains;
  std::function<bool(std::optional<std::string_view> app)> take_runs_on_this_pc;
  std::function<bool()> network_online;  // the network state byte is not 0
  std::function<std::expected<void, std::string>(TakeThreadState&, ThisPcStart)> start_take_on_this_pc;
  std::function<std::expected<online::SignInBinding, std::string>()> current_sign_in_binding;
  std::function<bool()> cloud_identity_missing;
  std::function<std::optional<std::string>()> speech_service_origin;
  std::function<std::shared_ptr<desktop::dictation_socket::CaptureBuffer>(const std::shared_ptr<CaptureHandle>&)>
      capture_buffer;
  std::function<void(std::string_view reason)> local_cleanup_prepare;
  std::function<bool(LivePartsStart)> start_live_parts;  // false when the thread cannot start
  std::function<void(const std::shared_ptr<HistorySpoolHandle>&, std::string_view target)> history_spool_send_target;
  std::function<void(std::string_view)> note_take_route;
  online::OnlineStartServices online_start;
  LivePartsRegistry* live_parts = nullptr;  // none: the process-wide registry
};

// build_take_parts: on success the take's record is in `state.live_takes` and its route has
// started; answers whether the record holds `history_spool`. Otherwise the refusal text, with
// nothing stored. The online route needs `state.online`.
std::expected<bool, std::string> build_take_parts(TakeThreadState& state, TakeId take_id,
                                                  const std::shared_ptr<CaptureHandle>& capture,
                                                  std::shared_ptr<HistorySpoolHandle> history_spool,
                                                  const TakePartsServices& services, const os::Clock& clock);

}  // namespace zuvo::hub::dictation::take
