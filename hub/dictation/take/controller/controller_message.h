#pragma once
// The inputs of the dictation controller (`ControllerMessage`) and its inbox: unbounded, many
// senders, one receiver; disconnected for the receiver once every sender is gone. Senders are
// copyable and thread-safe; the receiver belongs to the controller's thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "hub/dictation/take/links/take_id.h"

namespace zuvo::hub::dictation::take {

// One edge of a shortcut binding: index 0-15 dictation, 16 and up Ask (index − 16).
struct BindingEdge {
  std::uint32_t index = 0;
  bool down = false;
};

// A key binding: its virtual key and modifier value.
struct ShortcutBinding {
  std::uint32_t vk = 0;
  std::uint16_t modifiers = 0;
  friend bool operator==(const ShortcutBinding&, const ShortcutBinding&) = default;
};

namespace msg {
struct KeyEdges {
  double time = 0;
  std::vector<BindingEdge> edges;
};
struct RawInputEdges {
  double time = 0;
  std::vector<BindingEdge> edges;
};
struct SessionEvent {
  std::uint8_t event = 0;  // 0 "session_lock" … 7 "display_change"
  bool reclaim = false;
  double time = 0;
  std::vector<std::uint32_t> held;  // binding indexes still held
};
struct MicrophoneReady {
  TakeId take = 0;
};
struct SpeechHeard {
  TakeId take = 0;
};
struct AudioSealed {
  TakeId take = 0;
  std::uint64_t samples = 0;
  bool complete = false;
  std::uint16_t peak = 0;
};
struct MicrophoneFault {
  TakeId take = 0;
  std::string reason;  // "startup_timeout_first_audio", …
};
struct LongestTake {
  TakeId take = 0;
};
struct TakeNote {
  TakeId take = 0;
  std::optional<std::string> text;
};
using MicrophoneEventKind = std::variant<MicrophoneReady, SpeechHeard, AudioSealed, MicrophoneFault, LongestTake, TakeNote>;
struct MicrophoneEvent {
  MicrophoneEventKind event;
};
struct AskHandsFreeEnd {};
struct AskHandsFreeStart {};
struct AskQuiet {
  TakeId take = 0;
  bool spoke = false;
};
struct AdministratorWindow {
  double time = 0;
};
struct LostKeyUps {
  double time = 0;
  std::vector<std::uint32_t> indexes;
};
struct TrayStop {};
struct PillFinish {};
struct PillCancel {};
struct TrayStart {};
struct CancelDictation {};
struct NotSent {
  TakeId take = 0;
};
struct ShortcutSettings {
  std::uint8_t mode = 2;  // 0 hold, 1 toggle, 2 hybrid
  std::vector<ShortcutBinding> bindings;
};
// The answer of a claim: idle, and the take id it may use.
struct ClaimIdleTake {
  std::shared_ptr<std::promise<std::pair<bool, TakeId>>> reply;
};
}  // namespace msg

using ControllerMessage =
    std::variant<msg::KeyEdges, msg::RawInputEdges, msg::SessionEvent, msg::MicrophoneEvent, msg::AskHandsFreeEnd,
                 msg::AskHandsFreeStart, msg::AskQuiet, msg::AdministratorWindow, msg::LostKeyUps, msg::TrayStop,
                 msg::PillFinish, msg::PillCancel, msg::TrayStart, msg::CancelDictation, msg::NotSent,
                 msg::ShortcutSettings, msg::ClaimIdleTake>;

namespace detail {
struct ControllerInboxState {
  std::mutex mu;  // guards the fields below
  std::condition_variable cv;
  std::deque<ControllerMessage> queue;
  std::uint64_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

class ControllerSender {
 public:
  ControllerSender(const ControllerSender& other);
  ControllerSender& operator=(const ControllerSender& other);
  ControllerSender(ControllerSender&& other) noexcept;
  ControllerSender& operator=(ControllerSender&& other) noexcept;
  ~ControllerSender();

  // False (message dropped) when the receiver is gone.
  bool send(ControllerMessage message) const;

 private:
  friend struct ControllerInbox;
  explicit ControllerSender(std::shared_ptr<detail::ControllerInboxState> state);
  void release();
  std::shared_ptr<detail::ControllerInboxState> state_;
};

class ControllerReceiver {
 public:
  ControllerReceiver(ControllerReceiver&&) noexcept = default;
  ControllerReceiver& operator=(ControllerReceiver&&) noexcept = default;
  ~ControllerReceiver();

  // Blocks for the next message; none once the queue is empty and every sender is gone.
  std::optional<ControllerMessage> receive();

 private:
  friend struct ControllerInbox;
  explicit ControllerReceiver(std::shared_ptr<detail::ControllerInboxState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ControllerInboxState> state_;
};

struct ControllerInbox {
  ControllerSender sender;
  ControllerReceiver receiver;
  static ControllerInbox create();
};

}  // namespace zuvo::hub::dictation::take
