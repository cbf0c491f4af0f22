#include "hub/dictation/take/assembly/road_handlers.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/uuid.h"
#include "desktop/dictation_socket/take_request.h"
#include "desktop/my_words_windows/take_words.h"
#include "hub/dictation/history/take_link.h"
#include "hub/dictation/insertion/context.h"
#include "hub/dictation/insertion/insertion_services.h"
#include "hub/dictation/insertion/paste.h"
#include "hub/dictation/local_speech/local_dictation.h"
#include "hub/dictation/pill/pill_publication.h"
#include "hub/dictation/pill/pill_state.h"
#include "hub/dictation/take/controller/shortcut_state.h"
#include "hub/dictation/take/delivery/delivery_outcome.h"
#include "hub/dictation/take/delivery/published_take_pill.h"
#include "hub/dictation/take/frames/take_capture_handle.h"
#include "hub/dictation/take/links/delivery_receipts.h"
#include "hub/dictation/take/links/pill_links.h"
#include "hub/dictation/take/links/take_id.h"
#include "hub/dictation/take/online/realtime_line.h"
#include "hub/dictation/take/online/session_token.h"
#include "hub/dictation/take/paste/paste_job.h"
#include "hub/dictation/take/steps/take_step_handling.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {

// This PC's words for a take, as the local decode answers them.
struct LocalWordsResult {
  local_speech::LocalWords words;
};

}  // namespace zuvo::hub::dictation::take

namespace zuvo::hub::dictation::take::assembly {
namespace {

namespace socket = desktop::dictation_socket;
using nlohmann::json;

constexpr std::string_view kStage = "online take";
constexpr std::string_view kNothingHeard = "Didn't hear anything. Hold the key and speak.";
// A take streams 16 kHz mono 16-bit audio.
constexpr double kCaptureBytesPerSecond = 16000.0 * 2;

void log(TakeId take, std::string_view text) {
  platform::stage_log_write(kStage, take_log_prefix(take) + " " + std::string(text));
}

// ---------------------------------------------------------------------------------------------
// A realtime line's message as a cloud event. The realtime protocol's own reader comes with the
// socket; until then a line speaks small JSON objects: {"type": "ready" | "live" | "final" |
// "advisory", "text": ...}. Anything else is nothing.
CloudTakeEvent read_cloud_message(std::string_view text) {
  const json value = json::parse(text, nullptr, false);
  if (!value.is_object()) return cloud::Nothing{};
  const auto type = value.value("type", std::string());
  const auto words = value.contains("text") && value["text"].is_string() ? value["text"].get<std::string>() : "";
  if (type == "ready") return cloud::Ready{};
  if (type == "live") return cloud::LiveWords{words, {}};
  if (type == "final") return cloud::FinalResult{std::make_shared<CloudTakeResult>(CloudTakeResult{std::string(text)})};
  if (type == "advisory") return cloud::Advisory{words};
  return cloud::Nothing{};
}

// The dictation rules and the spacing against the text before the caret; a rewrite that gives no
// answer keeps the text it was given. Paste thread.
std::string rewrite_final_text(insertion::InsertionServices& services, TakeId take, const std::string& text,
                               os::WindowId window, const json& rules) {
  std::string result = text;
  if (services.text_rewrite) {
    json request = rules.is_object() ? rules : json::object();
    request["policy"] = "textRewrite";
    request["operation"] = "apply";
    request["text"] = text;
    if (auto answer = services.text_rewrite(request.dump())) {
      const json parsed = json::parse(*answer, nullptr, false);
      if (parsed.is_object() && parsed.contains("text") && parsed["text"].is_string()) {
        result = parsed["text"].get<std::string>();
      }
    }
  }
  return insertion::apply_insertion_spacing(services, take, result, window, false, false).text;
}

std::string final_text(const CloudTakeResult& result) {
  const json value = json::parse(result.message, nullptr, false);
  if (!value.is_object() || !value.contains("text") || !value["text"].is_string()) return {};
  return value["text"].get<std::string>();
}

// ---------------------------------------------------------------------------------------------
// Without History nothing is written ahead, so delivery never asks this to save.
class NoHistory final : public TakeHistoryStore {
 public:
  void save_take_history(HistorySave, const DeliveryState&) override {}
  void save_take_history_nothing_kept(HistorySave) override {}
};

// Services of the other areas that delivery reads and that are not built into this road yet:
// they keep nothing and answer the plain defaults.
class PlainInsertionTexts final : public TextInsertion, public FieldEditLearning, public OneTimeHints {
 public:
  explicit PlainInsertionTexts(insertion::PasteService& paste) : paste_(paste) {}
  std::string not_inserted_message(std::string_view) override {
    return "It may not have been typed. Check the app before you paste it.";
  }
  void record_last_insertion(os::WindowId, std::string) override {}
  void drop_clear_record() override { paste_.forget_last_insertion(); }
  void learn_from_field_edits_start(std::string, std::optional<std::string>, os::WindowId) override {}
  std::optional<std::string> one_time_hint(std::string_view) override { return std::nullopt; }

