#pragma once
// Small pieces beside the vocabulary code: display names of shortcut keys, the recent stage-log
// lines the developer page shows, the words of a text, and one text field of a synced entity.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::my_words_windows {

// "Backspace", "Left Shift", "A", "Num9", "F12", ...; "VK 0x0C" for codes without a name.
std::string key_display_name(std::uint32_t code);

struct StageLine {
  std::int64_t time_ms = 0;
  std::string stage;
  std::string detail;
  bool timed = false;
  std::uint64_t duration_ms = 0;
  bool plain = true;   // the stage, lower-cased, holds neither "inject" nor "type"
  bool slow = false;   // timed and over 1,000 ms
};

// The newest stage-log lines, newest first, at most 400. Thread-safe: one lock guards the list.
class RecentStageLines {
 public:
  void remember(std::int64_t time_ms, std::string_view stage, std::string_view detail, bool timed,
                std::uint64_t duration_ms);
  // The newest 150.
  std::vector<StageLine> recent() const;
  void clear();

 private:
  mutable std::mutex mu_;  // guards lines_
  std::deque<StageLine> lines_;
};

// The process-wide list the stage-log hook fills and the developer page reads.
RecentStageLines& recent_stage_lines_list();
void remember_stage_line(std::int64_t time_ms, std::string_view stage, std::string_view detail, bool timed,
                         std::uint64_t duration_ms);
std::vector<StageLine> recent_stage_lines();
void clear_recent_stage_lines();

// ASCII punctuation and the curly quotes and ellipsis removed from both ends.
std::string_view trim_word_punctuation(std::string_view word);
// The distinct lower-cased words of a text, in text order.
std::vector<std::string> words_of_text(std::string_view text);

// The field's text when it is {"state":"value","value":<string>}; else none.
std::optional<std::string> synced_field_text(const nlohmann::json& fields, std::string_view name);

}  // namespace zuvo::desktop::my_words_windows
