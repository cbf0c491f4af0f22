#include "hub/dictation/take/online/language_selection.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/dictation/take/parts/take_text.h"

namespace zuvo::hub::dictation::take::online {

namespace {

void add_code(std::vector<std::string>& codes, std::string_view code) {
  code = trim_space(code);
  if (code.empty() || ascii_lower(code) == "auto") return;
  if (std::ranges::find(codes, code) == codes.end()) codes.emplace_back(code);
}

}  // namespace

std::string normalize_language_selection(std::string_view selection) {
  selection = trim_space(selection);
  std::vector<std::string> codes;
  if (selection.starts_with('[')) {
    auto parsed = nlohmann::json::parse(selection, nullptr, false);
    if (!parsed.is_array()) return "auto";
    for (const auto& item : parsed) {
      if (item.is_string()) add_code(codes, item.get_ref<const std::string&>());
    }
  } else {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= selection.size(); ++i) {
      if (i == selection.size() || selection[i] == ',' || selection[i] == '+' || selection[i] == ' ') {
        add_code(codes, selection.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  if (codes.empty()) return "auto";
  if (codes.size() == 1) return codes.front();
  return nlohmann::json(codes).dump();
}

}  // namespace zuvo::hub::dictation::take::online
