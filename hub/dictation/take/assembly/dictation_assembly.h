#pragma once
// The dictation take's road, assembled: the keyboard hook feeds the dictation controller, whose
// take microphone runs the capture owner and hands each take's audio and lifecycle to the take
// thread; the take thread streams the take on a realtime line, waits for its final result and
// hands the text to the paste thread, whose report settles the take's delivery outcome and pill.
// The platform pieces (desktop, microphones, clock, realtime runtime) come in; everything else is
// built here. Used by the hub's start-up and by the end-to-end test.
//
// Thread-safety: assemble_dictation and the destructor are called from one thread; the
// accessors may be used from any thread while the assembly lives. Destroying it stops every
// thread it started, in order, and waits for them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "desktop/my_words_windows/vocabulary.h"
#include "desktop/dictation_socket/dictation_runtime.h"
#include "desktop/dictation_socket/token_cell.h"
#include "hub/dictation/microphone/microphone_choice.h"
#include "hub/dictation/take/controller/controller_message.h"
#include "hub/dictation/take/controller/gesture_machine.h"
#include "hub/dictation/take/controller/shortcut_state.h"
#include "os/audio/microphones.h"
#include "os/clock/clock.h"
#include "os/desktop/desktop.h"
#include "os/desktop/execution_state.h"

namespace zuvo::hub::dictation::history {
class TakeHistoryLink;
}

namespace zuvo::hub::dictation::local_speech {
class LocalDictation;
}

namespace zuvo::hub::dictation::take::assembly {

// The right Alt key, the dictation shortcut when the settings name none.
inline constexpr std::uint32_t kDefaultDictationVk = 0xA5;

// What the assembly is given of the machine. The references outlive the assembly.
struct DictationPlatform {
  os::Desktop desktop;
  std::shared_ptr<os::Microphones> microphones;
  std::shared_ptr<os::Clock> clock;
  std::shared_ptr<desktop::dictation_socket::DictationRuntime> realtime;
  os::ExecutionState& execution_state;
  std::uint64_t process_id = 0;
};

struct DictationOptions {
  GestureMode mode = GestureMode::hybrid;
  // Each binding's `modifiers` is the hook's sides mask (two bits per modifier family).
  std::vector<ShortcutBinding> bindings{{kDefaultDictationVk, 0}};
  // Reads the microphone settings; none: the hub's settings store.
  microphone::SettingsLookup read_setting;
  // Where takes stream; the token cell the token keeper fills.
  std::string speech_origin = "https://speech.zuvo.invalid";
  std::shared_ptr<desktop::dictation_socket::TokenCell> token;
  // The signed-in account's identifier; none: nobody is signed in.
  std::function<std::optional<std::string>()> signed_in_account;
  // Makes the shortcut state the process-wide one (the hub does; tests with several assemblies
  // do not).
  bool process_wide = false;
  // Installs the keyboard hook; off for a hub started with the hook disabled.
  bool key_hook = true;
  // The dictation rules the service's final text passes before it is typed: the members of a
  // text rewrite "apply" request (corrections, fillers, language, ...); the spacing against the
  // text before the caret follows. `text_rewrite` runs the requests (a JSON request text in, the
  // answer text out, none to keep the text); none: the local text rewrite core.
  nlohmann::json dictation_rules = {{"removeFillers", true}};
  std::function<std::optional<std::string>(std::string_view request)> text_rewrite;
  // Where takes are kept in History: each take is written ahead under a fresh UUID entry id
  // before it is typed and finished with its delivery state. None: takes are not kept.
  std::shared_ptr<history::TakeHistoryLink> history;
  // Dictation on this PC: a take whose realtime line cannot be made (no network, the service
  // unreachable) is decoded here from its recorded audio and typed the same way. None: such a
  // take ends unsent with its notice.
  std::shared_ptr<local_speech::LocalDictation> local_speech;
  // The signed-in account's compiled word list for each take's start message (its context terms
  // and cleanup corrections). None: takes start without words.
  std::function<std::shared_ptr<const desktop::my_words_windows::AccountWords>()> account_words;
};

class DictationAssembly {
 public:
  struct Parts;
  explicit DictationAssembly(std::unique_ptr<Parts> parts);
  ~DictationAssembly();
  DictationAssembly(const DictationAssembly&) = delete;
  DictationAssembly& operator=(const DictationAssembly&) = delete;

  // The shortcut record shared by the hook and the controller.
  const std::shared_ptr<ShortcutState>& shortcut_state() const;
  // What the controller publishes (current take, phase, dictating).
  const ControllerGauges& controller_gauges() const;
  // Takes started on the take thread and not yet finished.
  std::uint64_t unfinished_takes() const;

 private:
  std::unique_ptr<Parts> parts_;
};

// Builds and starts the road: the take thread "zuvo-dictation-take" (with its network and watch
// threads), the paste thread "zuvo-dictation-paste" (on the first paste), the controller thread
// "zuvo-dictation-keys", the take microphone with its threads and the keyboard hook thread
// "zuvo-dictation-keyhook". Fails with the first piece that cannot start ("thread_start_failed",
// "take_runtime_unavailable"); what started is stopped again.
base::Result<std::unique_ptr<DictationAssembly>> assemble_dictation(DictationPlatform platform,
                                                                    DictationOptions options);

}  // namespace zuvo::hub::dictation::take::assembly
