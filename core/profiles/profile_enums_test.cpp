#include "core/profiles/profile_enums.h"

#include "base/codec/enum_test_support.h"

namespace zuvo::core::profiles {
namespace {

TEST(ProfileEnumerations, EverySpellingReadsAndWritesInVariantOrder) {
  using base::codec::expect_enum_family;
  expect_enum_family<HistoryScope>({"all", "this_device", "library"}, "one of `all`, `this_device`, `library`");
  expect_enum_family<TagLeader>({"name", "word"}, "`name` or `word`");
  expect_enum_family<AppEntrySource>({"cursor", "windsurf", "vscode"}, "one of `cursor`, `windsurf`, `vscode`");
  // No trimming: a trailing blank is no spelling.
  EXPECT_EQ(base::codec::read_json_text<TagLeader>(R"("name ")").error().message,
            "unknown variant `name `, expected `name` or `word`");
}

}  // namespace
}  // namespace zuvo::core::profiles
