#include "hub/dictation/history/history_store.h"

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/lock_file.h"

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;

class PlainHistoryStore final : public HistoryStore {
 public:
  PlainHistoryStore(std::filesystem::path folder, base::LockFile lock)
      : folder_(std::move(folder)), lock_(std::move(lock)) {}

  base::Result<std::string> launch_check() override { return std::string("plain store, this process writes"); }

  base::Status write_file(std::string_view name, std::string_view bytes) override {
    return base::write_file_atomically(folder_ / std::string(name), bytes);
  }

  base::Result<ReadEntries> read_entries(const std::optional<std::string>& bytes) override {
    ReadEntries out;
    if (!bytes) return out;
    json value = json::parse(*bytes, nullptr, false);
    if (value.is_discarded() || !value.is_array()) return base::fail("unreadable", "history.json is not a list of rows");
    for (auto& element : value) {
      if (element.is_object()) {
        out.rows.push_back(HistoryItem::of(std::move(element)));
        ++out.plain;
      } else {
        // Kept as it is: a row this build cannot open still belongs to the file.
        out.rows.push_back(HistoryItem{std::nullopt, std::move(element)});
        ++out.locked;
      }
    }
    if (out.rows.size() > 1) sort_history_entries(out.rows);
    return out;
  }

  base::Result<std::string> encode_entries(const HistoryRows& rows) override {
    json list = json::array();
    for (const auto& item : rows) list.push_back(item.object ? *item.object : item.stored);
    try {
      return list.dump();
    } catch (const json::exception& e) {
      return base::fail("invalid_value", e.what());
    }
  }

 private:
  std::filesystem::path folder_;
  base::LockFile lock_;
};

}  // namespace

base::Result<std::unique_ptr<HistoryStore>> open_plain_history_store(const std::filesystem::path& folder) {
  auto lock = base::LockFile::try_lock(folder / "history.json.lock");
  if (!lock) return std::unexpected(lock.error());
  return std::unique_ptr<HistoryStore>(std::make_unique<PlainHistoryStore>(folder, std::move(*lock)));
}

}  // namespace zuvo::hub::dictation::history
