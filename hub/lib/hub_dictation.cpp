#include "hub/lib/hub_dictation.h"

#include <memory>
#include <utility>

#include "core/settings/settings_document.h"
#include "desktop/dictation_socket/websocket_runtime.h"
#include "hub/context/app_identity.h"
#include "hub/dictation/app_rules/app_rules_service.h"
#include "hub/dictation/history/history_service.h"
#include "hub/dictation/history/store_opener.h"
#include "hub/dictation/history/take_link.h"
#include "hub/dictation/history_lane/account_lane_request.h"
#include "hub/dictation/history_lane/account_store.h"
#include "hub/dictation/history_library/library_pass.h"
#include "hub/dictation/my_words/my_words.h"
#include "hub/dictation/my_words/my_words_start.h"
#include "hub/dictation/pill/pill_channel.h"
#include "hub/dictation/take/assembly/dictation_assembly.h"
#include "hub/dictation/take/delivery/published_take_pill.h"
#include "hub/dictation/take/runtime/dictation_startup.h"
#include "hub/lib/dictation_shortcut_settings.h"
#include "hub/platform/settings/settings_store.h"
#include "hub/platform/settings/settings_values.h"
#include "hub/platform/sign_in/signed_in_session.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/audio/microphones.h"
#include "os/clock/clock.h"
#include "os/desktop/execution_state.h"
#include "os/desktop/scripted_desktop.h"
#include "os/files/file_steps.h"
#include "os/files/known_folders.h"
#include "os/protect/protected_store.h"

