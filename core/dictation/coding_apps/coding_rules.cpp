#include "core/dictation/coding_apps/coding_rules.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/utf.h"

namespace zuvo::core::dictation::coding_apps {
namespace {

constexpr std::size_t kMaxRunWords = 12;
constexpr std::size_t kMaxRewriteBytes = 65536;

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_alnum_at(std::string_view text, std::size_t at) { return at < text.size() && is_alnum(text[at]); }

struct Word {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string lower{};
};

std::vector<Word> split_words(std::string_view text) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_alnum(text[i])) {
      ++i;
      continue;
    }
    Word word{.start = i};
    while (i < text.size() && is_alnum(text[i])) word.lower.push_back(base::ascii_lower(text[i++]));
    word.end = i;
    words.push_back(std::move(word));
  }
  return words;
}

bool glued_before(std::string_view text, std::size_t start) {
  if (start == 0) return false;
  const char c = text[start - 1];
  if (is_alnum(c)) return true;
  return (c == '-' || c == '.' || c == '@' || c == '_') && start >= 2 && is_alnum(text[start - 2]);
}

bool glued_after(std::string_view text, std::size_t end) {
  if (end >= text.size()) return false;
  const char c = text[end];
  if (is_alnum(c)) return true;
  return (c == '-' || c == '.' || c == '_') && is_alnum_at(text, end + 1);
}

// Length of the blank (tab, space or no-break space) at `at`; 0 when none.
std::size_t blank_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == ' ' || text[at] == '\t') return 1;
  if (text.substr(at, 2) == "\xC2\xA0") return 2;
  return 0;
}

