#include "desktop/my_words_windows/take_words.h"

namespace zuvo::desktop::my_words_windows {

std::string take_words_summary(const AccountWords* words) {
  return account_words_summary(words ? *words : AccountWords{});
}

std::optional<nlohmann::json> cleanup_words_value(const AccountWords* words) {
  if (!words) return std::nullopt;
  return take_cleanup_corrections(*words);
}

std::string my_words_for_request(const AccountWords* words, const std::vector<std::string>& vocabulary) {
  return batch_vocabulary_text(words ? *words : AccountWords{}, vocabulary);
}

}  // namespace zuvo::desktop::my_words_windows
