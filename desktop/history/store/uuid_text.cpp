#include "desktop/history/store/uuid_text.h"

#include "base/uuid.h"

namespace zuvo::desktop::history::store {

std::optional<std::string> uuid_text_upper(std::string_view text) {
  if (!base::Uuid::parse(text)) return std::nullopt;
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace zuvo::desktop::history::store
