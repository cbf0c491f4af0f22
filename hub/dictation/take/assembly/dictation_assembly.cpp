#include "hub/dictation/take/assembly/dictation_assembly.h"

#include <atomic>
#include <map>
#include <utility>

#include "base/named_thread.h"
#include "core/text_rewrite/text_rewrite.h"
#include "desktop/dictation_socket/take_request.h"
#include "hub/dictation/input_threads/key_hook_thread.h"
#include "hub/dictation/insertion/insertion_services.h"
#include "hub/dictation/insertion/paste.h"
#include "hub/dictation/insertion/synthetic_keys.h"
#include "hub/dictation/microphone/take_microphone.h"
#include "hub/dictation/take/controller/controller_services.h"
#include "hub/dictation/take/controller/dictation_controller.h"
#include "hub/dictation/take/frames/take_capture_handle.h"
#include "hub/dictation/take/links/pill_links.h"
#include "hub/dictation/take/links/take_id.h"
#include "hub/dictation/take/assembly/road_handlers.h"
#include "hub/dictation/take/runtime/take_runtime.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take::assembly {
namespace {

namespace socket = desktop::dictation_socket;

// The local text rewrite core over request and answer texts.
std::optional<std::string> local_text_rewrite(std::string_view request) {
  const auto parsed = nlohmann::json::parse(request, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  auto answer = core::text_rewrite::run_text_rewrite(parsed);
  if (!answer) return std::nullopt;
  return answer->dump();
}

class NoKeeper final : public TokenKeeperHandle {
 public:
  void nudge() override {}
};

// ---------------------------------------------------------------------------------------------
// The controller's microphone: the take microphone.
class MicOpener final : public TakeOpener {
 public:
  MicOpener(microphone::LocalMic& mic, PostTakeSignal post) : mic_(mic), post_(std::move(post)) {}
  std::expected<void, std::string> open_take_microphone(TakeId take) override { return mic_.open_for_take(take); }
  bool close_take_microphone(TakeId take, const GestureAction&) override { return mic_.release_key(take); }
  void take_audio_sealed(TakeId take) override { mic_.end_take(take); }
  bool let_go_take_slot(TakeId take) override {
    if (!mic_.close_take(take)) return false;
    post_(TakeSealed{take, false});
    return true;
  }
  void set_microphone_suspended(bool suspended) override { mic_.set_suspended(suspended); }

 private:
  microphone::LocalMic& mic_;
  PostTakeSignal post_;
};

// The controller's hub services: its take signals go to this road's take thread.
class RoadControllerServices final : public ControllerServices {
 public:
  RoadControllerServices(std::optional<TakeSender> sender, const TakeClock& clock, TakeThreadGauges& gauges)
      : sender_(std::move(sender)), clock_(clock), gauges_(gauges) {}
  bool post_take_signal(TakeSignal signal) override {
    return sender_ && take::post_take_signal(*sender_, std::move(signal), clock_, gauges_);
  }
  std::uint64_t unfinished_take_count() override { return gauges_.unfinished_take_count.load(); }

 private:
  std::optional<TakeSender> sender_;
  const TakeClock& clock_;
  TakeThreadGauges& gauges_;
};

// Shortcut edges from the hook, on the hook's thread, to the controller's inbox.
class ControllerSink final : public input_threads::ShortcutSink {
 public:
  ControllerSink(std::shared_ptr<ShortcutState> state, const GestureClock& clock)
      : state_(std::move(state)), clock_(clock) {}
  void key_edges(double, std::vector<input_threads::ShortcutEdge> edges) override {
    msg::KeyEdges message{clock_.now_ms(), {}};
    for (const auto& edge : edges) message.edges.push_back(BindingEdge{edge.index, edge.down});
    (void)state_->post(std::move(message));
  }
  void session_event(std::uint8_t code, bool reclaim, double, std::vector<std::uint32_t> released) override {
    (void)state_->post(msg::SessionEvent{code, reclaim, clock_.now_ms(), std::move(released)});
  }

 private:
  std::shared_ptr<ShortcutState> state_;
  const GestureClock& clock_;
};

}  // namespace

// Declared in the order of start-up; torn down by the destructor in the reverse order.
struct DictationAssembly::Parts {
  DictationPlatform platform;
  DictationOptions options;
  GestureClock gesture_clock;