 private:
  insertion::PasteService& paste_;
};


}  // namespace

class RoadDelivery {
 public:
  RoadDelivery(os::Desktop desktop, os::Clock& clock, insertion::PasteService& paste,
               std::function<std::optional<std::string>()> signed_in, std::shared_ptr<history::TakeHistoryLink> link)
      : history(std::move(link)),
        texts(paste),
        services{history ? static_cast<TakeHistoryStore&>(*history) : no_history, pill, texts, texts, texts, receipts,
                 desktop.foreground, desktop.windows, clock, std::move(signed_in)} {}

  std::shared_ptr<history::TakeHistoryLink> history;  // none: takes are not kept
  NoHistory no_history;
  PublishedTakePill pill;
  PlainInsertionTexts texts;
  DeliveryReceipts receipts;
  DeliveryServices services;
};

namespace {

// What a line's waiting thread tells the take thread besides its messages: how many it posted and
// why the line ended, so that an end is acted on only after the messages sent before it.
struct LineWatch {
  std::atomic<std::uint64_t> posted{0};
  std::atomic<bool> ended{false};
  std::mutex mutex;
  std::string why;  // under `mutex`
};

// One take as the road's take thread keeps it.
struct RoadTake {
  std::shared_ptr<CaptureHandle> capture;
  std::unique_ptr<socket::RealtimeConnection> line;
  std::shared_ptr<LineWatch> watch;
  std::uint64_t answers_applied = 0;  // the line's messages applied on the take thread
  LiveTakeCloud cloud;
  bool sealed = false;
  std::optional<DeliveryTarget> target;  // the application in front when the take started
  double seconds = 0;                    // of audio, once sealed
  bool this_pc = false;                  // decoded here from its audio once sealed: no line
};

// The take thread's step handlers and the take controller the step handling calls. Take thread
// only.
class RoadHandlers final : public TakeStepHandlers, public TakeController {
 public:
  RoadHandlers(RoadShared& shared, TakeSender sender)
      : shared_(shared), sender_(std::move(sender)), started_at_(shared.clock->monotonic_now()) {
    if (shared_.realtime) {
      if (auto executor = shared_.realtime->take_executor_new(16)) executor_ = std::move(*executor);
    }
  }
  ~RoadHandlers() override {
    for (auto& [id, take] : takes_) {
      if (take.line) online::close_realtime_line(std::move(take.line));
    }
  }

  // --- TakeStepHandlers
  base::Status apply_take_step(TakeStep step, TakeThreadState& state) override {
    state_ = &state;
    if (const auto* answer = std::get_if<step::CloudAnswer>(&step)) {
      if (auto found = takes_.find(answer->take_id); found != takes_.end()) ++found->second.answers_applied;
    }
    auto status = handle_take_step(std::move(step), *this);
    state_ = nullptr;
    return status;
  }
  void run_take_timer(TakeThreadState& state) override {
    // A line that ended before its final result: the take ends, unless a final result waits for
    // the seal.
    std::vector<TakeId> broken;
    for (const auto& [id, take] : takes_) {
      if (take.line && take.watch && take.watch->ended.load() &&
          take.answers_applied == take.watch->posted.load() && !take.cloud.final_result) {
        broken.push_back(id);
      }
    }
    state_ = &state;
    for (const TakeId take : broken) {
      // A line on which the service never said anything was never made: this PC takes over.
      if (shared_.local && takes_[take].watch->posted.load() == 0) {
        decode_on_this_pc(take, line_end_reason(takes_[take]));
      } else {
        end_line_lost(take);
      }
    }
    state_ = nullptr;
  }
  bool is_ask_take(TakeId) override { return false; }
  bool end_ask_take(TakeId) override { return false; }
  void notify_take_ended(TakeId take, std::uint8_t) override { forget(take); }

