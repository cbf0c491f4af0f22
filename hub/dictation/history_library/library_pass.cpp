#include "hub/dictation/history_library/library_pass.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <fmt/format.h>

#include "base/utf.h"
#include "desktop/history_windows/lane_messages.h"
#include "desktop/history_windows/library_commands.h"
#include "desktop/history_windows/row_list.h"
#include "hub/dictation/history/history_entries.h"
#include "hub/dictation/history/history_log.h"
#include "os/files/known_folders.h"
#include "os/process/process_facts.h"

namespace zuvo::hub::dictation::history_library {

namespace hw = desktop::history_windows;
using history::history_log;
using history::HistoryOwner;
using history::id8;
using nlohmann::json;

namespace {

constexpr std::string_view kLane = "history";

std::optional<std::string> environment_value(const char* name) {
  auto value = os::process_environment()(name);
  if (!value || !base::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

// The members of a row that name its application, for the artwork thread.
json app_of(const hw::HistoryEntry& entry) {
  json app = json::object();
  for (const char* name : {"exe", "appName", "website"}) {
    if (const auto it = entry.find(name); it != entry.end()) app[name] = *it;
  }
  return app;
}

// Holds the history-write activity up for one publish command.
class WriteActivity {
 public:
  explicit WriteActivity(const LibraryPassServices& services) : services_(services) {
    if (services_.raise_history_write) services_.raise_history_write();
  }
  ~WriteActivity() {
    if (services_.lower_history_write) services_.lower_history_write();
  }
  WriteActivity(const WriteActivity&) = delete;
  WriteActivity& operator=(const WriteActivity&) = delete;

 private:
  const LibraryPassServices& services_;
};

}  // namespace

struct LibraryPass::Running {
  base::NamedThread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

LibraryPass::LibraryPass(LibraryPassServices services, ArtworkKeys& keys)
    : services_(std::move(services)), keys_(keys) {}

LibraryPass::~LibraryPass() {
  for (auto& running : artwork_threads_) running->thread.request_stop();
  for (auto& running : artwork_threads_) (void)running->thread.join();
}

std::optional<hw::SourceDevice> LibraryPass::source_device(std::string_view account) {
  if (device_cache_ && device_cache_->first == account) return device_cache_->second;
  auto computer = services_.computer_name ? services_.computer_name() : environment_value("COMPUTERNAME");
  if (computer && !base::is_valid_utf8(*computer)) computer.reset();
  const auto device_id = services_.account_device_id ? services_.account_device_id(account) : std::nullopt;
  if (!device_id) return std::nullopt;
  auto descriptor = hw::history_source_device_descriptor(*device_id, computer);
  if (!descriptor) return std::nullopt;
  device_cache_.emplace(std::string(account), *descriptor);
  return descriptor;
}

void LibraryPass::run(HistoryOwner& owner) {
  owner.last_library_step = std::chrono::steady_clock::now();
  if (!owner.on()) return;
  if (services_.push_library_deletes) services_.push_library_deletes(owner);
  if (services_.push_library_edits) services_.push_library_edits(owner);
  if (services_.apply_account_retention) services_.apply_account_retention(owner);

  const auto account = owner.signed_in();
  if (!account) return;
  auto waiting = history::pending_library_saves(owner.rows, account);
  if (waiting.empty()) return;
  std::reverse(waiting.begin(), waiting.end());  // the list is newest first
  if (!services_.lane_request) return;

  auto epochs_reply = services_.lane_request(*account, kLane, hw::collection_epochs_command());
  if (!epochs_reply) {
    history_log(fmt::format("library not ready ({}): {} rows wait", epochs_reply.error().code, waiting.size()));
    return;
  }
  const auto epochs = hw::collection_epochs_from_reply(*epochs_reply);
  if (!epochs) {
    history_log("library epochs unreadable; rows wait");
    return;
  }

  std::optional<std::string> time_zone =
      services_.time_zone_name ? services_.time_zone_name() : os::time_zone_id(os::process_environment());
  if (time_zone && time_zone->find('/') == std::string::npos) time_zone.reset();
  const auto device = source_device(*account);

  bool any_reply = false;
  std::size_t receipts = 0;
  std::vector<ArtworkJob> jobs;
  for (const auto& id : waiting) {
    const hw::HistoryEntry* entry = hw::find_named_record(owner.rows, id);
    if (entry == nullptr) continue;
    auto command = hw::finalize_text_command(*entry, epochs->history, epochs->usage, time_zone, device);
    if (!command) continue;

    WriteActivity activity(services_);
    auto reply = services_.lane_request(*account, kLane, std::move(*command));
    if (!reply) {
      history_log(fmt::format("library: take {} not saved ({})", id8(id), reply.error().code));
      if (reply.error().code == "sync_store") continue;
      break;
    }
    any_reply = true;
    if (!hw::receipt_matches_take(*reply, id)) {
      history_log(fmt::format("library: take {} gave no receipt", id8(id)));
      continue;
    }
    hw::mark_entry_library_saved(owner.rows, id);
    ++receipts;
    if (!services_.artwork_body) continue;
    const hw::HistoryEntry* saved = hw::find_named_record(owner.rows, id);
    if (saved == nullptr) continue;
    if (auto key = keys_.claim(*account, *saved)) jobs.push_back({std::move(*key), app_of(*saved)});
  }

  if (any_reply && services_.drop_library_view) services_.drop_library_view();
  if (receipts > 0) history::save_history_rows(owner, "library receipts");
  if (!jobs.empty()) start_artwork(std::move(jobs), *account);
}

void LibraryPass::start_artwork(std::vector<ArtworkJob> jobs, const std::string& account) {
  std::erase_if(artwork_threads_, [](const std::unique_ptr<Running>& running) {
    if (!running->done->load()) return false;
    (void)running->thread.join();
    return true;
  });
  std::vector<std::string> handed;
  handed.reserve(jobs.size());
  for (const auto& job : jobs) handed.push_back(job.key);
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto started = base::NamedThread::spawn(
      std::string(kArtworkThreadName),
      [body = services_.artwork_body, jobs = std::move(jobs), account, &keys = keys_,
       done](std::stop_token stop) mutable {
        struct MarkDone {
          std::atomic<bool>& done;
          ~MarkDone() { done.store(true); }
        } mark{*done};
        body(std::move(jobs), std::move(account), keys, std::move(stop));
      },
      services_.artwork_thread_options);
  if (!started) {
    keys_.release(handed);  // a later pass hands them over anew
    return;
  }
  artwork_threads_.push_back(std::make_unique<Running>(Running{std::move(*started), std::move(done)}));
}

std::function<void(HistoryOwner&)> make_library_pass(std::shared_ptr<LibraryPass> pass) {
  return [pass = std::move(pass)](HistoryOwner& owner) { pass->run(owner); };
}

}  // namespace zuvo::hub::dictation::history_library
