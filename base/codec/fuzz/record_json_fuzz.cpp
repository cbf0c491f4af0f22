// Feeds arbitrary bytes to the record text reader (a record using every field shape, an enum and
// a tagged envelope) and checks what must hold between the readers and the writer.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec/codec.h"
#include "base/codec/date_time.h"
#include "base/codec/tagged.h"

namespace codec = zuvo::base::codec;

namespace {

enum class Scope { all, this_device, library };
enum class Platform { ios, android, watchos, unknown };
enum class Action { retire_expired, status, context };

struct Status {
  std::string device_id;
  static constexpr std::string_view record_name = "Command::Status";
  static constexpr bool struct_variant = true;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{codec::field<&Status::device_id>("device_id")};
  friend bool operator==(const Status&, const Status&) = default;
};

struct Command {
  using Tag = Action;
  std::variant<codec::NoContent, Status, codec::NoContent> content;
  static constexpr codec::EnvelopeSpec envelope{"Command", "action", "body"};
  friend bool operator==(const Command&, const Command&) = default;
};

struct Inner {
  std::uint32_t n = 0;
  std::optional<std::string> note;
  static constexpr std::string_view record_name = "Inner";
  static constexpr auto fields =
      std::tuple{codec::field<&Inner::n>("n"), codec::field<&Inner::note>("note", codec::defaulted)};
  friend bool operator==(const Inner&, const Inner&) = default;
};

struct Doc {
  std::string text;
  std::int64_t i = 0;
  std::uint8_t small = 0;
  double f = 0;
  bool flag = false;
  char32_t ch = U'a';
  Scope scope = Scope::all;
  Platform platform = Platform::ios;
  std::optional<Command> command;
  std::optional<codec::DateTime> at;
  std::vector<Inner> items;
  std::set<std::uint32_t> ids;
  std::map<std::string, std::pair<std::uint64_t, std::string>> by_key;
  static constexpr std::string_view record_name = "Doc";
  static constexpr auto fields = std::tuple{
      codec::field<&Doc::text>("text"),         codec::field<&Doc::i>("i"),
      codec::field<&Doc::small>("small"),       codec::field<&Doc::f>("f"),
      codec::field<&Doc::flag>("flag"),         codec::field<&Doc::ch>("ch"),
      codec::field<&Doc::scope>("scope"),       codec::field<&Doc::platform>("platform"),
      codec::field<&Doc::command>("command", codec::nullable),
      codec::field<&Doc::at>("at", codec::nullable),
      codec::field<&Doc::items>("items"),       codec::field<&Doc::ids>("ids"),
      codec::field<&Doc::by_key>("by_key")};
};

bool same(const Doc& a, const Doc& b) {
  // Floats compare by bits so that NaN cannot occur (JSON has none) and -0.0 stays apart.
  return a.text == b.text && a.i == b.i && a.small == b.small && std::bit_cast<std::uint64_t>(a.f) ==
         std::bit_cast<std::uint64_t>(b.f) && a.flag == b.flag && a.ch == b.ch && a.scope == b.scope &&
         a.platform == b.platform && a.command == b.command && a.at == b.at && a.items == b.items &&
         a.ids == b.ids && a.by_key == b.by_key;
}

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "record json fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

template <>
struct codec::EnumTraits<Scope> {
  static constexpr std::array<std::string_view, 3> spellings = {"all", "this_device", "library"};
};
template <>
struct codec::EnumTraits<Platform> {
  static constexpr std::array<std::string_view, 4> spellings = {"ios", "android", "watchos", "unknown"};
  static constexpr int catch_all = 3;
};
template <>
struct codec::EnumTraits<Action> {
  static constexpr std::array<std::string_view, 3> spellings = {"retire_expired", "status", "context"};
  static constexpr std::array<std::string_view, 4> listed = {"retire-expired", "retire_expired", "status", "context"};
  static constexpr std::array<EnumAlias, 1> aliases = {EnumAlias{"retire-expired", 0}};
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto doc = codec::read_json_text<Doc>(bytes);
  if (!doc) {
    require(doc.error().line >= 1, "text error without a position");
    require(!doc.error().message.empty(), "empty error message");
  }

  // Whatever the buffered reader makes of the same text, it fails cleanly or reads.
  const auto body = codec::parse_body_value(bytes);
  if (body) {
    const auto from_body = codec::read_body<Doc>(*body);
    require(from_body.has_value() || !from_body.error().message.empty(), "empty body error");
  }
  const auto any = codec::read_json_text<codec::BodyValue>(bytes);
  require(any.has_value() == body.has_value(), "the two value readers disagree");
  if (!doc) return 0;

  // What the reader accepts, the writer writes as text that reads back the same.
  const std::string compact = codec::write_json(*doc);
  const auto again = codec::read_json_text<Doc>(compact);
  require(again.has_value(), "written record does not read back");
  require(same(*again, *doc), "written record reads back different");
  require(codec::write_json(*again) == compact, "writer is not stable");
  const auto pretty = codec::read_json_text<Doc>(codec::write_json_pretty(*doc));
  require(pretty.has_value() && same(*pretty, *doc), "pretty record does not read back");
  return 0;
}
