#include "hub/dictation/history/history_service.h"

#include <future>

#include <gtest/gtest.h>

#include "base/digest.h"

#include "base/time.h"
#include "hub/dictation/history/history_commands.h"
#include "hub/dictation/history/history_test_support.h"
#include "hub/dictation/history/spool_files.h"
#include "hub/lib/routes/routers.h"
#include "hub/lib/routes/routes_test_support.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::history {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// One History service per process, as in the hub.
class HistoryService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The crypto library sets itself up here, on the main thread, rather than on the History
    // thread, which lives to the end of the process.
    (void)base::sha256("");
    dir_ = new zuvo::testing::TempDir();
    auto context = std::make_shared<HistoryContext>();
    context->retention_setting = [] { return std::optional<json>(json(0)); };
    context->policy_maximum_retention_days = [] { return std::optional<std::uint32_t>(90); };
    start_history_service(HistoryServiceStart{context, dir_->path(), testing::failable_opener(), {}, {}, {}});
    // A second start installs nothing.
    start_history_service(HistoryServiceStart{context, dir_->path() / "other", testing::failable_opener(), {}, {}, {}});
  }
  static std::filesystem::path folder() { return history_folder_of(dir_->path()); }

  static TakeRecord record(std::string id, std::string text) {
    TakeRecord r;
    r.take_id = std::move(id);
    r.text = std::move(text);
    r.delivery = DeliveryValue{"deliveredPosted", std::nullopt};
    r.captured_at_ms = base::unix_ms_now();
    return r;
  }

  // Waits (asking History again and again, at most 5 s) until the row has text.
  static std::optional<std::string> row_text_eventually(const std::string& id) {
    auto [tx, pause] = make_channel<int>();
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
      if (auto text = ask_history_row(id)) return text;
      pause.receive_for(10ms);
    }
    return std::nullopt;
  }

  static void open_spool(const std::string& id, std::size_t samples) {
    auto spool = spool_sender();
    ASSERT_TRUE(spool);
    Manifest m;
    m.version = 1;
    m.take_id = id;
    m.sample_rate = 16000;
    spool->send(SpoolMessage{id, spool::Open{m}});
    spool->send(SpoolMessage{id, spool::Audio{std::vector<std::int16_t>(samples, 7)}});
  }

  static zuvo::testing::TempDir* dir_;
};
zuvo::testing::TempDir* HistoryService::dir_ = nullptr;

TEST_F(HistoryService, TakesReachHistoryStraightAndThroughTheSpool) {
  ASSERT_TRUE(history_sender());
  EXPECT_EQ(effective_retention_days(), 90u);

  // Untranslated with spooled audio: straight to History, the spool files go afterwards.
  const std::string plain = "11111111-2222-4333-8444-555555555555";
  open_spool("11111111-2222-4333-8444-555555555555", 4000);
  TakeSpoolHandle handle{plain, false};
  send_take_to_history(record(plain, "typed text"), handle);
  EXPECT_TRUE(handle.closed);
  history_spool_send_end(handle);  // closed: owes nothing
  EXPECT_EQ(row_text_eventually(plain), "typed text");

  // Translated: only through the spool, kept with its recording.
  const std::string translated = "22222222-2222-4333-8444-555555555555";
  open_spool("22222222-2222-4333-8444-555555555555", 4000);
  TakeSpoolHandle second{translated, false};
  auto r = record(translated, "bonjour");
  r.translate_target = "fr";
  send_take_to_history(r, second);
  EXPECT_EQ(row_text_eventually(translated), "bonjour");
  EXPECT_TRUE(std::filesystem::exists(folder() / "history-recordings" / "22222222-2222-4333-8444-555555555555.wav"));

  // A take that ends without a record is recovered from its spool.
  const std::string failed = "33333333-2222-4333-8444-555555555555";
  open_spool("33333333-2222-4333-8444-555555555555", 8000);
  TakeSpoolHandle third{failed, false};
  history_spool_send_end(third);
  EXPECT_EQ(row_text_eventually(failed), "");

  auto latest = ask_latest_row();
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->id, failed);
  EXPECT_EQ(ask_retention_preview(30), (std::pair<bool, std::uint64_t>{true, 0}));
  EXPECT_FALSE(word_series_for_signed_in().empty());
}

