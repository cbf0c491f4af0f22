// The History page over a history of 100,000 entries: reading a sealed `history.json` written
// once through the store, then building the first page (150 rows) and a later one (1,500 rows,
// after nine "show more"), plus a search. Peak memory is reported as the counter peak_rss_kib.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/history_sealer.h"
#include "desktop/history_windows/page_builder.h"
#include "desktop/history_windows/sealed_rows.h"
#include "os/protect/protected_store.h"

namespace {

namespace hw = zuvo::desktop::history_windows;

constexpr int kEntries = 100'000;
constexpr std::int64_t kNow = 1'741'183'200'000;  // 2025-03-05T14:00:00Z

double peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6));
  return 0;
}

struct Fixture {
  std::filesystem::path folder;
  std::unique_ptr<zuvo::os::ProtectedStore> store;
  hw::PayloadSealer sealer;
  std::string file_text;

  Fixture() {
    folder = std::filesystem::temp_directory_path() / fmt::format("zuvo-history-bench-{}", std::random_device{}());
    std::filesystem::create_directories(folder);
    store = zuvo::os::make_user_protected_store(folder / "key");
    sealer = hw::history_sealer(*store);
    static constexpr const char* kApps[] = {"C:\\Program Files\\Slack\\slack.exe", "C:\\Windows\\notepad.exe",
                                            "C:\\Code\\Code.exe", "C:\\Chrome\\chrome.exe", "C:\\x\\Tool.exe"};
    std::mt19937 random(7);
    hw::HistoryRows rows;
    rows.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      std::array<std::uint8_t, 16> bytes{};
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      hw::NewHistoryEntry input;
      input.id = hw::uuid_v4_text(bytes);
      input.text = fmt::format("Dictation number {} about the quarterly plan and the next steps for the team", i);
      input.created_at_ms = kNow - std::int64_t{i} * 7 * 60'000;  // one every seven minutes, newest first
      input.seconds = 4.5;
      input.exe = kApps[i % 5];
      input.raw_transcript = "um " + input.text;
      input.delivery.kind = i % 50 == 0 ? hw::InitialDelivery::Kind::not_inserted : hw::InitialDelivery::Kind::delivered_posted;
      if (i % 50 == 0) input.delivery.reason = "focusLost";
      auto entry = hw::write_history_entry_json(input);
      rows.push_back(hw::HistoryRow{true, std::move(*entry), *hw::history_id_upper(input.id), std::nullopt});
    }
    auto text = hw::write_history_rows(rows, sealer);
    if (!text) throw std::runtime_error(text.error().message);
    std::ofstream(folder / "history.json", std::ios::binary) << *text;
  }
  ~Fixture() { std::filesystem::remove_all(folder); }

  hw::HistoryRows load() const {
    std::ifstream in(folder / "history.json", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto read = hw::read_history_rows(bytes.str(), sealer);
    if (!read) throw std::runtime_error("history.json did not read");
    return std::move(read->rows);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

const hw::HistoryRows& loaded() {
  static const hw::HistoryRows rows = fixture().load();
  return rows;
}

void BM_HistoryLoad(benchmark::State& state) {
  for (auto _ : state) {
    auto rows = fixture().load();
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["peak_rss_kib"] = peak_rss_kib();
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void page(benchmark::State& state, std::optional<std::uint64_t> limit, std::string query) {
  hw::HistoryPageInputs inputs;
  inputs.entries = loaded();
  hw::HistoryPageRequest request;
  request.limit = limit;
  request.query = std::move(query);
  const hw::HistoryLibraryContext library;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto built = hw::build_history_page(inputs, request, library, kNow);
    bytes = hw::history_page_json(built).dump().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_kib"] = peak_rss_kib();
}

void BM_HistoryFirstPage(benchmark::State& state) { page(state, 150, ""); }
void BM_HistoryLaterPage(benchmark::State& state) { page(state, 1500, ""); }
void BM_HistorySearchPage(benchmark::State& state) { page(state, 150, "Quarterly PLAN 9999"); }
BENCHMARK(BM_HistoryFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryLaterPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistorySearchPage)->Unit(benchmark::kMillisecond);

}  // namespace