  // --- TakeController
  std::optional<LiveTakeView> find_live_take(TakeId take) override {
    auto found = takes_.find(take);
    if (found == takes_.end()) return std::nullopt;
    return LiveTakeView{found->second.line != nullptr, found->second.sealed, &found->second.cloud};
  }
  std::map<TakeId, std::shared_ptr<LocalCleanupTake>>& awaiting_local_cleanup() override { return cleanup_; }
  DeliveryTables& delivery_tables() override { return tables_; }
  const DeliveryServices& delivery_services() override { return shared_.delivery->services; }
  os::Clock& clock() override { return *shared_.clock; }
  os::SteadyTime started_at() override { return started_at_; }

  void lifecycle_step(TakeLifecycleEvent event) override {
    std::visit([this](auto& e) { on(e); }, event);
  }
  void translation_step(TakeId, std::shared_ptr<TranslationAnswer>) override {}
  void count_online_outcome(const ComposerAnswer&, double) override {}
  void online_outcome_step(TakeId, std::shared_ptr<ComposerAnswer>) override {}
  void local_words_step(TakeId take, std::shared_ptr<LocalWordsResult> result) override {
    auto found = takes_.find(take);
    if (found == takes_.end() || !found->second.this_pc || !result) return;  // cancelled meanwhile
    auto& words = result->words;
    if (!words && words.error().code != local_speech::kNoSpeech) {
      log(take, "this PC could not decode the take (" + words.error().code + ": " + words.error().message + ")");
      forget(take);
      publish_take_pill_state(take, pill_unfinished_notice());
      return;
    }
    if (!words || words->empty()) {
      log(take, "this PC heard no words");
      end_nothing_heard(take);
      return;
    }
    log(take, "decoded on this PC");
    deliver(take, std::move(*words));
  }
  void final_result_step(TakeId take, std::shared_ptr<CloudTakeResult> result) override {
    auto found = takes_.find(take);
    if (found == takes_.end()) return;
    const std::string text = result ? final_text(*result) : std::string();
    if (found->second.line) online::close_realtime_line(std::move(found->second.line));
    if (text.empty()) {
      log(take, "final result without words");
      end_nothing_heard(take);
      return;
    }
    deliver(take, text);
  }
  void close_online_standby(std::string_view) override {}
  std::optional<double> online_breaker_hold() override { return std::nullopt; }
  void deliver_take_text(TakeId take, LocalCleanupTake, std::string text, std::optional<std::string>) override {
    deliver(take, std::move(text));
  }

 private:
  void on(TakeStart& start) {
    const TakeId take = start.take_id;
    RoadTake record;
    record.capture = start.capture;
    record.watch = std::make_shared<LineWatch>();
    if (auto app = shared_.delivery->services.foreground.foreground_app()) {
      record.target = DeliveryTarget{app->image_path, std::nullopt, app->window};
    }
    if (shared_.insertion) insertion::start_context_capture(*shared_.insertion, take);
    auto line = open_line(take, start.capture, record.watch);
    if (!line && shared_.local && start.capture && start.capture->audio) {
      takes_[take] = std::move(record);
      if (state_) state_->live_takes[take] = TakeRecord{take, nullptr};
      decode_on_this_pc(take, line.error());
      return;
    }
    if (!line) {
      log(take, "not sent: " + line.error());
      if (shared_.shortcut) shared_.shortcut->post(msg::NotSent{take});
      publish_take_pill_state(take, warning_notice(line.error()));
      return;
    }
    record.line = std::move(*line);
    takes_[take] = std::move(record);
    if (state_) state_->live_takes[take] = TakeRecord{take, nullptr};
    log(take, "streaming on a realtime line");
  }
  void on(TakeKeyUp& key_up) {
    if (!takes_.contains(key_up.take_id)) return;
    publish_take_pill_state(key_up.take_id, PillState{PillWorking{"Transcribing"}});
  }
  void on(TakeSealed& sealed) {
    const TakeId take = sealed.take_id;
    auto found = takes_.find(take);
    if (found == takes_.end()) return;
    RoadTake& record = found->second;
    record.sealed = true;
    const auto closed = record.capture && record.capture->audio ? record.capture->audio->capture()->close()
                                                                : socket::CaptureBuffer::Closed{0, false};
    record.seconds = static_cast<double>(closed.length) / kCaptureBytesPerSecond;
    log(take, "audio sealed (complete=" + std::string(sealed.complete ? "true" : "false") + ", " +
                  std::to_string(closed.length) + " bytes)");
    if (closed.length == 0) {
      // Nothing was recorded: no answer is waited for.
      if (record.line) online::close_realtime_line(std::move(record.line));
      end_nothing_heard(take);
      return;
    }
    if (record.this_pc) {
      start_local_decode(take, record);
      return;
    }
    if (record.cloud.final_result) {
      auto result = std::move(record.cloud.final_result);
      final_result_step(take, std::move(result));
    }
  }
  void on(TakeCancel& cancel) {
    const TakeId take = cancel.take_id.value_or(takes_.empty() ? 0 : takes_.rbegin()->first);
    auto found = takes_.find(take);
    if (found == takes_.end()) return;
    if (found->second.line) online::close_realtime_line(std::move(found->second.line));
    forget(take);
    log(take, "cancelled by the person");
    publish_take_pill_state(take, PillState{PillRest{}});
  }