TEST_F(HistoryService, CopyAndEditThroughTheRouter) {
  const std::string id = "44444444-2222-4333-8444-555555555555";
  TakeSpoolHandle none{};
  send_take_to_history(record(id, "before"), none);
  ASSERT_EQ(row_text_eventually(id), "before");

  shell::App app = make_test_app();
  auto call = [&](std::string name, json args) {
    auto answered = std::make_shared<std::promise<shell::CommandAnswer>>();
    shell::Responder responder(name, [answered](shell::CommandAnswer a) { answered->set_value(std::move(a)); });
    shell::CommandCall command{name, std::move(args), "main", std::move(responder)};
    EXPECT_TRUE(route_dictation_command(app, command));
    return answered->get_future().get();
  };

  auto copied = call("dictation_history_copy", {{"row", {{"id", id}}}});
  EXPECT_TRUE(copied.ok);
  EXPECT_EQ(copied.value, "before");
  EXPECT_EQ(call("dictation_history_copy", {{"row", json::array({"55555555-2222-4333-8444-555555555555"})}}).value,
            nullptr);

  auto changed = call("dictation_history_edit", {{"edit", {{"id", id}, {"observed", "stale"}, {"text", "after"}}}});
  EXPECT_FALSE(changed.ok);
  EXPECT_EQ(changed.value, (json{{"code", "changed"}, {"message", "The item changed. Reopen the editor."}}));
  auto edited = call("dictation_history_edit", {{"edit", {{"id", id}, {"observed", "before"}, {"text", "after"}}}});
  EXPECT_TRUE(edited.ok);
  EXPECT_EQ(ask_history_row(id), "after");
  auto missing = call("dictation_history_edit", {{"edit", {{"id", id}}}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.value, "invalid args `edit` for command `dictation_history_edit`: missing field `observed`");
}

// Every row text of a page or recent answer, in order.
std::vector<std::string> row_texts(const json& view) {
  std::vector<std::string> out;
  for (const auto& group : view["groups"]) {
    for (const auto& row : group["rows"]) out.push_back(row["text"]);
  }
  return out;
}

TEST_F(HistoryService, PageAndRecentCommandsShowTheRows) {
  const std::string earlier = "77777777-2222-4333-8444-555555555555";
  const std::string id = "99999999-2222-4333-8444-555555555555";
  TakeSpoolHandle none{};
  send_take_to_history(record(earlier, "second words"), none);
  send_take_to_history(record(id, "on the page"), none);
  ASSERT_EQ(row_text_eventually(id), "on the page");

  shell::App app = make_test_app();
  auto call = [&](void (*command)(shell::App&, shell::CommandCall&), std::string name, json args) {
    auto answered = std::make_shared<std::promise<shell::CommandAnswer>>();
    shell::Responder responder(name, [answered](shell::CommandAnswer a) { answered->set_value(std::move(a)); });
    shell::CommandCall c{name, std::move(args), "main", std::move(responder)};
    command(app, c);
    return answered->get_future().get();
  };

  auto page = call(history_page_command, "dictation_history_page", {{"ask", json::object()}});
  ASSERT_TRUE(page.ok) << page.value.dump();
  const auto texts = row_texts(page.value);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "on the page"), texts.end());
  EXPECT_EQ(page.value["count"], texts.size());
  EXPECT_EQ(page.value["filter"], "all");

  auto searched = call(history_page_command, "dictation_history_page",
                       {{"ask", {{"query", "ON THE"}, {"when", {{"kind", "today"}}}}}});
  ASSERT_TRUE(searched.ok);
  EXPECT_EQ(row_texts(searched.value), std::vector<std::string>{"on the page"});

  auto limited = call(history_page_command, "dictation_history_page", {{"ask", {{"limit", 1}}}});
  ASSERT_TRUE(limited.ok);
  EXPECT_EQ(row_texts(limited.value).size(), 1u);
  EXPECT_TRUE(limited.value["more"]);

  auto recent = call(history_recent_command, "dictation_history_recent", {{"recent", {{"limit", 500}}}});
  ASSERT_TRUE(recent.ok);
  EXPECT_EQ(row_texts(recent.value).size(), texts.size());
  EXPECT_TRUE(recent.value["artworks"].is_object());
  auto one = call(history_recent_command, "dictation_history_recent", {{"recent", json::array({1, -60})}});
  ASSERT_TRUE(one.ok);
  EXPECT_EQ(row_texts(one.value).size(), 1u);

  // Refusals are the shell's, before History is asked.
  const struct {
    void (*command)(shell::App&, shell::CommandCall&);
    std::string name;
    json args;
    std::string refusal;
  } refused[] = {
      {history_page_command, "dictation_history_page", {{"ask", {{"when", {{"kind", "Today"}}}}}},
       "invalid args `ask` for command `dictation_history_page`: "},
      {history_page_command, "dictation_history_page", json::object(),
       "command dictation_history_page missing required key ask"},
      {history_recent_command, "dictation_history_recent", {{"recent", json::object()}},
       "invalid args `recent` for command `dictation_history_recent`: missing field `limit`"},
      {history_recent_command, "dictation_history_recent", {{"recent", {{"limit", -1}}}},
       "invalid args `recent` for command `dictation_history_recent`: "},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.args.dump());
    auto answer = call(r.command, r.name, r.args);
    EXPECT_FALSE(answer.ok);
    ASSERT_TRUE(answer.value.is_string());
    EXPECT_TRUE(answer.value.get<std::string>().starts_with(r.refusal)) << answer.value;
  }
}

