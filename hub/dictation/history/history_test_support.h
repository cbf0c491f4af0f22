#pragma once
// Test support: a History folder in a temp folder, a context whose sign-in and settings the test
// sets, a store whose writes can be made to fail, and the "history" stage-log lines.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hub/dictation/history/history_owner.h"
#include "hub/dictation/history/history_store.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::history::testing {

class FailableStore final : public HistoryStore {
 public:
  FailableStore(std::unique_ptr<HistoryStore> inner, std::shared_ptr<std::atomic<bool>> fail)
      : inner_(std::move(inner)), fail_(std::move(fail)) {}
  base::Result<std::string> launch_check() override { return inner_->launch_check(); }
  base::Status write_file(std::string_view name, std::string_view bytes) override {
    if (*fail_) return base::fail("io", "disk refused");
    return inner_->write_file(name, bytes);
  }
  base::Result<ReadEntries> read_entries(const std::optional<std::string>& bytes) override {
    return inner_->read_entries(bytes);
  }
  base::Result<std::string> encode_entries(const HistoryRows& rows) override { return inner_->encode_entries(rows); }

 private:
  std::unique_ptr<HistoryStore> inner_;
  std::shared_ptr<std::atomic<bool>> fail_;
};

// The "history" lines written while it lives.
class HistoryLines {
 public:
  HistoryLines() {
    platform::stage_log_set_developer_sink(
        [this](std::int64_t, std::string_view stage, std::string_view detail, std::optional<std::uint64_t>) {
          if (stage != "history") return;
          std::lock_guard lock(mutex_);
          lines_.emplace_back(detail);
        });
  }
  ~HistoryLines() { platform::stage_log_set_developer_sink({}); }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool has(std::string_view line) const {
    for (const auto& l : lines()) {
      if (l == line) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

inline StoreOpener failable_opener(std::shared_ptr<std::atomic<bool>> fail) {
  return [fail](const std::filesystem::path& folder) -> base::Result<std::unique_ptr<HistoryStore>> {
    auto inner = open_plain_history_store(folder);
    if (!inner) return std::unexpected(inner.error());
    return std::unique_ptr<HistoryStore>(std::make_unique<FailableStore>(std::move(*inner), fail));
  };
}

}  // namespace zuvo::hub::dictation::history::testing
