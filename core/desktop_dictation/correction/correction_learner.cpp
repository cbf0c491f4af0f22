#include "core/desktop_dictation/correction/correction_learner.h"

#include <algorithm>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "core/desktop_dictation/correction/text_forms.h"
#include "core/desktop_dictation/correction/word_checks.h"
#include "core/desktop_dictation/correction/word_distance.h"
#include "core/desktop_dictation/correction/word_lists.h"
#include "core/desktop_dictation/correction/word_shapes.h"

namespace zuvo::core::desktop_dictation::correction {
namespace {

using WordList = std::vector<std::string>;

struct Hunk {
  WordList old_words;
  WordList new_words;
  bool at_end = false;  // the typed words run to the end of the typed text
};

WordList slice(const WordList& words, std::size_t from, std::size_t to) {
  return WordList(words.begin() + static_cast<std::ptrdiff_t>(from), words.begin() + static_cast<std::ptrdiff_t>(to));
}

// Replacements between the matches of a longest common subsequence of the two word lists.
std::vector<Hunk> find_hunks(const WordList& typed, const WordList& edited) {
  const std::size_t n = typed.size();
  const std::size_t m = edited.size();
  if (n == 0 || m == 0) return {};
  // 16-bit counts suffice: the size limit keeps each side to about 4,100 words.
  const std::size_t width = m + 1;
  std::vector<std::uint16_t> lcs((n + 1) * width, 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return lcs[i * width + j]; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      at(i, j) = typed[i] == edited[j] ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                                       : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> matches;
  for (std::size_t i = 0, j = 0; i < n && j < m;) {
    if (typed[i] == edited[j]) {
      matches.emplace_back(i++, j++);
    } else if (at(i + 1, j) < at(i, j + 1)) {
      ++j;
    } else {
      ++i;
    }
  }
  matches.emplace_back(n, m);

  std::vector<Hunk> hunks;
  std::size_t from_i = 0;
  std::size_t from_j = 0;
  for (std::size_t k = 0; k < matches.size(); ++k) {
    const auto [mi, mj] = matches[k];
    Hunk hunk{slice(typed, from_i, mi), slice(edited, from_j, mj), k + 1 == matches.size()};
    // Pure insertions and deletions teach nothing.
    if (!hunk.old_words.empty() && !hunk.new_words.empty()) hunks.push_back(std::move(hunk));
    from_i = mi + 1;
    from_j = mj + 1;
  }
  return hunks;
}

std::string join(std::span<const std::string> words) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out.push_back(' ');
    out += word;
  }
  return out;
}

std::string compact_fold(std::string_view text) { return alnum_only(fold_for_match(text)); }

bool holds_digit(std::string_view text) {
  const std::u32string chars = to_chars(text);
  return std::any_of(chars.begin(), chars.end(), is_numeric);
}

const Confirmed* find_confirmed(const Words& words, std::string_view o, std::string_view n) {
  const std::string folded = fold_for_match(o);
  for (const Confirmed& item : words.confirmed) {
    if (item.new_text == n && fold_for_match(item.old) == folded) return &item;
  }
  return nullptr;
}


using Candidate = std::expected<std::pair<std::string, std::string>, SkipReason>;

Candidate check_candidate(const Request& request, std::span<const std::string> old_words,
                          std::span<const std::string> new_words) {
  using enum SkipReason;
  const std::size_t no = old_words.size();
  const std::size_t nn = new_words.size();
  if (no > 3 || nn > 3 || (no > nn ? no - nn : nn - no) > 1) return std::unexpected(rewrite);

  std::string o = trim_token(join(old_words));
  std::string n = trim_token(join(new_words));
  if (o.empty() || n.empty()) return std::unexpected(punctuation);
  if (char_count(o) > kMaxPhraseChars || char_count(n) > kMaxPhraseChars) return std::unexpected(too_long);

  const std::string ko = lower_case(straighten_apostrophes(o));
  const std::string kn = lower_case(straighten_apostrophes(n));
  if (alnum_only(ko) == alnum_only(kn) && collect_words(o).size() == collect_words(n).size()) {
    if (ko != kn) return std::unexpected(punctuation);
    // "iphone" written as "iPhone" is a spelling worth learning, not a case change.
    if (!(has_inner_capital(n) && !has_inner_capital(o))) return std::unexpected(case_only);
  }

  if (holds_digit(o) || holds_digit(n)) return std::unexpected(number);
  std::vector<std::string> old_keys = word_keys(o);
  std::vector<std::string> new_keys = word_keys(n);
  if (any_date_or_time_word(old_keys, new_keys) || any_number_word(new_keys)) return std::unexpected(number);

  if (any_technical_word(o, n)) return std::unexpected(code);
  // "john at example dot com" written as one address.
  if (any_spoken_symbol(old_keys) && new_keys.size() < old_keys.size()) return std::unexpected(code);

  if (edge_not_alphanumeric(n) || has_non_word_character(o)) return std::unexpected(not_word_like);

  std::tie(o, n) = strip_possessive_pair(o, n);
  old_keys = word_keys(o);
  new_keys = word_keys(n);

  if (request.mode == LearnMode::offline) {
    if (!is_english_language(request.language)) return std::unexpected(language);
    if (!is_case_or_accent_variant(o, n)) {
      if ((old_keys.size() == 1 && is_common_first_name(old_keys.front())) ||
          (new_keys.size() == 1 && is_common_first_name(new_keys.front()))) {
        return std::unexpected(common_name);
      }
      if (std::all_of(new_keys.begin(), new_keys.end(), is_everyday_word) &&
          std::all_of(old_keys.begin(), old_keys.end(), is_everyday_word) && !has_inner_capital(n)) {
        return std::unexpected(everyday_word);
      }
      if (!sounds_alike(o, n)) return std::unexpected(not_sound_alike);
    }
  }

  if (!trim_white_space(request.raw).empty()) {
    const std::vector<std::string> heard = possessive_word_keys(o);
    const std::vector<std::string> raw = possessive_word_keys(request.raw);
    if (heard.empty() || std::search(raw.begin(), raw.end(), heard.begin(), heard.end()) == raw.end()) {
      return std::unexpected(cleanup_introduced);
    }
  }
  const Words& words = request.words;
  if (list_contains_folded(words.refused, o)) return std::unexpected(refused);
  if (list_contains_folded(words.deleted, n)) return std::unexpected(deleted);
  if (const Confirmed* seen = find_confirmed(words, o, n)) {
    if (seen->replaced) return std::unexpected(already_known);
    return std::pair{std::move(o), std::move(n)};
  }
  if (list_contains_folded(words.known, n)) return std::unexpected(already_known);
  return std::pair{std::move(o), std::move(n)};
}

LearnedPair make_pair(const Request& request, std::string o, std::string n) {
  const Confirmed* seen = find_confirmed(request.words, o, n);
  const std::uint32_t c = seen ? seen->count : 0;
  LearnedPair pair;
  pair.count = c == std::numeric_limits<std::uint32_t>::max() ? c : c + 1;
  pair.not_case_variant = !is_case_or_accent_variant(o, n);
  // Only a pair seen before whose heard words are no known words may replace text on its own,
  // so that it cannot spoil a real word.
  bool heard_unknown = true;
  for (const std::string& word : collect_words(o)) {
    const std::string key = lower_case(straighten_apostrophes(trim_token(word)));
    const auto& known = request.spelling_known;
    if (is_everyday_word(key) || std::find(known.begin(), known.end(), key) != known.end()) heard_unknown = false;
  }
  pair.correction_ready = pair.not_case_variant && request.spelling_checked && c != 0 && heard_unknown;
  pair.old = std::move(o);
  pair.new_text = std::move(n);
  return pair;
}

}  // namespace

