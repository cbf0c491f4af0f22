#include "desktop/history/store/owner_marker.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace zuvo::desktop::history::store {
namespace {

const std::string kValid =
    R"({"format":"windows-history-json-v1","lock":"exclusive_file","owner":"other-app","ownerGeneration":4,)"
    R"("schemaVersion":1,"store":"history","transferredAtMs":1700000000000})";

std::string replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(OwnerMarker, Names) {
  EXPECT_EQ(store_owner_marker_name("history"), "history.owner.json");
  EXPECT_EQ(store_writer_lock_name("history"), "history.writer.lock");
}

TEST(OwnerMarker, ParseTable) {
  using K = MarkerRefusal::Kind;
  struct Case {
    std::string name;
    std::string text;
    std::optional<K> refused;
  };
  const Case cases[] = {
      {"valid", kValid, std::nullopt},
      {"valid with line feed and unknown member", replace(kValid, "}", ",\"extra\":true}\n"), std::nullopt},
      {"empty", "", K::corrupt},
      {"not json", "nope", K::corrupt},
      {"newer schema", replace(kValid, "\"schemaVersion\":1", "\"schemaVersion\":2"), K::unsupported},
      {"schema 0", replace(kValid, "\"schemaVersion\":1", "\"schemaVersion\":0"), K::corrupt},
      {"empty owner", replace(kValid, "\"other-app\"", "\"\""), K::corrupt},
      {"generation 0", replace(kValid, "\"ownerGeneration\":4", "\"ownerGeneration\":0"), K::corrupt},
      {"unknown lock", replace(kValid, "exclusive_file", "shared"), K::corrupt},
      {"lock none accepted", replace(kValid, "exclusive_file", "none"), std::nullopt},
      {"missing store", replace(kValid, ",\"store\":\"history\"", ""), K::corrupt},
      {"too long", kValid + std::string(kOwnerMarkerMaxBytes, ' '), K::corrupt},
  };
  for (const auto& c : cases) {
    auto parsed = parse_ownership_marker(c.text);
    if (!c.refused) {
      EXPECT_TRUE(parsed) << c.name;
    } else {
      ASSERT_FALSE(parsed) << c.name;
      EXPECT_EQ(parsed.error().kind, *c.refused) << c.name;
    }
  }
  EXPECT_EQ(parse_ownership_marker(replace(kValid, "\"schemaVersion\":1", "\"schemaVersion\":7")).error(),
            (MarkerRefusal{K::unsupported, 7}));
}

TEST(OwnerMarker, BuildAndSerialize) {
  auto first = build_ownership_marker(std::nullopt, "history", "windows-history-json-v1", "me", "exclusive_file", 5);
  EXPECT_EQ(serialize_ownership_marker(first),
            R"({"format":"windows-history-json-v1","lock":"exclusive_file","owner":"me","ownerGeneration":1,)"
            R"("schemaVersion":1,"store":"history","transferredAtMs":5})"
            "\n");
  auto previous = parse_ownership_marker(kValid);
  ASSERT_TRUE(previous);
  auto next = build_ownership_marker(*previous, "history", "windows-history-json-v1", "me", "inherited_descriptor", 9);
  EXPECT_EQ(serialize_ownership_marker(next),
            R"({"format":"windows-history-json-v1","lock":"inherited_descriptor","owner":"me","ownerGeneration":5,)"
            R"("previousOwner":"other-app","schemaVersion":1,"store":"history","transferredAtMs":9})"
            "\n");
  EXPECT_EQ(parse_ownership_marker(serialize_ownership_marker(next)), next);
  previous->owner_generation = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(build_ownership_marker(*previous, "h", "f", "o", "none", 0).owner_generation,
            std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace zuvo::desktop::history::store