TEST_F(HistoryService, DeleteUndoStarAndComparisonsThroughTheRouter) {
  const std::string id = "abababab-2222-4333-8444-555555555555";
  TakeSpoolHandle none{};
  send_take_to_history(record(id, "keep me"), none);
  ASSERT_EQ(row_text_eventually(id), "keep me");

  shell::App app = make_test_app();
  auto call = [&](std::string name, json args) {
    auto answered = std::make_shared<std::promise<shell::CommandAnswer>>();
    shell::Responder responder(name, [answered](shell::CommandAnswer a) { answered->set_value(std::move(a)); });
    shell::CommandCall command{name, std::move(args), "main", std::move(responder)};
    EXPECT_TRUE(route_dictation_command(app, command));
    return answered->get_future().get();
  };

  EXPECT_EQ(call("dictation_history_delete", {{"rows", {{"ids", {id, id}}}}}).value, 1);
  EXPECT_EQ(call("dictation_history_undo_delete", json::object()).value, true);
  EXPECT_EQ(ask_history_row(id), "keep me");
  EXPECT_EQ(call("dictation_history_undo_delete", json::object()).value, false);

  auto starred = call("dictation_history_favorite", {{"row", json::array({id})}});
  EXPECT_TRUE(starred.ok);
  EXPECT_EQ(starred.value, true);
  auto missing = call("dictation_history_favorite", {{"row", {{"id", "cdcdcdcd-2222-4333-8444-555555555555"}}}});
  EXPECT_EQ(missing.value, (json{{"code", "missing"}, {"message", "this row's star cannot change now"}}));
  EXPECT_EQ(call("dictation_history_comparisons", {{"row", {{"id", id}}}}).value,
            (json{{"results", json::array()}, {"running", false}, {"problem", nullptr}, {"localOnly", false}}));

  auto refused = call("dictation_history_delete", {{"rows", {{"ids", "a"}}}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "invalid args `rows` for command `dictation_history_delete`: invalid type: string \"a\", expected a sequence");

  EXPECT_EQ(call("dictation_history_delete", {{"rows", {{"ids", {id}}}}}).value, 1);
  auto committed = call("dictation_history_commit_deletes", json::object());
  EXPECT_TRUE(committed.ok);
  EXPECT_EQ(committed.value, nullptr);
  EXPECT_EQ(call("dictation_history_undo_delete", json::object()).value, false);
  EXPECT_FALSE(ask_history_row(id));
}

}  // namespace
}  // namespace zuvo::hub::dictation::history
