#include "hub/context/semantic_version.h"

#include <charconv>
#include <vector>

namespace zuvo::hub::context {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool parse_number(std::string_view text, std::uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

// Dot-separated identifiers; numeric pre-release identifiers take no leading zero.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
  for (auto part : split_dots(text)) {
    if (part.empty()) return false;
    bool numeric = true;
    for (char c : part) {
      if (!is_ident_char(c)) return false;
      numeric = numeric && is_digit(c);
    }
    if (numeric_rule && numeric && part.size() > 1 && part[0] == '0') return false;
  }
  return true;
}

}  // namespace

base::Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  const auto invalid = [&] {
    return base::fail("invalid_version", "not a semantic version: \"" + std::string(text) + "\"");
  };
  SemanticVersion v;
  std::string_view rest = text;
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build_metadata = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(v.build_metadata, false)) return invalid();
    rest = rest.substr(0, plus);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(v.pre_release, true)) return invalid();
    rest = rest.substr(0, dash);
  }
  const auto numbers = split_dots(rest);
  if (numbers.size() != 3 || !parse_number(numbers[0], v.major) ||
      !parse_number(numbers[1], v.minor) || !parse_number(numbers[2], v.patch)) {
    return invalid();
  }
  return v;
}

}  // namespace zuvo::hub::context
