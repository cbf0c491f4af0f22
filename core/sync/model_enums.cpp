#include "core/sync/model_enums.h"

namespace zuvo::core::sync {
namespace {

namespace codec = base::codec;

template <LocalDestination::Kind K>
struct DestinationBody {
  std::string environment;
  std::string account;
  static constexpr std::string_view record_name =
      K == LocalDestination::Kind::pending_upload ? "LocalDestination::PendingUpload" : "LocalDestination::MacOnly";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{codec::field<&DestinationBody::environment>("environment"),
                                            codec::field<&DestinationBody::account>("account")};
};

using PendingUpload = DestinationBody<LocalDestination::Kind::pending_upload>;
using MacOnly = DestinationBody<LocalDestination::Kind::mac_only>;

template <class Body>
void take(Body&& body, LocalDestination& out) {
  out.environment = std::move(body.environment);
  out.account = std::move(body.account);
}

const codec::EnumSpec& kinds() { return codec::enum_spec<LocalDestination::Kind>(); }

bool read_body_text(codec::JsonReader& r, LocalDestination& out) {
  if (out.kind == LocalDestination::Kind::pending_upload) {
    PendingUpload b;
    if (!codec::Codec<PendingUpload>::read(r, b)) return false;
    take(std::move(b), out);
  } else {
    MacOnly b;
    if (!codec::Codec<MacOnly>::read(r, b)) return false;
    take(std::move(b), out);
  }
  return true;
}

bool read_body_value(const codec::BodyValue& v, LocalDestination& out, codec::ValueCtx& ctx) {
  if (out.kind == LocalDestination::Kind::pending_upload) {
    PendingUpload b;
    if (!codec::Codec<PendingUpload>::read_value(v, b, ctx)) return false;
    take(std::move(b), out);
  } else {
    MacOnly b;
    if (!codec::Codec<MacOnly>::read_value(v, b, ctx)) return false;
    take(std::move(b), out);
  }
  return true;
}

constexpr std::string_view kUnitVariant = "unit variant";
constexpr std::string_view kStructVariant = "struct variant";

}  // namespace

bool local_destination_read(codec::JsonReader& r, LocalDestination& out) {
  namespace msg = codec::msg;
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  int variant = 0;
  if (c == '"') {
    // The spelling alone names a unit variant; both variants carry a record.
    if (!codec::read_enum_identifier(r, kinds(), variant)) return false;
    r.fail_custom(msg::invalid_type(kUnitVariant, kStructVariant));
    r.fix_position();
    return false;
  }
  if (c != '{') return r.fail_peek(msg::kExpectedValue);
  if (!r.enter()) return false;
  r.eat();
  int d = r.peek_ws();
  if (d != '"') return r.fail_peek(d < 0 ? msg::kEofObject : d == '}' ? msg::kExpectedValue : msg::kKeyMustBeString);
  if (!codec::read_enum_identifier(r, kinds(), variant)) return false;
  out.kind = static_cast<LocalDestination::Kind>(variant);
  if (!r.parse_colon() || !read_body_text(r, out)) return false;
  r.leave();
  int e = r.peek_ws();
  if (e == '}') {
    r.eat();
    return true;
  }
  return r.fail(e < 0 ? msg::kEofObject : msg::kExpectedValue);
}

bool local_destination_from_value(const codec::BodyValue& v, LocalDestination& out, codec::ValueCtx& ctx) {
  namespace msg = codec::msg;
  int variant = 0;
  if (v.kind == codec::BodyValue::Kind::string) {
    if (!codec::read_enum_identifier_value(v, kinds(), variant, ctx)) return false;
    return ctx.fail(msg::invalid_type(kUnitVariant, kStructVariant));
  }
  if (v.kind != codec::BodyValue::Kind::object)
    return ctx.fail(msg::invalid_type(codec::describe(v, ctx.flavor), "string or map"));
  if (v.members.size() != 1) return ctx.fail(msg::invalid_value("map", "map with a single key"));
  codec::BodyValue name;
  name.kind = codec::BodyValue::Kind::string;
  name.s = v.members.front().first;
  if (!codec::read_enum_identifier_value(name, kinds(), variant, ctx)) return false;
  out.kind = static_cast<LocalDestination::Kind>(variant);
  return read_body_value(v.members.front().second, out, ctx);
}

void local_destination_write(codec::JsonWriter& w, const LocalDestination& v) {
  w.begin_object();
  w.key(codec::spelling(v.kind));
  w.begin_object();
  w.key("environment");
  w.string(v.environment);
  w.key("account");
  w.string(v.account);
  w.end_object();
  w.end_object();
}

}  // namespace zuvo::core::sync
