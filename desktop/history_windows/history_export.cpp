#include "desktop/history_windows/history_export.h"

#include "base/time.h"
#include "desktop/history_windows/page_text.h"

namespace zuvo::desktop::history_windows {
namespace {

constexpr std::string_view kNoApp = "\u2014";
constexpr std::string_view kSecureFieldNotice = "This was a password field. Zuvo doesn't keep or copy that text.";
constexpr std::string_view kPrivacyUnconfirmedNotice =
    "Zuvo couldn't tell if this field was private, so the text is hidden and Copy is off.";

std::string export_date(const HistoryEntry& entry) {
  const std::string* date = text_member(entry, "date");
  if (!date) return {};
  auto ms = base::parse_rfc3339(*date);
  return ms ? base::format_rfc3339(*ms) : std::string();
}

std::string_view export_text(const HistoryEntry& entry) {
  if (const nlohmann::json* delivery = object_member(entry, "delivery")) {
    if (const std::string* reason = text_member(*delivery, "reason")) {
      if (*reason == "secureField") return kSecureFieldNotice;
      if (*reason == "targetPrivacyUnconfirmed") return kPrivacyUnconfirmedNotice;
    }
  }
  const std::string* text = text_member(entry, "text");
  return text ? std::string_view(*text) : std::string_view();
}

}  // namespace

std::string history_export_line(const HistoryEntry& entry) {
  const std::string* app = text_member(entry, "appName");
  std::string out = "[" + export_date(entry) + "] ";
  out += app && !trim_text(*app).empty() ? std::string_view(*app) : kNoApp;
  out += '\n';
  out += export_text(entry);
  out += '\n';
  return out;
}

std::pair<std::string, std::size_t> join_export_lines(const HistoryRows& rows, const std::optional<std::string>& owner) {
  std::string out;
  std::size_t count = 0;
  for (const auto& row : rows) {
    if (!row.readable) continue;
    if (const std::string* journal = text_member(row.entry, "journalOwner"); journal && (!owner || *owner != *journal)) {
      continue;
    }
    if (count > 0) out += '\n';
    out += history_export_line(row.entry);
    ++count;
  }
  return {std::move(out), count};
}

}  // namespace zuvo::desktop::history_windows