bool is_blank_gap(std::string_view gap) {
  if (gap.empty()) return false;
  for (std::size_t i = 0; i < gap.size();) {
    const std::size_t n = blank_at(gap, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::vector<std::string> stem_forms(std::string_view stem) {
  std::vector<std::string> forms{spoken_key(stem)};
  std::string dotted;
  for (char c : stem) {
    if (c == '.') {
      dotted += " dot ";
    } else {
      dotted.push_back(c);
    }
  }
  std::string second = spoken_key(dotted);
  if (second != forms.front()) forms.push_back(std::move(second));
  return forms;
}

void add_unique(std::vector<std::string>& list, std::string value) {
  if (std::ranges::find(list, value) == list.end()) list.push_back(std::move(value));
}

// The stem forms alone; a dotfile's full keys.
std::vector<std::string> stem_keys(std::string_view file_name) {
  if (file_name.starts_with('.')) return file_keys(file_name);
  const std::size_t dot = file_name.rfind('.');
  return stem_forms(dot == std::string_view::npos ? file_name : file_name.substr(0, dot));
}

void append_plain(std::vector<InsertionSegment>& out, std::string_view text) {
  if (text.empty()) return;
  if (!out.empty() && !out.back().is_tag) {
    out.back().text += text;
  } else {
    out.push_back({.text = std::string(text)});
  }
}

std::string render(const std::vector<InsertionSegment>& segments) {
  std::string out;
  for (const auto& s : segments) {
    if (s.is_tag) {
      base::append_utf8(out, s.leader);
      out += s.name;
    } else {
      out += s.text;
    }
  }
  return out;
}

std::optional<std::string> tag_query(const AppEntry& app, std::string_view name) {
  if (!app.tag_query_word) return std::nullopt;
  std::size_t end = 0;
  while (end < name.size() && (is_alnum(name[end]) || name[end] == '_')) ++end;
  return std::string(name.substr(0, end));
}

// The closing quote of an opening quote that ends at `at`; its length in `open_len`.
std::optional<std::string_view> closing_quote(std::string_view text, std::size_t at, std::size_t& open_len) {
  if (at >= 1) {
    const char c = text[at - 1];
    if (c == '"' || c == '\'' || c == '`') {
      open_len = 1;
      return text.substr(at - 1, 1);
    }
  }
  if (at >= 3) {
    const std::string_view q = text.substr(at - 3, 3);
    open_len = 3;
    if (q == "\xE2\x80\x9C") return "\xE2\x80\x9D";
    if (q == "\xE2\x80\x98") return "\xE2\x80\x99";
  }
  open_len = 0;
  return std::nullopt;
}

}  // namespace

std::string spoken_key(std::string_view text) {
  std::string key;
  for (char c : text) {
    if (is_alnum(c)) key.push_back(base::ascii_lower(c));
  }
  return key;
}

std::vector<std::string> file_keys(std::string_view file_name) {
  std::vector<std::string> keys;
  if (file_name.starts_with('.')) {
    for (std::string& form : stem_forms(file_name.substr(1))) add_unique(keys, "dot" + form);
    return keys;
  }
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return keys;
  const std::string ext = base::ascii_lower(file_name.substr(dot + 1));
  for (std::string& form : stem_forms(file_name.substr(0, dot))) add_unique(keys, form + "dot" + ext);
  return keys;
}

std::string join_spoken_names(std::string_view text, const std::vector<std::string>& identifiers,
                              const std::vector<ProbeFile>& files) {
  std::map<std::string, std::string> replacements;
  for (const std::string& id : identifiers) {
    if (is_identifier_like(id)) replacements.emplace(spoken_key(id), id);
  }
  std::map<std::string, std::vector<const ProbeFile*>> by_key;
  for (const ProbeFile& file : files) {
    if (!is_file_name(file.name)) continue;
    for (const std::string& key : file_keys(file.name)) {
      auto& list = by_key[key];
      if (std::ranges::none_of(list, [&](const ProbeFile* f) { return f->name == file.name; })) list.push_back(&file);
    }
  }
  for (const auto& [key, list] : by_key) {
    const ProbeFile* candidate = nullptr;
    if (list.size() == 1) {
      candidate = list.front();
    } else if (std::ranges::count_if(list, [](const ProbeFile* f) { return f->preferred; }) == 1) {
      candidate = *std::ranges::find_if(list, [](const ProbeFile* f) { return f->preferred; });
    }
    if (candidate) replacements.emplace(key, candidate->name);  // an identifier keeps its key
  }
  if (replacements.empty()) return std::string(text);

  const std::vector<Word> words = split_words(text);
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < words.size();) {
    if (glued_before(text, words[i].start)) {
      ++i;
      continue;
    }
    std::string key = words[i].lower;
    std::optional<std::size_t> matched;
    for (std::size_t j = i + 1; j < words.size() && j < i + kMaxRunWords; ++j) {
      if (!is_blank_gap(text.substr(words[j - 1].end, words[j].start - words[j - 1].end))) break;
      key += words[j].lower;
      if (!glued_after(text, words[j].end) && replacements.contains(key)) matched = j;
    }
    if (!matched) {
      ++i;
      continue;
    }
    std::string run_key;
    for (std::size_t k = i; k <= *matched; ++k) run_key += words[k].lower;
    out.append(text.substr(copied, words[i].start - copied));
    out += replacements.at(run_key);
    copied = words[*matched].end;
    i = *matched + 1;
  }
  out.append(text.substr(copied));
  return out;
}

std::vector<InsertionSegment> build_file_tags(std::string_view text, const std::vector<ProbeFile>& files,
                                              FocusKind focus, const AppEntry& app) {
  std::vector<InsertionSegment> out;
  std::vector<ProbeFile> known;
  for (const ProbeFile& file : files) {
    if (!is_file_name(file.name)) continue;
    auto found = std::ranges::find_if(known, [&](const ProbeFile& f) { return f.name == file.name; });
    if (found == known.end()) {
      known.push_back(file);
    } else if (file.preferred) {
      found->preferred = true;
    }
  }
  if ((focus != FocusKind::chat && focus != FocusKind::terminal) || known.empty()) {
    append_plain(out, text);
    return out;
  }
  std::map<std::string, std::set<std::size_t>> full, stems;
  for (std::size_t f = 0; f < known.size(); ++f) {
    for (const std::string& key : file_keys(known[f].name)) full[key].insert(f);
    for (const std::string& key : stem_keys(known[f].name)) stems[key].insert(f);
  }

  const std::vector<Word> words = split_words(text);
  std::size_t consumed = 0;
  for (std::size_t i = 0; i < words.size();) {
    const std::size_t ws = words[i].start;
    std::size_t ref_start = ws;
    std::string key;
    if (ws >= 1 && text[ws - 1] == '.' && !glued_before(text, ws - 1) && ws - 1 >= consumed) {
      ref_start = ws - 1;
      key = "dot";
    } else if (glued_before(text, ws)) {
      ++i;
      continue;
    }
    std::size_t open_len = 0;
    std::optional<std::string_view> close = closing_quote(text, ref_start, open_len);
    if (close && ref_start - open_len < consumed) close.reset();
    const std::size_t before_ref = close ? ref_start - open_len : ref_start;

    // The trigger: a typed "@" or the word "at", "tag" or "tagged" before the blanks.
    std::size_t back = before_ref;
    while (back > 0) {
      if (text[back - 1] == ' ' || text[back - 1] == '\t') {
        --back;
      } else if (back >= 2 && text.substr(back - 2, 2) == "\xC2\xA0") {
        back -= 2;
      } else {
        break;
      }
    }
    std::optional<std::size_t> trigger_start;
    if (back > 0 && text[back - 1] == '@') {
      const std::size_t at = back - 1;
      if ((at == 0 || !is_alnum(text[at - 1])) && at >= consumed) trigger_start = at;
    } else if (back > 0 && is_alnum(text[back - 1])) {
      std::size_t word_start = back;
      while (word_start > 0 && is_alnum(text[word_start - 1])) --word_start;
      const std::string word = base::ascii_lower(text.substr(word_start, back - word_start));
      if ((word == "at" || word == "tag" || word == "tagged") && word_start >= consumed &&
          !glued_before(text, word_start)) {
        trigger_start = word_start;
      }
    }

    struct Match {
      std::size_t last = 0;
      std::set<std::size_t> candidates{};
      bool quote_closed = false;
    };
    std::optional<Match> match;
    for (std::size_t j = i; j < words.size() && j < i + kMaxRunWords; ++j) {
      if (j > i) {
        const std::string_view gap = text.substr(words[j - 1].end, words[j].start - words[j - 1].end);
        if (gap == ".") {
          key += "dot";
        } else if (gap != "-" && gap != "_" && !is_blank_gap(gap)) {
          break;
        }
      }
      key += words[j].lower;
      const std::size_t end = words[j].end;
      if (glued_after(text, end)) continue;
      const bool closed = close && text.substr(end).starts_with(*close);
      const bool triggered = trigger_start && (!close || closed);
      std::set<std::size_t> found;
      if (auto f = full.find(key); f != full.end()) found.insert(f->second.begin(), f->second.end());
      if (triggered) {
        if (auto s = stems.find(key); s != stems.end()) found.insert(s->second.begin(), s->second.end());
      }
      if (!found.empty()) match = Match{j, std::move(found), closed};
    }

    std::optional<std::size_t> chosen;
    if (match) {
      if (match->candidates.size() == 1) {
        chosen = *match->candidates.begin();
      } else {
        const std::string_view spoken = text.substr(ref_start, words[match->last].end - ref_start);
        std::vector<std::size_t> exact, preferred;
        for (std::size_t c : match->candidates) {
          if (known[c].name == spoken) exact.push_back(c);
          if (known[c].preferred) preferred.push_back(c);
        }
        if (exact.size() == 1) {
          chosen = exact.front();
        } else if (preferred.size() == 1) {
          chosen = preferred.front();
        }
      }
    }
    if (!chosen) {
      ++i;
      continue;
    }
    const bool triggered = trigger_start && (!close || match->quote_closed);
    const std::size_t span_start = triggered ? *trigger_start : (match->quote_closed ? before_ref : ref_start);
    const std::size_t span_end = words[match->last].end + (match->quote_closed ? close->size() : 0);
    append_plain(out, text.substr(consumed, span_start - consumed));
    const ProbeFile& file = known[*chosen];
    if (focus == FocusKind::terminal) {
      append_plain(out, "@" + file.name);
    } else {
      out.push_back({.is_tag = true, .name = file.name, .query = tag_query(app, file.name), .leader = app.tag_leader});
    }
    consumed = span_end;
    i = match->last + 1;
  }
  append_plain(out, text.substr(consumed));
  return out;
}

CodingRewrite rewrite_for_coding_app(const AppEntry& app, const CodingProbe& probe, std::string_view text,
                                     bool code_names, bool file_tags) {
  if (app.id != probe.app || text.size() > kMaxRewriteBytes) {
    CodingRewrite unchanged{.text = std::string(text)};
    append_plain(unchanged.segments, text);
    return unchanged;
  }
  const std::string joined = code_names ? join_spoken_names(text, probe.code_names, probe.files) : std::string(text);
  CodingRewrite result;
  if (file_tags && app.file_tags) {
    result.segments = build_file_tags(joined, probe.files, probe.region, app);
  } else {
    append_plain(result.segments, joined);
  }
  result.text = render(result.segments);
  result.changed =
      result.text != text || std::ranges::any_of(result.segments, [](const InsertionSegment& s) { return s.is_tag; });
  return result;
}

}  // namespace zuvo::core::dictation::coding_apps
