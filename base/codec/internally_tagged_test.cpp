#include "base/codec/internally_tagged.h"

#include <gtest/gtest.h>

namespace zuvo::base::codec {
namespace {

enum class ShapeKind { dot, box };

}  // namespace
}  // namespace zuvo::base::codec

template <>
struct zuvo::base::codec::EnumTraits<zuvo::base::codec::ShapeKind> {
  static constexpr std::array<std::string_view, 2> spellings = {"dot", "box"};
};

namespace zuvo::base::codec {
namespace {

struct Box {
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  static constexpr std::string_view record_name = "Shape::Box";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{field<&Box::w>("w"), field<&Box::h>("h")};
  friend bool operator==(const Box&, const Box&) = default;
};

struct Shape {
  using Tag = ShapeKind;
  std::variant<Unit, Box> content;
  static constexpr InternalTagSpec internal_tag{"Shape", "t"};
  friend bool operator==(const Shape&, const Shape&) = default;
};

// A shape inside a record: errors carry the position of the shape's end.
struct Drawing {
  std::string name;
  Shape shape;
  static constexpr std::string_view record_name = "Drawing";
  static constexpr auto fields =
      std::tuple{field<&Drawing::name>("name"), field<&Drawing::shape>("shape")};
};

TEST(InternalTag, TagMayFollowTheFieldsInText) {
  auto got = read_json_text<Drawing>(R"({"name":"a","shape":{"w":2,"h":3,"t":"box"}})");
  ASSERT_TRUE(got.has_value()) << got.error().text();
  EXPECT_EQ(got->shape, (make_tagged<Shape, ShapeKind::box>(Box{2, 3})));
  EXPECT_EQ(tag_of(got->shape), ShapeKind::box);
}

TEST(InternalTag, TextErrorsStandAtTheEndOfTheTaggedValue) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name":"a","shape":{"t":"box","w":2}})", "missing field `h` at line 1 column 37"},
      {R"({"name":"a","shape":{"t":"dot","t":"dot"}})", "duplicate field `t` at line 1 column 41"},
      {R"({"name":"a","shape":{"t":true}})", "invalid type: boolean `true`, expected variant identifier at line 1 column 30"},
      {R"({"name":"a","shape":["dot",{}]})", "invalid length 1, expected 0 elements in sequence at line 1 column 30"},
      {R"({"name":"a","shape":["box",1,2,3]})", "invalid length 3, expected 2 elements in sequence at line 1 column 33"},
      {R"({"name":"a","shape":"dot"})", "invalid type: string \"dot\", expected internally tagged enum Shape at line 1 column 25"},
  };
  for (const auto& [text, message] : cases) {
    auto got = read_json_text<Drawing>(text);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().text(), message) << text;
  }
}

TEST(InternalTag, RecordVariantKeepsItsUnknownKeyPolicy) {
  auto got = read_json_text<Shape>(R"({"t":"box","w":1,"h":1,"d":1})");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "unknown field `d`, expected `w` or `h`");
}

}  // namespace
}  // namespace zuvo::base::codec
