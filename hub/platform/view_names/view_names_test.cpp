#include "hub/platform/view_names/view_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvo::hub::platform {
namespace {

template <class E>
std::vector<std::string> written(std::initializer_list<E> values) {
  std::vector<std::string> out;
  for (E v : values) out.push_back(base::codec::write_json(v));
  return out;
}

using Names = std::vector<std::string>;

TEST(ViewNames, WrittenExactlyInDeclarationOrder) {
  EXPECT_EQ(written({InsightsTab::overview, InsightsTab::trends}), (Names{R"("overview")", R"("trends")"}));
  EXPECT_EQ(written({InsightsMode::graph, InsightsMode::heat_map}), (Names{R"("graph")", R"("heat_map")"}));
  EXPECT_EQ(written({Period::week, Period::month, Period::all}), (Names{R"("week")", R"("month")", R"("all")"}));
  EXPECT_EQ(written({ToneKind::typing, ToneKind::other}), (Names{R"("typing")", R"("other")"}));
}

struct ModeEntry {
  InsightsMode id = InsightsMode::graph;
  std::string label;
  static constexpr std::string_view record_name = "ModeEntry";
  static constexpr auto fields =
      std::tuple{base::codec::field<&ModeEntry::id>("id"), base::codec::field<&ModeEntry::label>("label")};
};

TEST(ViewNames, AsARecordMember) {
  EXPECT_EQ(base::codec::write_json(ModeEntry{InsightsMode::heat_map, "Heat map"}),
            R"({"id":"heat_map","label":"Heat map"})");
}

}  // namespace
}  // namespace zuvo::hub::platform