namespace zuvo::hub {
namespace {

namespace assembly = dictation::take::assembly;
namespace socket = desktop::dictation_socket;

// What the hub's dictation holds. The desktop and the rules' account lanes are never freed: the
// per-app rules thread keeps using the desktop's windows until the process ends.
struct HubDictation {
  os::ScriptedDesktop desktop;
  os::ScriptedExecutionState execution_state;
  dictation::app_rules::ClosedAccountLanes account_lanes;
  // The account library as History reaches it; nobody is signed in to it until account sync
  // opens the account's store.
  dictation::history_lane::SignedOutAccountStore account_store;
  std::shared_ptr<os::Clock> clock = os::make_real_clock();
  std::shared_ptr<socket::WebSocketRuntime> realtime;
  std::unique_ptr<assembly::DictationAssembly> road;
  bool pill_started = false;
  std::shared_ptr<dictation::history::TakeHistoryLink> history;  // none: History is off this run
};

HubDictation* g_dictation = nullptr;  // main thread only

// The stored value, or the defaults table's when the store has none (not open, or no such key).
std::optional<nlohmann::json> setting_or_default(std::string_view key) {
  if (auto value = platform::settings_read_value(key)) return value;
  const auto* row = core::settings::settings_default_for_key(key);
  if (row == nullptr || row->form == core::settings::SettingDefaultForm::null) return std::nullopt;
  return platform::settings_value_to_json(core::settings::settings_default_value(*row));
}

void create_take_road(HubDictation& d, const DictationShortcutSettings& shortcut) {
  d.realtime = std::make_shared<socket::WebSocketRuntime>(socket::WebSocketRuntimeOptions{.clock = d.clock});
  assembly::DictationOptions options;
  options.mode = shortcut.mode;
  options.bindings = shortcut.bindings;
  options.process_wide = true;
  options.history = d.history;
  options.account_words = [] { return dictation::my_words::current_account_words(); };
  auto road = assembly::assemble_dictation(
      assembly::DictationPlatform{
          .desktop = d.desktop.platform(),
          .microphones = os::make_microphones(),
          .clock = d.clock,
          .realtime = d.realtime,
          .execution_state = d.execution_state,
          .process_id = os::current_process_id(),
      },
      std::move(options));
  if (!road) {
    // What did start was stopped again; online takes are refused for this run.
    platform::stage_log_write("online take", "the take road could not start (" + road.error().message + ")");
    return;
  }
  d.road = std::move(*road);
}

// History over the local data folder, sealed under the user's key as the sign-in store is. Without
// the folder History is off this run; without the key its owner opens off (each says so itself).
void start_history(HubDictation& d, shell::App& app) {
  namespace history = dictation::history;
  auto reads = std::make_shared<history::HistoryContext>();
  reads->signed_in_account = dictation::take::signed_in_account_now;
  reads->emit = [app](std::string_view event, const nlohmann::json& payload) mutable {
    (void)app.emit(std::string(event), payload);
  };
  reads->retention_setting = [] { return setting_or_default("retentionDays"); };
  dictation::history_library::LibraryPassServices library;
  library.lane_request = [&store = d.account_store](std::string_view account, std::string_view lane,
                                                    nlohmann::json request) {
    return dictation::history_lane::account_lane_request(store, account, dictation::history_lane::LaneStoreMode::any_store,
                                                         lane, std::move(request));
  };
  reads->library_pass =
      dictation::history_library::make_library_pass(std::make_shared<dictation::history_library::LibraryPass>(library));

  history::HistoryServiceStart start;
  start.context = std::move(reads);
  if (auto known = os::known_folders_from_environment()) {
    if (auto folder = os::app_data_folder(known->local_app_data, app.info().identifier)) {
      start.local_data_folder = *folder;
    }
    if (auto key_file = os::user_key_file(*known, context::kAppIdentifier)) {
      start.open_store = history::history_store_opener(os::make_user_protected_store(*key_file));
    }
  }
  start.listen_sign_in = [app](std::function<void()> nudge) mutable {
    (void)app.listen(std::string(platform::kSignInEvent),
                     [nudge = std::move(nudge)](const shell::Event&) { nudge(); });
  };
  const bool on = start.local_data_folder.has_value();
  history::start_history_service(std::move(start));
  if (on) d.history = std::make_shared<history::TakeHistoryLink>();
}

void start_pill(HubDictation& d, shell::App& app) {
  auto started = dictation::start_pill_threads(app);
  if (started) {
    d.pill_started = true;
  } else if (started.error().code != "pill_thread_running") {
    platform::stage_log_write("pill", "the pill thread could not start (" + started.error().message + ")");
  }
}

void start_rules(HubDictation& d, shell::App& app) {
  // Without the refresh thread the rule commands answer "unavailable"; dictation itself goes on.
  if (auto rules = dictation::app_rules::start_app_rules(app, d.account_lanes, d.desktop.scripted_windows());
      !rules) {
    platform::stage_log_write("app rules", "not started: " + rules.error().message);
  }
}

}  // namespace

void start_hub_dictation(shell::App& app) {
  if (g_dictation != nullptr) return;
  g_dictation = new HubDictation;
  HubDictation& d = *g_dictation;
  const auto shortcut = read_dictation_shortcut_settings(setting_or_default);

  // Pieces this build does not have yet stay empty: the run-dictation-on choice, the settings
  // cache, the History recordings hook, the pet, learn-from-fixes cards, the
  // settings section, the AltGr default, the Escape thread, on-device speech, the local cleanup
  // engine, the shortcut editor, quick insert, the dictation tray, the powers store and
  // the clear-dictation shortcut.
  dictation::take::DictationStartSteps steps;
  steps.listen = [&app](std::string event, std::function<void()> handler) {
    (void)app.listen(std::move(event), [handler = std::move(handler)](const shell::Event&) { handler(); });
  };
  steps.start_my_words = [&app] {
    if (auto started = dictation::my_words::start_my_words(app); !started) {
      platform::stage_log_write("my words", "not started: " + started.error().message);
    }
  };
  // History comes up before the road, whose takes it keeps.
  steps.start_dictation_history = [&d, &app] { start_history(d, app); };
  // The road holds the take runtime, the controller on the keys thread, the take microphone and
  // the keyboard hook; it comes up with the take runtime so the pill has a take thread to follow.
  steps.create_take_runtime = [&d, &shortcut] { create_take_road(d, shortcut); };
  steps.start_pill_threads = [&d, &app] { start_pill(d, app); };
  steps.start_shortcut_keys_thread = [&d, &shortcut] {
    if (d.road && shortcut.bindings.empty()) platform::stage_log_write("local-mic hotkey", "no shortcut is set");
  };
  steps.start_app_rules = [&d, &app] { start_rules(d, app); };
  dictation::take::start_dictation(steps);
}

void stop_hub_dictation() {
  if (g_dictation == nullptr) return;
  HubDictation& d = *g_dictation;
  // The reverse of start-up; the per-app rules run until the process ends.
  if (d.pill_started) dictation::stop_pill_threads();
  d.pill_started = false;
  d.road.reset();
  if (d.realtime) d.realtime->close();
  // The History thread lives to the end of the process; deletions waiting behind Undo are
  // committed now, once no take can reach History any more.
  if (d.history) dictation::history::commit_history_at_exit();
}

}  // namespace zuvo::hub
