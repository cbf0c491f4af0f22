#include "core/desktop_dictation/correction/word_distance.h"

#include <algorithm>
#include <vector>

#include "core/desktop_dictation/correction/text_forms.h"

namespace zuvo::core::desktop_dictation::correction {
namespace {

std::size_t osa_chars(std::u32string_view a, std::u32string_view b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  const std::size_t width = m + 1;
  std::vector<std::size_t> d((n + 1) * width);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
  for (std::size_t i = 0; i <= n; ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= m; ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t best = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, at(i - 2, j - 2) + 1);
      }
      at(i, j) = best;
    }
  }
  return at(n, m);
}

// The letter a "c" stands for, and how many letters it takes, by the letter after it (e to z).
constexpr std::string_view kAfterC = "skksskkkkkkkkkkkkkkkss";
constexpr std::string_view kAfterCStep = "1112112111111111111112";
static_assert(kAfterC.size() == 22 && kAfterCStep.size() == 22);

}  // namespace

std::size_t osa_distance(std::string_view a, std::string_view b) { return osa_chars(to_chars(a), to_chars(b)); }

std::string phonetic_key(std::string_view text) {
  std::string letters;
  for (char c : fold_for_match(text)) {
    if (c >= 'a' && c <= 'z') letters.push_back(c);
  }
  std::string key;
  std::size_t i = 0;
  while (i < letters.size()) {
    const char c = letters[i];
    const char n = i + 1 < letters.size() ? letters[i + 1] : '\0';
    char out = '\0';
    std::size_t step = 1;
    switch (c) {
      case 'a': case 'e': case 'i': case 'o': case 'u': case 'y':
        if (i == 0) out = 'a';
        break;
      case 'h':
        break;
      case 'b':
        if (n == 'h') out = 'v', step = 2;
        else out = 'p';
        break;
      case 'c':
        if (n >= 'e' && n <= 'z') {
          out = kAfterC[static_cast<std::size_t>(n - 'e')];
          step = static_cast<std::size_t>(kAfterCStep[static_cast<std::size_t>(n - 'e')] - '0');
        } else {
          out = 'k';
        }
        break;
      case 'd':
        out = 't', step = n == 'h' ? 2 : 1;
        break;
      case 'g':
        out = 'g', step = n == 'h' ? 2 : 1;
        break;
      case 'k': case 'q': case 'x':
        out = 'k';
        break;
      case 'm':
        if (n == 'h') out = 'v', step = 2;
        else out = 'm';
        break;
      case 'p':
        if (n == 'h') out = 'f', step = 2;
        else out = 'p';
        break;
      case 's':
        out = 's', step = (n == 'h' || n == 'z') ? 2 : 1;
        break;
      case 't':
        out = 't', step = n == 'h' ? 2 : 1;
        break;
      case 'w':
        out = 'v';
        break;
      case 'z':
        out = 's';
        break;
      default:  // f, j, l, n, r, v
        out = c;
        break;
    }
    if (out != '\0' && (key.empty() || key.back() != out)) key.push_back(out);
    i += step;
  }
  return key;
}

bool sounds_alike(std::string_view a, std::string_view b) {
  const std::u32string ca = to_chars(alnum_only(fold_for_match(a)));
  const std::u32string cb = to_chars(alnum_only(fold_for_match(b)));
  if (ca.empty() || cb.empty()) return false;
  if (osa_chars(ca, cb) <= std::max<std::size_t>(1, std::max(ca.size(), cb.size()) / 3)) return true;
  const std::string p = phonetic_key(a);
  const std::string q = phonetic_key(b);
  if (p.empty() || q.empty()) return false;
  return osa_distance(p, q) <= std::max<std::size_t>(1, std::max(p.size(), q.size()) / 4) && p.front() == q.front();
}

}  // namespace zuvo::core::desktop_dictation::correction
