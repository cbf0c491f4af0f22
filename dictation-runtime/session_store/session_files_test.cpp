#include "dictation-runtime/session_store/session_files.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "testing/temp_home.h"

namespace zuvo::dictation_runtime {
namespace {

namespace fs = std::filesystem;

class SessionFiles : public ::testing::Test {
 protected:
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(temp.path() / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) { return *base::read_file(temp.path() / name, 1 << 20); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(temp.path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static StoredRecord record(std::uint64_t sequence) {
    StoredRecord r;
    r.installation_uuid = base::Uuid::v4();
    r.generation = 1;
    r.write_sequence = sequence;
    r.last_transition = TransitionNote{TransitionReason::fresh_installation, std::nullopt};
    return r;
  }

  testing::TempDir temp;
  StoreDirectory store{temp.path()};
};

TEST_F(SessionFiles, RecordRoundTripLeavesNoTemporaryFile) {
  EXPECT_EQ(read_record_file(temp.path()).state, RecordFileState::missing);
  const auto first = record(1);
  ASSERT_TRUE(write_record_file(store, first).has_value());
  auto second = record(2);
  second.account_scope = AccountScope::verified("prod", "subject");
  ASSERT_TRUE(write_record_file(store, second).has_value());
  EXPECT_EQ(store.write_counter, 2u);
  const auto read = read_record_file(temp.path());
  ASSERT_EQ(read.state, RecordFileState::loaded) << read.detail;
  EXPECT_EQ(read.record, second);
  EXPECT_EQ(get(std::string(kRecordFileName)), encode_stored_record(second));
  EXPECT_EQ(names(), std::vector<std::string>{"session-identity.v1.json"});
}

TEST_F(SessionFiles, DamagedRecordIsToldAndSetAsideNumbered) {
  const std::string whole = encode_stored_record(record(1));
  put(std::string(kRecordFileName), whole.substr(0, whole.size() / 2));
  const auto read = read_record_file(temp.path());
  EXPECT_EQ(read.state, RecordFileState::damaged);
  EXPECT_FALSE(read.record.has_value());
  EXPECT_NE(read.detail.find("EOF while parsing"), std::string::npos) << read.detail;

  auto aside = quarantine_record_file(temp.path());
  ASSERT_TRUE(aside.has_value()) << aside.error().message;
  EXPECT_EQ(aside->filename(), "session-identity.v1.json.quarantine-1");
  EXPECT_EQ(get(aside->filename().string()), whole.substr(0, whole.size() / 2));
  EXPECT_EQ(read_record_file(temp.path()).state, RecordFileState::missing);

  put(std::string(kRecordFileName), "{}");
  aside = quarantine_record_file(temp.path());
  ASSERT_TRUE(aside.has_value());
  EXPECT_EQ(aside->filename(), "session-identity.v1.json.quarantine-2");
}

TEST_F(SessionFiles, QuarantineNeverReplacesAnEarlierCopy) {
  put("session-identity.v1.json.quarantine-2", "older");
  put(std::string(kRecordFileName), "garbage");
  EXPECT_EQ(next_quarantine_number(temp.path()), 2u);
  auto aside = quarantine_record_file(temp.path());
  ASSERT_FALSE(aside.has_value());
  EXPECT_EQ(aside.error().code, "already_exists");
  EXPECT_EQ(get("session-identity.v1.json.quarantine-2"), "older");
  EXPECT_EQ(get(std::string(kRecordFileName)), "garbage");
  // Any name holding the marker counts.
  put("notes.quarantine-x", "");
  EXPECT_EQ(next_quarantine_number(temp.path()), 3u);
  EXPECT_EQ(next_quarantine_number(temp.path() / "absent"), 1u);
}

TEST_F(SessionFiles, NewerFormatIsLeftAlone) {
  put(std::string(kRecordFileName), R"({"formatVersion":2,"unknown":true})");
  EXPECT_EQ(read_record_file(temp.path()).state, RecordFileState::newer_format);
  put(std::string(kRecordFileName), R"({"formatVersion":"2"})");
  EXPECT_EQ(read_record_file(temp.path()).state, RecordFileState::damaged);
}

TEST_F(SessionFiles, OwnerMarkerRoundTripAndDamage) {
  EXPECT_EQ(read_owner_marker(temp.path()).error().code, "not_found");
  const auto marker = make_owner_marker(99, kOwnerLabel, 1700000000000);
  ASSERT_TRUE(write_owner_marker(store, marker).has_value());
  EXPECT_EQ(read_owner_marker(temp.path()), marker);
  EXPECT_EQ(get(std::string(kOwnerFileName)), encode_owner_marker(marker));
  put(std::string(kOwnerFileName), R"({"pid":99)");
  auto damaged = read_owner_marker(temp.path());
  ASSERT_FALSE(damaged.has_value());
  EXPECT_EQ(damaged.error().code, "damaged");
}

}  // namespace
}  // namespace zuvo::dictation_runtime
