#include "core/desktop_dictation/correction/word_lists.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/desktop_dictation/correction/text_forms.h"

namespace zuvo::core::desktop_dictation::correction {
namespace {

// A sorted list of views into the compiled-in text, which lives for the whole process.
class WordSet {
 public:
  explicit WordSet(std::string_view text) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = trim_white_space(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      if (line.empty() || line.front() == '#') continue;
      words_.push_back(line);
    }
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
  }

  bool contains(std::string_view word) const { return std::binary_search(words_.begin(), words_.end(), word); }
  std::size_t size() const { return words_.size(); }

 private:
  std::vector<std::string_view> words_;
};

const WordSet& everyday_words() {
  static const WordSet set(everyday_words_text());
  return set;
}

const WordSet& first_names() {
  static const WordSet set(first_names_text());
  return set;
}

constexpr std::array<std::string_view, 42> kNumberWords = {
    "zero",     "one",      "two",     "three",   "four",    "five",    "six",     "seven",
    "eight",    "nine",     "ten",     "eleven",  "twelve",  "thirteen", "fourteen", "fifteen",
    "sixteen",  "seventeen", "eighteen", "nineteen", "twenty", "thirty", "forty",   "fifty",
    "sixty",    "seventy",  "eighty",  "ninety",  "hundred", "thousand", "million", "billion",
    "first",    "second",   "third",   "fourth",  "fifth",   "half",    "quarter", "dozen",
    "noon",     "midnight"};

constexpr std::array<std::string_view, 25> kDateOrTimeWords = {
    "monday",  "tuesday",  "wednesday", "thursday", "friday",    "saturday", "sunday",
    "january", "february", "march",     "april",    "may",       "june",     "july",
    "august",  "september", "october",  "november", "december",  "today",    "tomorrow",
    "yesterday", "tonight", "am",       "pm"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace

bool is_everyday_word(std::string_view word) {
  const std::string straight = straighten_apostrophes(word);
  const WordSet& set = everyday_words();
  if (set.contains(straight)) return true;
  if (straight.size() >= 2 && straight.ends_with("'s")) {
    return set.contains(std::string_view(straight).substr(0, straight.size() - 2));
  }
  return false;
}

bool is_common_first_name(std::string_view key) { return first_names().contains(key); }
bool is_number_word(std::string_view key) { return listed(kNumberWords, key); }
bool is_date_or_time_word(std::string_view key) { return listed(kDateOrTimeWords, key); }

std::size_t everyday_word_count() { return everyday_words().size(); }
std::size_t common_first_name_count() { return first_names().size(); }

}  // namespace zuvo::core::desktop_dictation::correction