  // The protocol's capability message with the account's words, when there are any.
  std::string start_message(const std::string& entry_id) const {
    std::string start = socket::realtime_capabilities(entry_id, 16000);
    const auto words = shared_.account_words ? shared_.account_words() : nullptr;
    if (!words) return start;
    auto message = nlohmann::json::parse(start, nullptr, false);
    if (!message.is_object()) return start;
    if (auto terms = desktop::my_words_windows::take_context_terms(*words, {}); !terms.empty()) {
      message["contextTerms"] = std::move(terms);
    }
    if (auto corrections = desktop::my_words_windows::cleanup_words_value(words.get())) {
      message["cleanupWords"] = std::move(*corrections);
    }
    return message.dump();
  }

  std::expected<std::unique_ptr<socket::RealtimeConnection>, std::string> open_line(
      TakeId take, const std::shared_ptr<CaptureHandle>& capture, const std::shared_ptr<LineWatch>& watch) {
    if (!shared_.realtime || !executor_) return std::unexpected("no realtime runtime");
    if (!capture || !capture->audio) return std::unexpected("no capture");
    online::RealtimeLineRequest request;
    request.origin = shared_.origin;
    request.address = shared_.address;
    request.token = shared_.token;
    request.callback = [sender = sender_, take, watch](const socket::LineEvent& event) {
      if (event.kind == socket::LineEvent::Kind::ended) {
        {
          std::lock_guard lock(watch->mutex);
          watch->why = event.text;
        }
        watch->ended.store(true);
        return;
      }
      if (event.kind != socket::LineEvent::Kind::message || event.binary) return;
      watch->posted.fetch_add(1);
      (void)sender.send(step::CloudAnswer{take, std::make_shared<CloudEvent>(CloudEvent{read_cloud_message(event.text)})});
    };
    auto line = online::open_realtime_line(*shared_.realtime, *executor_, std::move(request));
    if (!line) return std::unexpected(line.error());
    socket::CaptureAdmission admission;
    admission.entry_id = "take-" + std::to_string(take);
    auto claim = (*line)->claim(socket::take_request_new(admission, {}, start_message(admission.entry_id)),
                                capture->audio->capture());
    if (!claim || !*claim) {
      online::close_realtime_line(std::move(*line));
      return std::unexpected(claim ? "the line refused the take"
                                   : "the line refused the take (" +
                                         std::string(socket::take_executor_error_name(claim.error())) + ")");
    }
    return std::move(*line);
  }

  static std::string line_end_reason(RoadTake& record) {
    std::lock_guard lock(record.watch->mutex);
    return record.watch->why;
  }

  // The take goes on without a line; its audio is decoded here once it is sealed.
  void decode_on_this_pc(TakeId take, const std::string& why) {
    RoadTake& record = takes_[take];
    if (record.line) online::close_realtime_line(std::move(record.line));
    record.this_pc = true;
    log(take, "online did not start (" + why + "): this PC");
    if (record.sealed) start_local_decode(take, record);
  }

  void start_local_decode(TakeId take, RoadTake& record) {
    auto samples = record.capture->audio->capture()->samples();
    log(take, "decoding " + std::to_string(samples.size()) + " samples on this PC");
    shared_.local->transcribe(std::move(samples), std::string(),
                              [sender = sender_, take](local_speech::LocalWords words) {
                                (void)sender.send(step::LocalWords{
                                    take, std::make_shared<LocalWordsResult>(LocalWordsResult{std::move(words)})});
                              });
  }

  void end_line_lost(TakeId take) {
    auto found = takes_.find(take);
    if (found == takes_.end()) return;
    RoadTake& record = found->second;
    const std::string why = line_end_reason(record);
    log(take, record.sealed ? "the line ended without a final result (" + why + ")"
                            : "ended before its seal (" + why + ")");
    if (record.line) online::close_realtime_line(std::move(record.line));
    forget(take);
    publish_take_pill_state(take, pill_unfinished_notice());
  }

  void end_nothing_heard(TakeId take) {
    forget(take);
    publish_take_pill_state(take, PillState{PillNotice{"micOff", std::string(kNothingHeard), std::nullopt, false,
                                                       std::nullopt}});
  }

