#pragma once
// What the dictation controller and its gesture code ask of other areas, each as a small
// interface passed in: the take's microphone (`TakeOpener`), the Ask host, and the hub services
// (pill, tray, Escape hotkey, cues, media, read aloud, microphone test, take thread). The
// defaults do nothing (a piece not built into this hub), except that pill states go to the pill
// publication and take signals to the take thread. Called on the controller's thread only.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hub/dictation/pill/pill_state.h"
#include "hub/dictation/take/controller/controller_message.h"
#include "hub/dictation/take/controller/gesture_machine.h"
#include "hub/dictation/take/runtime/take_step.h"

namespace zuvo::hub::dictation::take {

// The controller's hold on the take microphone.
class TakeOpener {
 public:
  virtual ~TakeOpener() = default;
  // Opens the microphone for the take; the failure text on failure ("microphone_denied", …).
  virtual std::expected<void, std::string> open_take_microphone(TakeId take) = 0;
  // True when the take was live and now finishes (its trailing audio still runs); false when
  // nothing was open for it.
  virtual bool close_take_microphone(TakeId take, const GestureAction& close) = 0;
  // Releases the take's capture when it is the opener's current take.
  virtual void take_audio_sealed(TakeId take) = 0;
  // For a stuck start: stops and releases the current take's capture and tells the take thread
  // the take is sealed incomplete; true when it did so.
  virtual bool let_go_take_slot(TakeId take) = 0;
  // True closes a warm microphone and stops warming; false allows warming again.
  virtual void set_microphone_suspended(bool suspended) = 0;
};

// What an Ask take is told: a code and an optional sentence.
struct AskOutcome {
  std::string code;
  std::optional<std::string> message;
  friend bool operator==(const AskOutcome&, const AskOutcome&) = default;
};

// The Ask-take registry and its listener, as the gesture code uses them. The default is a hub
// without an Ask host: no listener and no Ask takes.
class AskSide {
 public:
  virtual ~AskSide() = default;
  virtual bool is_ask_take(TakeId) { return false; }
  virtual bool has_listener() { return false; }
  // Registers the take (opened and stopped clear), replacing an earlier entry.
  virtual void register_take(TakeId) {}
  // After a successful open: when registered and not stopped, marks it opened, resets the voice
  // activity and tells the listener the take opened.
  virtual void take_opened(TakeId) {}
  // Hands the listener the outcome when the take is registered and opened (or always when
  // `even_unopened`), removing it from the registry.
  virtual void finish(TakeId, AskOutcome, bool even_unopened = false) { (void)even_unopened; }
  virtual void dictation_pressed() {}
  // Whether the listener takes an Ask press; `nothing_latched` when no binding is latched.
  virtual bool offer_press(bool nothing_latched) { return !nothing_latched; }
  virtual void press_during_hands_free_dictation() {}
  // Marks every unstopped Ask take stopped and tells the listener "stopped" for each.
  virtual void stop_all() {}
  // The take's words are being recognised (key-up).
  virtual void recognising(TakeId) {}
};

class ControllerServices {
 public:
  virtual ~ControllerServices() = default;

  // Pill and pet.
  virtual void publish_pill(TakeId take, PillState state);
  virtual PillState microphone_error_notice(std::string_view failure);
  virtual void set_take_note(TakeId, std::optional<std::string>) {}
  // The label of the first dictation binding, when there is one.
  virtual std::optional<std::string> first_dictation_binding_label() { return std::nullopt; }

  // Sounds, media and read aloud.
  virtual void play_take_cue(TakeId, std::uint8_t /*cue*/, bool /*flag*/) {}
  virtual void send_media_notice(std::uint8_t /*kind*/, TakeId) {}
  virtual void microphone_opening(bool /*ask*/) {}
  virtual void start_screen_context(TakeId) {}

  // Keys: synthetic input of (virtual key, up) pairs.
  virtual void send_key_inputs(std::vector<std::pair<std::uint16_t, bool>>) {}

  // The microphone test: stops it (true when something stopped), then shows its status.
  virtual bool stop_microphone_test() { return false; }
  virtual void emit_microphone_test_status() {}

  // The tray's "dictation.start_stop" entry and the Escape hotkey thread.
  virtual void refresh_tray_start_stop(bool /*dictating*/) {}
  // False when the Escape thread is not known or the post failed.
  virtual bool post_escape_state(bool /*dictating*/) { return false; }

  // The take thread.
  virtual bool post_take_signal(TakeSignal signal);
  virtual std::uint64_t unfinished_take_count();

  // Changed shortcut settings: arms the new bindings; false while they cannot be applied yet.
  virtual bool apply_shortcut_settings(const msg::ShortcutSettings&) { return true; }

  // Unix milliseconds now.
  virtual std::int64_t unix_ms_now();
};

}  // namespace zuvo::hub::dictation::take