LearnResult learn_corrections(const Request& request) {
  LearnResult result;
  if (char_count(request.typed) > kMaxFixChars || char_count(request.edited) > kMaxFixChars) {
    result.reasons.push_back(SkipReason::too_long);
    return result;
  }
  const WordList typed = diff_words(request.typed);
  const WordList edited = diff_words(request.edited);
  const std::vector<Hunk> hunks = find_hunks(typed, edited);

  std::size_t replaced_words = 0;
  for (const Hunk& hunk : hunks) replaced_words += hunk.old_words.size();
  if (hunks.size() > 3 || (replaced_words >= 2 && 2 * replaced_words > std::max<std::size_t>(2, typed.size()))) {
    result.reasons.push_back(SkipReason::rewrite);
    return result;
  }

  for (const Hunk& hunk : hunks) {
    if (std::any_of(hunk.new_words.begin(), hunk.new_words.end(),
                    [](const std::string& word) { return looks_technical(word); })) {
      result.reasons.push_back(SkipReason::code);
      continue;
    }
    // At the end of the text the user may have typed on after the dictation, so the written
    // side is tried at a few lengths.
    std::vector<std::size_t> lengths;
    if (hunk.at_end) {
      const std::size_t longest = std::min(hunk.old_words.size() + 1, hunk.new_words.size());
      for (std::size_t k = 1; k <= longest; ++k) lengths.push_back(k);
    } else {
      lengths.push_back(hunk.new_words.size());
    }
    if (request.mode == LearnMode::online && lengths.size() > 1) {
      const std::string heard = compact_fold(join(hunk.old_words));
      std::vector<std::pair<std::size_t, std::size_t>> order;  // (distance, k)
      for (std::size_t k : lengths) {
        const auto written = std::span<const std::string>(hunk.new_words).first(k);
        order.emplace_back(osa_distance(heard, compact_fold(join(written))), k);
      }
      std::sort(order.begin(), order.end());
      for (std::size_t i = 0; i < order.size(); ++i) lengths[i] = order[i].second;
    }

    std::optional<SkipReason> first_reason;
    bool learned = false;
    for (std::size_t k : lengths) {
      const auto written = std::span<const std::string>(hunk.new_words).first(k);
      Candidate candidate = check_candidate(request, hunk.old_words, written);
      if (candidate) {
        auto& [o, n] = *candidate;
        const bool seen = std::any_of(result.pairs.begin(), result.pairs.end(),
                                      [&](const LearnedPair& pair) { return pair.old == o; });
        if (!seen) result.pairs.push_back(make_pair(request, std::move(o), std::move(n)));
        learned = true;
        break;
      }
      if (!first_reason) first_reason = candidate.error();
    }
    if (!learned && first_reason) result.reasons.push_back(*first_reason);
  }
  return result;
}

}  // namespace zuvo::core::desktop_dictation::correction