  void forget(TakeId take) {
    takes_.erase(take);
    if (state_) state_->live_takes.erase(take);
  }

  // Writes the take ahead into History before it is typed; its delivery state follows with the
  // typed-words step. None without History.
  std::optional<HistorySave> write_ahead(const RoadTake* record, const std::string& text,
                                         const std::optional<std::string>& account) {
    auto& link = shared_.delivery->history;
    if (!link) return std::nullopt;
    TakeEntry entry;
    entry.entry_id = base::Uuid::v4().to_string();
    entry.text = text;
    entry.account = account;
    if (record) {
      entry.target = record->target;
      entry.length_seconds = record->seconds;
    }
    link->write_ahead(entry);
    return HistorySave{std::move(entry.entry_id)};
  }

  // Hands the text to the paste thread; its outcome comes back as the take's typed-words step.
  void deliver(TakeId take, std::string text) {
    PendingDelivery pending;
    pending.text = text;
    pending.posted_at = std::make_shared<SharedCell<os::SteadyTime>>();
    pending.account = shared_.delivery->services.signed_in_account ? shared_.delivery->services.signed_in_account() : std::nullopt;
    const auto found = takes_.find(take);
    pending.history = write_ahead(found == takes_.end() ? nullptr : &found->second, text, pending.account);
    std::optional<std::string> entry_id;
    if (pending.history) {
      entry_id = pending.history->entry_id;
      pending.second_text = *entry_id;
    }
    forget(take);
    tables_.pending_deliveries[take] = std::move(pending);
    tables_.current_take = take;
    publish_take_pill_state(take, PillState{PillWorking{"Typing"}});
    log(take, "typing " + std::to_string(text.size()) + " bytes");
    shared_.paste->submit_paste_request(
        take,
        [text, take, insertion = shared_.insertion, rules = shared_.dictation_rules, link = shared_.delivery->history,
         entry_id](const std::optional<insertion::PasteTarget>& target)
            -> std::expected<insertion::PastePlan, std::string> {
          if (!target) return std::unexpected(std::string(kNoFocusedApp));
          insertion::PastePlan plan;
          plan.text = insertion ? rewrite_final_text(*insertion, take, text, target->window, rules) : text;
          // History keeps the words as they are typed, and where.
          if (link && entry_id) {
            link->set_typed_text(*entry_id, plan.text,
                                 DeliveryTarget{target->image_path, std::nullopt, target->window});
          }
          return plan;
        },
        [sender = sender_, take](const insertion::PasteOutcome& outcome) {
          auto result = std::make_shared<InsertionResult>();
          if (outcome.failure) {
            result->refusal = *outcome.failure;
          } else {
            auto& pasted = result->pasted.outcome;
            pasted.verdict = outcome.keys == insertion::kKeysSome ? TypedVerdict::Ambiguous : TypedVerdict::Posted;
            if (outcome.target) {
              pasted.target = DeliveryTarget{outcome.target->image_path, std::nullopt, outcome.target->window};
            }
          }
          (void)sender.send(step::TypedWords{take, std::move(result)});
        });
  }

  RoadShared& shared_;
  TakeSender sender_;
  os::SteadyTime started_at_;
  std::shared_ptr<socket::TakeExecutor> executor_;
  TakeThreadState* state_ = nullptr;  // set while a step is applied
  std::map<TakeId, RoadTake> takes_;
  std::map<TakeId, std::shared_ptr<LocalCleanupTake>> cleanup_;
  DeliveryTables tables_;
};


}  // namespace

void RoadDeliveryDeleter::operator()(RoadDelivery* delivery) const { delete delivery; }

std::unique_ptr<RoadDelivery, RoadDeliveryDeleter> make_road_delivery(
    os::Desktop desktop, os::Clock& clock, insertion::PasteService& paste,
    std::function<std::optional<std::string>()> signed_in, std::shared_ptr<history::TakeHistoryLink> history) {
  if (!signed_in) signed_in = signed_in_account_now;
  return std::unique_ptr<RoadDelivery, RoadDeliveryDeleter>(
      new RoadDelivery(desktop, clock, paste, std::move(signed_in), std::move(history)));
}

std::unique_ptr<TakeStepHandlers> make_road_handlers(RoadShared& shared, const TakeSender& sender) {
  return std::make_unique<RoadHandlers>(shared, sender);
}

std::string realtime_address_of(const std::string& origin) {
  return online::realtime_socket_url(origin).value_or("");
}

}  // namespace zuvo::hub::dictation::take::assembly