  // The paste side and delivery.
  insertion::InsertionServices insertion;
  std::unique_ptr<insertion::PasteService> paste;
  std::unique_ptr<RoadDelivery, RoadDeliveryDeleter> delivery;

  // The take thread.
  RoadShared road;
  TakeThreadGauges take_gauges;
  std::unique_ptr<TakeRuntimeHost> take_host;

  // The controller and its microphone.
  std::shared_ptr<ShortcutState> shortcut;
  std::optional<ControllerReceiver> receiver;
  std::unique_ptr<microphone::LocalMic> mic;
  std::unique_ptr<RoadControllerServices> controller_services;
  AskSide ask;
  GestureRecords records;
  ControllerGauges controller_gauges;
  std::unique_ptr<DictationController> controller;
  std::atomic<bool> stopping{false};
  std::optional<base::NamedThread> keys_thread;

  // The keyboard hook.
  std::shared_ptr<input_threads::KeyHookShared> hook_shared;
  std::unique_ptr<input_threads::KeyHookThreads> hook;

  Parts(DictationPlatform p, DictationOptions o)
      : platform(std::move(p)), options(std::move(o)), gesture_clock(platform.clock), insertion(platform.desktop) {}
};

DictationAssembly::DictationAssembly(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

DictationAssembly::~DictationAssembly() {
  if (!parts_) return;
  Parts& p = *parts_;
  // Keys first, so no new take starts; then the controller, whose microphone closes its
  // captures; then the take thread; the paste thread last, after the take thread's last step.
  if (p.hook) p.hook->stop();
  p.hook.reset();
  if (p.keys_thread) {
    p.stopping.store(true);
    (void)p.shortcut->post(msg::AskHandsFreeEnd{});  // wakes the loop, which sees the stop
    (void)p.keys_thread->join();
    p.keys_thread.reset();
  }
  p.controller.reset();
  p.mic.reset();
  p.shortcut->close_inbox();
  p.take_host.reset();
  p.paste.reset();
}

const std::shared_ptr<ShortcutState>& DictationAssembly::shortcut_state() const { return parts_->shortcut; }
const ControllerGauges& DictationAssembly::controller_gauges() const { return parts_->controller_gauges; }
std::uint64_t DictationAssembly::unfinished_takes() const { return parts_->take_gauges.unfinished_take_count.load(); }

base::Result<std::unique_ptr<DictationAssembly>> assemble_dictation(DictationPlatform platform,
                                                                    DictationOptions options) {
  using Parts = DictationAssembly::Parts;
  if (!platform.clock || !platform.microphones) return base::fail("invalid_platform", "no clock or microphones");
  auto owned = std::make_unique<Parts>(std::move(platform), std::move(options));
  Parts& p = *owned;
  auto assembly = std::make_unique<DictationAssembly>(std::move(owned));

  // Paste and delivery.
  p.insertion.text_rewrite = p.options.text_rewrite ? p.options.text_rewrite : local_text_rewrite;
  p.paste = std::make_unique<insertion::PasteService>(p.insertion);
  p.delivery = make_road_delivery(p.platform.desktop, *p.platform.clock, *p.paste, p.options.signed_in_account,
                                  p.options.history);

  // The take thread.
  p.road.clock = p.platform.clock;
  p.road.realtime = p.platform.realtime;
  p.road.token = p.options.token ? p.options.token : std::make_shared<socket::TokenCell>();
  p.road.origin = p.options.speech_origin;
  p.road.address = realtime_address_of(p.options.speech_origin);
  p.road.paste = p.paste.get();
  p.road.delivery = p.delivery.get();
  p.road.insertion = &p.insertion;
  p.road.dictation_rules = p.options.dictation_rules;
  p.road.account_words = p.options.account_words;
  p.road.local = p.options.local_speech;

  auto inbox = ControllerInbox::create();
  p.shortcut = std::make_shared<ShortcutState>(inbox.sender, p.options.mode, p.options.bindings);
  p.receiver.emplace(std::move(inbox.receiver));
  p.road.shortcut = p.shortcut;
  if (p.options.process_wide) (void)set_shortcut_state(p.shortcut);

  TakeRuntimeServices runtime;
  runtime.clock = p.platform.clock;
  runtime.process_id = p.platform.process_id;
  runtime.start_token_keeper = [](std::shared_ptr<TokenCell>, std::shared_ptr<TakeRuntime>)
      -> base::Result<std::shared_ptr<TokenKeeperHandle>> { return std::make_shared<NoKeeper>(); };
  runtime.listen = [](std::string, std::function<void()>) {};
  runtime.local_data_folder = []() -> base::Result<std::filesystem::path> {
    return base::fail("take_store_unavailable", "the take store is not part of this road");
  };
  runtime.open_take_store = [](const std::filesystem::path&) -> base::Result<std::shared_ptr<TakeStore>> {
    return std::make_shared<NullTakeStore>();
  };
  runtime.make_step_handlers = [&road = p.road](const TakeSender& sender, std::shared_ptr<TakeRuntime>,
                                                std::shared_ptr<TakeStore>) -> std::unique_ptr<TakeStepHandlers> {
    return make_road_handlers(road, sender);
  };
  runtime.gauges = &p.take_gauges;
  p.take_host = build_take_runtime(std::move(runtime));
  auto sender = p.take_host->take_sender();
  if (!sender) return base::fail("take_runtime_unavailable", "the take channel was not made");

  // The take microphone posts its lifecycle steps to this road's take thread.
  const TakeClock& take_clock = p.take_host->take_clock();
  PostTakeSignal post = [sender = *sender, &take_clock, &gauges = p.take_gauges](TakeSignal signal) {
    (void)post_take_signal(sender, std::move(signal), take_clock, gauges);
  };
  microphone::LocalMicServices mic_services;
  mic_services.microphones = p.platform.microphones;
  mic_services.clock = p.platform.clock;
  mic_services.post_step = post;
  mic_services.read_setting = p.options.read_setting;
  mic_services.stop_mic_test = [] { return false; };
  mic_services.release_mic_test_capture = [] {};
  mic_services.emit_mic_test_view = [] {};
  p.mic = std::make_unique<microphone::LocalMic>(inbox.sender, std::move(mic_services));

  // The controller on "zuvo-dictation-keys". Its loop also ends on the assembly's stop, since
  // the take microphone keeps a sender of the inbox for its whole life.
  p.controller_services = std::make_unique<RoadControllerServices>(*sender, take_clock, p.take_gauges);
  p.controller = std::make_unique<DictationController>(ControllerParts{
      p.shortcut, std::make_unique<MicOpener>(*p.mic, post), {}, *p.controller_services, p.ask, p.records,
      p.controller_gauges, p.platform.execution_state, p.gesture_clock});
  auto keys = base::NamedThread::spawn(
      "zuvo-dictation-keys", [receiver = std::move(*p.receiver), &controller = *p.controller,
                              &stopping = p.stopping]() mutable {
        while (auto message = receiver.receive()) {
          if (stopping.load()) break;
          controller.handle(std::move(*message));
        }
      });
  p.receiver.reset();
  if (!keys) {
    platform::stage_log_write("local-mic hotkey", "could not start the key thread — no shortcut will fire");
    p.shortcut->status.store(kKeysThreadNotStarted);
    return std::unexpected(keys.error());
  }
  p.keys_thread.emplace(std::move(*keys));

  // The keyboard hook feeds the controller.
  if (p.options.key_hook) {
    p.hook_shared = std::make_shared<input_threads::KeyHookShared>(
        std::make_shared<ControllerSink>(p.shortcut, p.gesture_clock), insertion::kInjectedInputMarker);
    std::vector<input_threads::KeyBinding> keys_bound;
    for (const auto& binding : p.options.bindings) keys_bound.push_back(input_threads::KeyBinding{binding.vk, binding.modifiers});
    p.hook_shared->keys.set_bindings(std::move(keys_bound));
    input_threads::KeyHookProcedures procedures;
    procedures.key_hook_proc = input_threads::shortcut_key_hook(p.hook_shared, *p.platform.clock);
    p.hook = std::make_unique<input_threads::KeyHookThreads>(
        p.hook_shared, input_threads::KeyHookPlatform{p.platform.desktop.keyboard, *p.platform.clock},
        std::move(procedures));
    if (!p.hook->start()) return base::fail("thread_start_failed", "the keyboard hook thread did not start");
  }
  return assembly;
}

}  // namespace zuvo::hub::dictation::take::assembly
