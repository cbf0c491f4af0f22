#include "base/codec/codec.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/codec/json_value.h"

namespace zuvo::base::codec {
namespace {

// Five fields; the fourth defaulted, the fifth required.
struct Five {
  std::string a;
  std::uint64_t b = 0;
  bool c = false;
  std::optional<std::string> d;
  std::string e;
  static constexpr std::string_view record_name = "Five";
  static constexpr auto fields = std::tuple{
      field<&Five::a>("a"), field<&Five::b>("b"), field<&Five::c>("c"),
      field<&Five::d>("d", defaulted), field<&Five::e>("e")};
  friend bool operator==(const Five&, const Five&) = default;
};

struct Two {
  std::string kind;
  std::optional<std::string> note;
  static constexpr std::string_view record_name = "Two";
  static constexpr auto fields = std::tuple{field<&Two::kind>("kind"), field<&Two::note>("note", nullable)};
};

struct Loose {
  std::string a;
  static constexpr std::string_view record_name = "Loose";
  static constexpr auto unknown_keys = UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{field<&Loose::a>("a")};
};

struct Keeper {
  std::string a;
  std::map<std::string, nlohmann::json> other;
  static constexpr std::string_view record_name = "Keeper";
  static constexpr auto unknown_keys = UnknownKeys::kept;
  static constexpr auto fields = std::tuple{field<&Keeper::a>("a"), kept_members<&Keeper::other>()};
};

struct Base {
  std::string x;
  std::uint32_t y = 0;
  static constexpr std::string_view record_name = "Base";
  static constexpr auto unknown_keys = UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{field<&Base::x>("x"), field<&Base::y>("y")};
};

struct Carrier {
  std::string own;
  Base base;
  static constexpr std::string_view record_name = "Carrier";
  static constexpr auto unknown_keys = UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{field<&Carrier::own>("own"), carried<&Carrier::base>()};
};

enum class HistoryScope { all, this_device, library };
enum class TagLeader { name, word };
enum class DevicePlatform { ios, android, watchos, unknown };
enum class Tag { retire_expired, status };

}  // namespace

template <>
struct EnumTraits<HistoryScope> {
  static constexpr std::array<std::string_view, 3> spellings = {"all", "this_device", "library"};
};
template <>
struct EnumTraits<TagLeader> {
  static constexpr std::array<std::string_view, 2> spellings = {"name", "word"};
};
template <>
struct EnumTraits<DevicePlatform> {
  static constexpr std::array<std::string_view, 4> spellings = {"ios", "android", "watchos", "unknown"};
  static constexpr int catch_all = 3;
};
template <>
struct EnumTraits<Tag> {
  static constexpr std::array<std::string_view, 2> spellings = {"retire_expired", "status"};
  static constexpr std::array<std::string_view, 3> listed = {"retire-expired", "retire_expired", "status"};
  static constexpr std::array<EnumAlias, 1> aliases = {EnumAlias{"retire-expired", 0}};
};

namespace {

struct Scoped {
  HistoryScope scope = HistoryScope::all;
  static constexpr std::string_view record_name = "Scoped";
  static constexpr auto fields = std::tuple{field<&Scoped::scope>("scope")};
};

template <class T>
std::string text_error(std::string_view text) {
  auto r = read_json_text<T>(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string("<read>") : r.error().text();
}

template <class T>
std::string value_error(std::string_view text) {
  auto r = read_json_value<T>(nlohmann::json::parse(text));
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string("<read>") : r.error().text();
}

template <class T>
std::string body_error(std::string_view text) {
  auto body = parse_body_value(text);
  EXPECT_TRUE(body.has_value()) << text;
  auto r = read_body<T>(*body);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string("<read>") : r.error().text();
}

struct Case {
  std::string_view input;
  std::string_view expected;  // the full error text
};

TEST(RecordText, ReadsObjectAndArrayFormsAlike) {
  auto obj = read_json_text<Five>(R"({"e":"y","c":true,"b":7,"a":"x"})");
  auto arr = read_json_text<Five>(R"(["x",7,true,null,"y"])");
  auto left_off = read_json_text<Five>(R"(["x",7,true])");
  ASSERT_TRUE(obj && arr);
  EXPECT_EQ(*obj, *arr);
  EXPECT_EQ(obj->b, 7u);
  EXPECT_FALSE(obj->d.has_value());
  EXPECT_FALSE(left_off.has_value());
  auto with_d = read_json_text<Five>(" \t\r\n{\"a\":\"x\",\"b\":1,\"c\":false,\"d\":\"dd\",\"e\":\"\"} \n\r\t");
  ASSERT_TRUE(with_d);
  EXPECT_EQ(with_d->d, "dd");
}

TEST(RecordText, Messages) {
  const Case cases[] = {
      {R"({})", "missing field `a` at line 1 column 2"},
      {R"({"e":"y"})", "missing field `a` at line 1 column 9"},
      {R"({"a":"x","a":"y"})", "duplicate field `a` at line 1 column 12"},
      {R"({"a":"x", "a" : "y"})", "duplicate field `a` at line 1 column 14"},
      {R"({"zz":1})", "unknown field `zz`, expected one of `a`, `b`, `c`, `d`, `e` at line 1 column 5"},
      {R"({"a":5})", "invalid type: integer `5`, expected a string at line 1 column 6"},
      {R"({"a":null})", "invalid type: unit value, expected a string at line 1 column 9"},
      {R"({"a":"x","b":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 15"},
      {R"({"a":"x","b":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 16"},
      {R"({"a":"x","b":"7"})", "invalid type: string \"7\", expected u64 at line 1 column 16"},
      {R"({"a":"x","b":18446744073709551616})",
       "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 33"},
      {R"({"a":"x","b":-0})", "invalid type: floating point `-0.0`, expected u64 at line 1 column 15"},
      {R"({"a":"x","c":null})", "invalid type: unit value, expected a boolean at line 1 column 17"},
      {R"({"a":"x","b":1,"c":true,"e":"y",})", "trailing comma at line 1 column 33"},
      {R"({"a":"x" "b":1})", "expected `,` or `}` at line 1 column 10"},
      {R"({"a" "x"})", "expected `:` at line 1 column 6"},
      {R"({1:2})", "key must be a string at line 1 column 2"},
      {R"({"a":"x")", "EOF while parsing an object at line 1 column 8"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"(["x",7,true])", "invalid length 4, expected struct Five with 5 elements at line 1 column 12"},
      {R"(["x",7,true,null])", "invalid length 4, expected struct Five with 5 elements at line 1 column 17"},
      {R"([])", "invalid length 0, expected struct Five with 5 elements at line 1 column 2"},
      {R"(["x",7,true,null,"y",1])", "trailing characters at line 1 column 22"},
      {R"(["x",7,true,null,"y",])", "trailing comma at line 1 column 22"},
      {R"(["x",7)", "EOF while parsing a list at line 1 column 6"},
      {R"("str")", "invalid type: string \"str\", expected struct Five at line 1 column 5"},
      {R"(5)", "invalid type: integer `5`, expected struct Five at line 1 column 1"},
      {R"(true)", "invalid type: boolean `true`, expected struct Five at line 1 column 4"},
      {R"(x)", "expected value at line 1 column 1"},
      {R"(nul)", "EOF while parsing a value at line 1 column 3"},
      {R"(nulx)", "expected ident at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"\f{}", "expected value at line 1 column 1"},
      {R"({"a":"x","b":1,"c":true,"e":"y"} x)", "trailing characters at line 1 column 34"},
      {"{\"a\":\"x\",\"b\":1,\"c\":true,\"e\":\"y\"}\n{}", "trailing characters at line 2 column 1"},
      {std::string_view("{\"a\":\"x\",\"b\":1,\"c\":true,\"e\":\"y\"}\0", 33), "trailing characters at line 1 column 33"},
      {"{\"a\":\"x\",\"b\":1,\"c\":true,\"e\":\"y\"}\xC2\xA0", "trailing characters at line 1 column 33"},
      {"{\n  \"a\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 8"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<Five>(c.input), c.expected) << c.input;
}

TEST(RecordText, NullableHoldsItsPlaceInArrays) {
  EXPECT_EQ(text_error<Two>(R"(["x"])"), "invalid length 1, expected struct Two with 2 elements at line 1 column 5");
  auto two = read_json_text<Two>(R"(["x",null])");
  ASSERT_TRUE(two);
  EXPECT_FALSE(two->note);
  auto absent = read_json_text<Two>(R"({"kind":"x"})");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->note);
  EXPECT_EQ(write_json(*absent), R"({"kind":"x","note":null})");
}

TEST(RecordText, KeyWithEscapeMatchesField) {
  auto r = read_json_text<Two>(R"({"\u006bind":"x"})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, "x");
  EXPECT_EQ(text_error<Two>(R"({"Kind":"x"})"), "unknown field `Kind`, expected `kind` or `note` at line 1 column 7");
}

TEST(RecordText, UnknownKeyPolicies) {
  auto loose = read_json_text<Loose>(R"({"z":{"deep":[1,2,{"q":null}]},"a":"x","a2":"\u00e9"})");
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->a, "x");
  EXPECT_EQ(text_error<Loose>(R"({"z":[1,],"a":"x"})"), "expected value at line 1 column 9");

  auto kept = read_json_text<Keeper>(R"({"z":2,"a":"x","b":[true],"z":{"k":1.5}})");
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->other.size(), 2u);
  EXPECT_EQ(kept->other.at("z"), nlohmann::json::parse(R"({"k":1.5})"));  // the later value
  EXPECT_EQ(write_json(*kept), R"({"a":"x","b":[true],"z":{"k":1.5}})");
  EXPECT_EQ(text_error<Keeper>(R"(["x"])"), "invalid type: sequence, expected struct Keeper at line 1 column 0");
  EXPECT_EQ(text_error<Keeper>(R"({"z":1})"), "missing field `a` at line 1 column 7");
  EXPECT_EQ(text_error<Keeper>(R"({"a":"x","a":"y"})"), "duplicate field `a` at line 1 column 12");
}

TEST(RecordText, CarriedRecordReportsOwnMissingFirst) {
  auto r = read_json_text<Carrier>(R"({"x":"bx","zz":[1],"own":"o","y":3})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->base.x, "bx");
  EXPECT_EQ(r->base.y, 3u);
  EXPECT_EQ(write_json(*r), R"({"own":"o","x":"bx","y":3})");
  EXPECT_EQ(text_error<Carrier>(R"({})"), "missing field `own` at line 1 column 2");
  EXPECT_EQ(text_error<Carrier>(R"({"own":"o"})"), "missing field `x` at line 1 column 11");
  EXPECT_EQ(text_error<Carrier>(R"({"own":"o","x":"a","y":-1})"),
            "invalid value: integer `-1`, expected u32 at line 1 column 26");
  EXPECT_EQ(text_error<Carrier>(R"(["o"])"), "invalid type: sequence, expected struct Carrier at line 1 column 0");
}

TEST(RecordText, DamagedInputFailsCleanly) {
  // Every prefix and every single-byte change of a valid document reads or fails with a
  // positioned error, never beyond the text.
  const std::string good = R"({"a":"x\u00e9","b":18446744073709551615,"c":true,"d":null,"e":"\ud83d\ude00"})";
  ASSERT_TRUE(read_json_text<Five>(good).has_value());
  for (std::size_t n = 0; n < good.size(); ++n) {
    auto r = read_json_text<Five>(std::string_view(good).substr(0, n));
    ASSERT_FALSE(r.has_value()) << n;
    EXPECT_EQ(r.error().line, 1u);
    EXPECT_LE(r.error().column, n);
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (char c : {'\0', '"', '\\', '{', ']', ',', '\xff', '9', 'n'}) {
      std::string bad = good;
      bad[i] = c;
      auto r = read_json_text<Five>(bad);
      if (!r) {
        EXPECT_LE(r.error().column, bad.size());
      }
      if (auto b = parse_body_value(bad)) {
        auto from_body = read_body<Five>(*b);
        EXPECT_TRUE(from_body.has_value() || !from_body.error().message.empty());
      }
    }
  }
}

std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(RecordText, NestingBudgetOf128) {
  // The record's own object and 126 arrays: 127 open at once.
  auto ok = read_json_text<Keeper>(R"({"a":"x","k":)" + nested_arrays(126) + "}");
  EXPECT_TRUE(ok.has_value());
  EXPECT_EQ(text_error<Keeper>(R"({"a":"x","k":)" + nested_arrays(127) + "}"),
            "recursion limit exceeded at line 1 column 140");
  EXPECT_TRUE(parse_body_value(nested_arrays(127)).has_value());
  EXPECT_EQ(parse_body_value(nested_arrays(128)).error().text(), "recursion limit exceeded at line 1 column 128");
  // Ignored values take no budget but still read to their end.
  EXPECT_TRUE(read_json_text<Loose>(R"({"a":"x","k":)" + nested_arrays(5000) + "}").has_value());
  // A hostile depth is refused, not followed.
  EXPECT_FALSE(parse_body_value(std::string(1'000'000, '[')).has_value());
}

TEST(JsonStrings, EscapesAndUtf8) {
  struct S {
    std::string_view input;
    std::string_view decoded;
  };
  const S good[] = {
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u00e9")", "\xC3\xA9"},
      {"\"\xC3\xA9\"", "\xC3\xA9"},
      {R"("\u0000")", std::string_view("\0", 1)},
  };
  for (const auto& g : good) {
    auto r = read_json_text<std::string>(g.input);
    ASSERT_TRUE(r) << g.input;
    EXPECT_EQ(*r, g.decoded);
  }
  const Case bad[] = {
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud83d\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\ud83dx")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid escape at line 1 column 7"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {R"(5)", "invalid type: integer `5`, expected a string at line 1 column 1"},
  };
  for (const auto& c : bad) EXPECT_EQ(text_error<std::string>(c.input), c.expected) << c.input;
  // Text already known to be UTF-8 is not checked again.
  EXPECT_TRUE(json_from_str_record<std::string>("\"\xC3\xA9\"").has_value());
}

TEST(JsonNumbers, Limits) {
  EXPECT_EQ(*read_json_text<std::uint64_t>("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(*read_json_text<std::int64_t>("9223372036854775807"), 9223372036854775807ll);
  EXPECT_EQ(*read_json_text<std::int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(*read_json_text<std::uint8_t>("255"), 255);
  EXPECT_EQ(*read_json_text<double>("3"), 3.0);
  EXPECT_EQ(*read_json_text<double>("1e-400"), 0.0);
  const Case bad[] = {
      {"256", "invalid value: integer `256`, expected u8 at line 1 column 3"},
      {"1.0", "invalid type: floating point `1.0`, expected u8 at line 1 column 3"},
      {"1e2", "invalid type: floating point `100.0`, expected u8 at line 1 column 3"},
      {"\"7\"", "invalid type: string \"7\", expected u8 at line 1 column 3"},
      {"-1", "invalid value: integer `-1`, expected u8 at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"+1", "expected value at line 1 column 1"},
  };
  for (const auto& c : bad) EXPECT_EQ(text_error<std::uint8_t>(c.input), c.expected) << c.input;
  EXPECT_EQ(text_error<std::int64_t>("9223372036854775808"),
            "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19");
  EXPECT_EQ(text_error<std::uint32_t>("4294967296"), "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
}

TEST(JsonShapes, ListsSetsPairsMaps) {
  using TextMap = std::map<std::string, std::string>;
  EXPECT_EQ(*read_json_text<std::vector<std::string>>("[]"), std::vector<std::string>{});
  EXPECT_EQ((*read_json_text<std::set<std::uint32_t>>("[3,1,3]")), (std::set<std::uint32_t>{1, 3}));
  EXPECT_EQ((*read_json_text<std::pair<std::uint64_t, std::uint64_t>>("[5,6]")), (std::pair<std::uint64_t, std::uint64_t>{5, 6}));
  auto map = read_json_text<std::map<std::string, std::string>>(R"({"b":"1","a":"2","a":"3"})");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->begin()->first, "a");
  EXPECT_EQ(map->at("a"), "3");
  using Pair = std::pair<std::uint64_t, std::uint64_t>;
  const Case bad[] = {
      {"[]", "invalid length 0, expected a tuple of size 2 at line 1 column 2"},
      {"[5]", "invalid length 1, expected a tuple of size 2 at line 1 column 3"},
      {"[5,6,7]", "trailing characters at line 1 column 6"},
  };
  for (const auto& c : bad) EXPECT_EQ(text_error<Pair>(c.input), c.expected) << c.input;
  EXPECT_EQ(text_error<std::vector<std::uint64_t>>("[1,]"), "trailing comma at line 1 column 4");
  EXPECT_EQ(text_error<std::vector<std::uint64_t>>("[1 2]"), "expected `,` or `]` at line 1 column 4");
  EXPECT_EQ(text_error<std::vector<std::uint64_t>>("null"), "invalid type: unit value, expected a sequence at line 1 column 4");
  EXPECT_EQ(text_error<std::vector<std::string>>("[\"a\",1]"), "invalid type: integer `1`, expected a string at line 1 column 6");
  EXPECT_EQ(text_error<TextMap>("[]"), "invalid type: sequence, expected a map at line 1 column 0");
  EXPECT_EQ(text_error<TextMap>(R"({"a":"1",})"), "trailing comma at line 1 column 10");
  EXPECT_EQ(value_error<Pair>("[1,2,3]"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(body_error<Pair>("[1,2,3]"), "invalid length 3, expected 2 elements in sequence");
}

TEST(JsonShapes, CharactersAndInPlaceText) {
  EXPECT_EQ(*read_json_text<char32_t>("\"\xC3\xA9\""), U'\u00e9');
  EXPECT_EQ(text_error<char32_t>("\"\""), "invalid value: string \"\", expected a character at line 1 column 2");
  EXPECT_EQ(text_error<char32_t>("\"ab\""), "invalid value: string \"ab\", expected a character at line 1 column 4");
  std::string text = R"("plain")";
  EXPECT_EQ(*read_json_text<std::string_view>(text), "plain");
  EXPECT_EQ(text_error<std::string_view>(R"("a\nb")"),
            "invalid type: string \"a\\nb\", expected a borrowed string at line 1 column 6");
}

TEST(Enumerations, TextForms) {
  for (std::string_view in : {R"("this_device")", R"({"this_device":null})", R"( { "this_device" : null } )",
                              R"("this\u005fdevice")"}) {
    auto r = read_json_text<HistoryScope>(in);
    ASSERT_TRUE(r) << in;
    EXPECT_EQ(*r, HistoryScope::this_device);
  }
  const Case bad[] = {
      {R"("THIS_DEVICE")",
       "unknown variant `THIS_DEVICE`, expected one of `all`, `this_device`, `library` at line 1 column 13"},
      {R"({"all":true})", "invalid type: boolean `true`, expected unit at line 1 column 11"},
      {R"({"all":{}})", "invalid type: map, expected unit at line 1 column 7"},
      {R"({"all":null,"x":1})", "expected value at line 1 column 11"},
      {R"({})", "expected value at line 1 column 2"},
      {R"({1:null})", "key must be a string at line 1 column 2"},
      {R"({"all")", "EOF while parsing an object at line 1 column 6"},
      {R"(["all"])", "expected value at line 1 column 1"},
      {R"(null)", "expected value at line 1 column 1"},
      {R"(5)", "expected value at line 1 column 1"},
  };
  for (const auto& c : bad) EXPECT_EQ(text_error<HistoryScope>(c.input), c.expected) << c.input;
  EXPECT_EQ(text_error<TagLeader>(R"("name ")"), "unknown variant `name `, expected `name` or `word` at line 1 column 7");
  EXPECT_EQ(*read_json_text<DevicePlatform>(R"("blackberry")"), DevicePlatform::unknown);
  EXPECT_EQ(write_json(DevicePlatform::unknown), R"("unknown")");
  EXPECT_EQ(*read_json_text<Tag>(R"("retire-expired")"), Tag::retire_expired);
  EXPECT_EQ(text_error<Tag>(R"("x")"),
            "unknown variant `x`, expected one of `retire-expired`, `retire_expired`, `status` at line 1 column 3");
  EXPECT_EQ(text_error<Scoped>(R"({"scope":"x"})"),
            "unknown variant `x`, expected one of `all`, `this_device`, `library` at line 1 column 12");
  // At the nesting limit the object form is refused.
  JsonReader r(R"([{"all":null}])", true, 2);
  std::vector<HistoryScope> scopes;
  EXPECT_FALSE(Codec<std::vector<HistoryScope>>::read(r, scopes));
  EXPECT_EQ(r.error().text(), "recursion limit exceeded at line 1 column 2");
}

TEST(Enumerations, ValueForms) {
  EXPECT_EQ(*read_json_value<HistoryScope>(nlohmann::json::parse(R"({"library":null})")), HistoryScope::library);
  EXPECT_EQ(value_error<HistoryScope>(R"({"all":null,"library":null})"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(value_error<HistoryScope>(R"({})"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(value_error<HistoryScope>(R"({"all":{}})"), "invalid type: map, expected unit");
  EXPECT_EQ(value_error<HistoryScope>(R"(5)"), "invalid type: integer `5`, expected string or map");
  EXPECT_EQ(*read_body<HistoryScope>(*parse_body_value(R"({"all":{}})")), HistoryScope::all);
  EXPECT_EQ(body_error<HistoryScope>(R"({"all":1})"), "invalid type: integer `1`, expected unit");
}

TEST(RecordValue, ParsedValueRules) {
  auto r = read_json_value<Five>(nlohmann::json::parse(R"({"a":"x","a":"y","b":1,"c":true,"e":""})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->a, "y");
  const Case cases[] = {
      // Members are visited in key order: `a` before `b`.
      {R"({"b":"x","a":5})", "invalid type: integer `5`, expected a string"},
      {R"({"zz":1,"b":"x"})", "invalid type: string \"x\", expected u64"},
      {R"({"e":""})", "missing field `a`"},
      {R"({"a":null})", "invalid type: unit value, expected a string"},
      {R"(["x",1,true,null,"y",1])", "invalid length 6, expected fewer elements in array"},
      {R"(["x",1,true])", "invalid length 4, expected struct Five with 5 elements"},
      {R"("x")", "invalid type: string \"x\", expected struct Five"},
      {R"(5.0)", "invalid type: floating point `5.0`, expected struct Five"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<Five>(c.input), c.expected) << c.input;
}

struct EnrollmentClient {
  enum class Kind { browser, app };
  Kind kind = Kind::browser;
  std::string label;
  static constexpr std::string_view record_name = "EnrollmentClient";
  static constexpr auto fields =
      std::tuple{field<&EnrollmentClient::kind>("kind"), field<&EnrollmentClient::label>("label")};
};

}  // namespace

template <>
struct EnumTraits<EnrollmentClient::Kind> {
  static constexpr std::array<std::string_view, 2> spellings = {"browser", "app"};
};

namespace {

TEST(RecordBody, BufferedBodyRules) {
  auto r = read_body<EnrollmentClient>(*parse_body_value(R"({"label":"l","kind":{"app":{}}})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, EnrollmentClient::Kind::app);
  const Case cases[] = {
      {R"([])", "invalid length 0, expected struct EnrollmentClient with 2 elements"},
      {R"(["app","l","x"])", "invalid length 3, expected 2 elements in sequence"},
      {R"({"kind":"app","kind":"app"})", "duplicate field `kind`"},
      {R"({"kind":"app","labels":"x"})", "unknown field `labels`, expected `kind` or `label`"},
      {R"({"Kind":"app"})", "unknown field `Kind`, expected `kind` or `label`"},
      {R"({"x":1,"kind":5})", "unknown field `x`, expected `kind` or `label`"},
      {R"({"kind":5,"x":1})", "invalid type: integer `5`, expected string or map"},
      {R"({"kind":"tablet"})", "unknown variant `tablet`, expected `browser` or `app`"},
      {R"({"kind":{"app":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"kind":{}})", "invalid value: map, expected map with a single key"},
      {R"({"kind":"app","label":null})", "invalid type: null, expected a string"},
      {R"({"label":"x"})", "missing field `kind`"},
      {R"({})", "missing field `kind`"},
      {R"(null)", "invalid type: null, expected struct EnrollmentClient"},
      {R"("s\"q")", "invalid type: string \"s\\\"q\", expected struct EnrollmentClient"},
  };
  for (const auto& c : cases) EXPECT_EQ(body_error<EnrollmentClient>(c.input), c.expected) << c.input;
  EXPECT_EQ(body_error<std::uint64_t>("5.0"), "invalid type: floating point `5.0`, expected u64");
  EXPECT_EQ(body_error<std::uint64_t>("-1"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(body_error<std::uint32_t>("65536.0"), "invalid type: floating point `65536.0`, expected u32");
  EXPECT_EQ(body_error<std::uint16_t>("65536"), "invalid value: integer `65536`, expected u16");
}

TEST(Writer, CompactPrettyAndFloats) {
  Five f{"x\"\\/\x01\x7f\xC3\xA9", 18446744073709551615ull, true, std::nullopt, "\t\n"};
  EXPECT_EQ(write_json(f), "{\"a\":\"x\\\"\\\\/\\u0001\x7f\xC3\xA9\",\"b\":18446744073709551615,\"c\":true,\"e\":\"\\t\\n\"}");
  auto back = read_json_text<Five>(write_json(f));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, f);
  std::vector<std::vector<int>> nested{{1, 2}, {}};
  EXPECT_EQ(write_json_pretty(nested), "[\n  [\n    1,\n    2\n  ],\n  []\n]");
  std::map<std::string, std::vector<int>> m{{"a", {}}, {"b", {3}}};
  EXPECT_EQ(write_json_pretty(m), "{\n  \"a\": [],\n  \"b\": [\n    3\n  ]\n}");
  const std::pair<double, std::string_view> floats[] = {
      {1.0, "1.0"}, {0.1, "0.1"}, {1e300, "1e300"}, {1.5e-7, "1.5e-7"}, {-0.0, "-0.0"},
      {123456.789, "123456.789"}, {1e16, "1e16"}, {1e15, "1000000000000000.0"}, {0.0001, "0.0001"},
      {0.00001, "0.00001"}, {0.000001, "1e-6"}, {5e-324, "5e-324"},
  };
  for (const auto& [v, text] : floats) {
    std::string out;
    append_json_float(out, v);
    EXPECT_EQ(out, text);
    EXPECT_EQ(*read_json_text<double>(out), v);
  }
  EXPECT_EQ(msg::float_display(1e21), "1000000000000000000000.0");
  EXPECT_EQ(msg::float_display(0.25), "0.25");
}

TEST(Writer, ValueOfRecord) {
  Five f{"x", 2, false, "d", "e"};
  auto v = to_json_value(f);
  EXPECT_EQ(v, nlohmann::json::parse(R"({"a":"x","b":2,"c":false,"d":"d","e":"e"})"));
  EXPECT_TRUE(v["b"].is_number_unsigned());
}

}  // namespace
}  // namespace zuvo::base::codec
