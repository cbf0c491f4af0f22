#pragma once
// Test support: the real History store over a test user key, whose publications can be made to
// fail, the entries of `history.json` read back, and the "history" stage-log lines.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "desktop/history_windows/sealed_rows.h"
#include "hub/dictation/history/history_owner.h"
#include "hub/dictation/history/store_opener.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::history::testing {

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

// The user key of a test History folder: beside the folder, never in it.
inline std::filesystem::path test_key_file(const std::filesystem::path& folder) {
  return folder.parent_path() / "user-key" / "key";
}

// The hub's opener over the test user key; publications fail while `*fail` is set.
inline StoreOpener failable_opener(std::shared_ptr<std::atomic<bool>> fail = {}) {
  return [fail](const std::filesystem::path& folder) {
    std::shared_ptr<os::ProtectedStore> protect = os::make_user_protected_store(test_key_file(folder));
    auto publish = [fail](const std::filesystem::path& path, std::string_view bytes) {
      if (fail && *fail) return false;
      return desktop::history::store::write_file_staged(path, bytes);
    };
    return history_store_opener(std::move(protect), publish)(folder);
  };
}

// The entries of the folder's `history.json` as the test user opens them (locked rows as null);
// null when the file is missing or unreadable.
inline nlohmann::json file_entries(const std::filesystem::path& folder) {
  auto bytes = base::read_file(folder / "history.json", 1 << 26);
  if (!bytes) return nullptr;
  auto protect = os::make_user_protected_store(test_key_file(folder));
  auto read = desktop::history_windows::read_history_rows(*bytes, desktop::history_windows::history_sealer(*protect));
  if (!read) return nullptr;
  nlohmann::json out = nlohmann::json::array();
  for (const auto& row : read->rows) out.push_back(row.readable ? row.entry : nlohmann::json(nullptr));
  return out;
}

}  // namespace zuvo::hub::dictation::history::testing
