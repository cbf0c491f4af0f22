#include "desktop/history_windows/page_rows.h"

#include <gtest/gtest.h>

#include "base/time.h"
#include "desktop/history_windows/entry_json.h"

namespace zuvo::desktop::history_windows {
namespace {

using nlohmann::json;

constexpr std::string_view kId = "00000000-0000-4000-8000-000000000001";
constexpr std::string_view kWav = "00000000-0000-4000-8000-000000000001.wav";

HistoryEntry entry(std::string members) {
  return parse_json_text(R"({"id":")" + std::string(kId) + R"(","date":"2025-01-01T09:05:00Z")" +
                         (members.empty() ? "" : "," + members) + "}")
      .value();
}

struct RowStates : ::testing::Test {
  IdSet favorites;
  IdSet retries;
  RowContext context;
  RowStates() {
    context.now_ms = base::parse_rfc3339("2025-01-02T00:00:00Z").value();
    context.journal_owner = "me";
    context.favorite_ids = &favorites;
    context.running_retries = &retries;
    context.delivery_notice = [](const HistoryEntry&) { return std::string("Why it was not typed."); };
  }
};

TEST_F(RowStates, DeliveryStatesDecideCopyEditFavouriteAndAttention) {
  struct Case {
    std::string members;
    bool copy;
    bool edit;
    std::optional<std::string> progress;
    std::optional<std::string> chip;
    bool favorite_enabled;
    std::string favorite_help;
  } cases[] = {
      {R"("text":"hi")", true, true, std::nullopt, std::nullopt, true, "Add to favorites"},
      {R"("text":"hi","delivery":{"state":"pending"})", false, false, "Delivery in progress", std::nullopt, false,
       "Wait for the transcript to finish"},
      {R"("text":"hi","delivery":{"state":"attempting"})", false, false, "Delivery in progress", std::nullopt, false,
       "Wait for the transcript to finish"},
      {R"("text":"hi","delivery":{"state":"notInserted"})", true, true, std::nullopt, "Not typed", true,
       "Add to favorites"},
      {R"("text":"hi","delivery":{"state":"notInserted","attentionDismissed":true})", true, true, std::nullopt,
       std::nullopt, true, "Add to favorites"},
      {R"("text":"hi","delivery":{"state":"uncertain"})", true, true, std::nullopt, "May not be typed", true,
       "Add to favorites"},
      {R"("text":"hi","delivery":{"state":"manualPasteRequired"})", true, true, std::nullopt, "Not typed", true,
       "Add to favorites"},
      {R"("text":"hi","delivery":{"state":"submitFailed"})", true, true, std::nullopt, "Not sent", true,
       "Add to favorites"},
      {R"("text":"hi","delivery":{"state":"weird"})", true, true, std::nullopt, "Needs attention", true,
       "Add to favorites"},
      {R"("text":"hi","delivery":{"state":"deliveredPosted","reason":"secureField"})", false, false, std::nullopt,
       std::nullopt, false, "Secure-field dictation can't be added to favorites"},
      {R"("text":"hi","delivery":{"state":"deliveredPosted","reason":"targetPrivacyUnconfirmed"})", false, false,
       std::nullopt, std::nullopt, false, "Can\u2019t add this one to favorites"},
      {R"("text":"hi","delivery":{"state":"deliveredPosted","reason":"targetPrivacyUnconfirmed","localRecoveryDisposition":"explicit_ordinary_v1"})",
       true, true, std::nullopt, std::nullopt, false, "Can\u2019t add this one to favorites"},
      {R"("text":"","delivery":{"state":"deliveredPosted"})", false, true, std::nullopt, std::nullopt, true,
       "Add to favorites"},
  };
  for (const auto& c : cases) {
    const HistoryPageRow row = local_page_row(entry(c.members), context);
    EXPECT_EQ(row.copy, c.copy) << c.members;
    EXPECT_EQ(row.edit, c.edit) << c.members;
    EXPECT_EQ(row.progress, c.progress) << c.members;
    EXPECT_EQ(row.attention ? std::optional(row.attention->chip) : std::nullopt, c.chip) << c.members;
    if (row.attention) {
      EXPECT_EQ(row.attention->detail, "Why it was not typed.");
    }
    ASSERT_TRUE(row.favorite);
    EXPECT_EQ(row.favorite->enabled, c.favorite_enabled) << c.members;
    EXPECT_EQ(row.favorite->help, c.favorite_help) << c.members;
  }
}

TEST_F(RowStates, FavouritesReadableOrNot) {
  favorites.insert(std::string(kId));
  EXPECT_EQ(local_page_row(entry(R"("text":"hi")"), context).favorite,
            (RowFavorite{true, true, "Remove from Favorites", "Remove from favorites"}));
  context.favorites_unreadable = true;
  EXPECT_EQ(local_page_row(entry(R"("text":"hi")"), context).favorite,
            (RowFavorite{true, false, "Remove from Favorites", "Remove from favorites"}));
  favorites.clear();
  EXPECT_EQ(local_page_row(entry(R"("text":"hi")"), context).favorite,
            (RowFavorite{false, false, "Favorite", "Couldn\u2019t read your favorites. Your file is safe."}));
}

TEST_F(RowStates, TimeAppOriginalNoticeAndCleanup) {
  const auto row = local_page_row(
      entry(R"("text":"Hello there","exe":"C:\\x\\slack.exe","terminal":"recovered_after_close",
               "transcriptOrigin":{"rawTranscript":"  hello THERE um ","cleanupApplied":true})"),
      context);
  EXPECT_EQ(row.id, kId);
  EXPECT_EQ(row.time, "9:05 AM");
  EXPECT_EQ(row.at_ms, base::parse_rfc3339("2025-01-01T09:05:00Z").value());
  EXPECT_EQ(row.app, "Slack");
  EXPECT_TRUE(row.app_known);
  EXPECT_EQ(row.icon, "C:\\x\\slack.exe");
  EXPECT_EQ(row.original, "  hello THERE um ");
  EXPECT_EQ(row.notice, "Recovered after Zuvo closed");
  EXPECT_EQ(row.cleanup_label, "AI cleanup \u00B7 Applied");

  const auto same = local_page_row(entry(R"("text":"Hello","transcriptOrigin":{"rawTranscript":" Hello "})"), context);
  EXPECT_FALSE(same.original);
  const auto undated = local_page_row(parse_json_text(R"({"text":"x"})").value(), context);
  EXPECT_EQ(undated.at_ms, context.now_ms);
  EXPECT_EQ(undated.time, "12:00 AM");
  EXPECT_EQ(undated.app, "Dictation");
  EXPECT_FALSE(undated.app_known);
  EXPECT_EQ(undated.id, "");
}

TEST_F(RowStates, RetryOfferedForRecoveredOrTranslatedTakes) {
  const std::string rec = R"("recording":{"file":")" + std::string(kWav) + R"(","accountScope":"me"})";
  const std::string other = R"("recording":{"file":")" + std::string(kWav) + R"(","accountScope":"them"})";
  struct Case {
    std::string members;
    std::optional<RowRetry> retry;
    bool recording;
  } cases[] = {
      {R"("text":"","terminal":"recovered_after_close")",
       RowRetry{"Retry", false, false, "The recording isn\u2019t available to this account", std::nullopt}, false},
      {R"("text":"","terminal":"kept_from_saved_recordings",)" + rec,
       RowRetry{"Retry", false, true, "Transcribe this recording again", std::nullopt}, true},
      {R"("text":"","terminal":"kept_from_saved_recordings",)" + other,
       RowRetry{"Retry", false, false, "The recording isn\u2019t available to this account", std::nullopt}, false},
      {R"("text":"hola","translateTarget":"es",)" + rec,
       RowRetry{"Retry", false, true, "Translate this recording again", std::nullopt}, true},
      {R"("text":"hi","terminal":"recovered_after_close",)" + rec, std::nullopt, true},
      {R"("text":"","translateTarget":"","terminal":"recovered_after_close")", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto row = local_page_row(entry(c.members), context);
    EXPECT_EQ(row.retry, c.retry) << c.members;
    EXPECT_EQ(row.recording, c.recording) << c.members;
  }
  retries.insert(std::string(kId));
  EXPECT_EQ(local_page_row(entry(R"("text":"","terminal":"kept_from_saved_recordings",)" + rec), context).retry,
            (RowRetry{"Retrying\u2026", true, false, "Transcribe this recording again", std::nullopt}));
}

TEST_F(RowStates, AccountRows) {
  std::map<std::string, std::string> artworks{{"windows:code.exe", "data:image/png;base64,AA=="}};
  context.artworks = &artworks;
  context.device_id = "this-pc";
  context.library_label = "Account library";
  const auto read = [](std::string_view text) { return *read_account_library_row(json::parse(text)); };

  const auto phone = account_page_row(
      read(R"({"entity":"history:a","generation":"1","text":"hi","source":"mobile","platform":"ios","name":"My Phone",
               "device_id":"p1","originalText":"hi um","occurredAt":"2025-01-01T12:00:00Z"})"),
      context);
  EXPECT_EQ(phone.id, "library:history:a");
  EXPECT_EQ(phone.time, "12:00 PM");
  EXPECT_EQ(phone.app, "Phone");
  EXPECT_EQ(phone.heading, "My Phone");
  EXPECT_EQ(phone.glyph, "phone");
  EXPECT_EQ(phone.device_glyph, "phone");
  EXPECT_TRUE(phone.versions);
  EXPECT_EQ(phone.original, "hi um");
  EXPECT_TRUE(phone.account_recording);
  EXPECT_TRUE(phone.copy);
  EXPECT_EQ(phone.favorite, (RowFavorite{false, true, "Favorite", "Add to favorites"}));

  const auto code = account_page_row(
      read(R"({"entity":"history:b","generation":"1","text":"x","platform":"windows","name":"Desk","device_id":"this-pc",
               "fields":{"sourceApp":{"state":"set","value":{"identity":"code.exe","kind":"platform_app","platform":"windows"}}}})"),
      context);
  EXPECT_EQ(code.app, "Visual Studio Code");
  EXPECT_EQ(code.heading, "Visual Studio Code, on Desk");
  EXPECT_EQ(code.artwork, "windows:code.exe");
  EXPECT_FALSE(code.device_glyph);  // this device
  EXPECT_EQ(code.time, "\u2014");
  EXPECT_FALSE(code.at_ms);

  const auto favorite = account_page_row(read(R"({"entity":"favorite:c","generation":"1","title":"Note","website":"docs.google.com"})"), context);
  EXPECT_EQ(favorite.app, "Note");
  EXPECT_FALSE(favorite.heading);
  EXPECT_EQ(favorite.text, "Saved content needs a newer app");
  EXPECT_FALSE(favorite.copy);
  EXPECT_FALSE(favorite.favorite);
  EXPECT_FALSE(favorite.account_recording);

  const auto web = account_page_row(read(R"({"entity":"history:d","generation":"1","text":"t","website":"app.slack.com","source":"import"})"), context);
  EXPECT_EQ(web.app, "Slack");
  EXPECT_EQ(web.heading, "Slack");
}

}  // namespace
}  // namespace zuvo::desktop::history_windows
