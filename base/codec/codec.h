#pragma once
// The record codec: one declaration per record gives its text reader, its value readers (over a
// parsed value and over a buffered body) and its writer.
//
//   struct Offer {
//     std::string kind;
//     std::optional<std::string> note;
//     std::uint64_t expires_at = 0;
//     static constexpr std::string_view record_name = "Offer";
//     static constexpr auto unknown_keys = codec::UnknownKeys::rejected;  // the default
//     static constexpr auto fields = std::tuple{
//         codec::field<&Offer::kind>("kind"),
//         codec::field<&Offer::note>("note", codec::nullable),
//         codec::field<&Offer::expires_at>("expires_at")};
//   };
//
// Optional members (std::optional) are `nullable` (null or absent gives none; holds its place in
// the array form; written as null) or `defaulted` (may also be left off the end of the array
// form; left out by the writer when none). `kept_members<&T::other>()` collects unknown members
// into a std::map (the object form only); `carried<&T::base>()` reads another record's fields at
// this level (object form only, unknown keys ignored). `static constexpr bool object_only = true`
// refuses the array form; `static constexpr bool struct_variant = true` names the record
// "struct variant <record_name>" in messages (the body of an enum variant, e.g. "Reset::Commit").
//
// Field types plug in through `Codec<T>`: text, bool, fixed-width integers, double, char32_t
// (one character), std::string_view (in-place text), std::optional, std::vector, std::set,
// std::pair, std::map<std::string, V>, records, enumerations with `EnumTraits`, BodyValue, and
// (json_value.h) nlohmann::json. A specialisation provides read (text), read_value (a parsed or
// buffered value) and write.
//
// Enumerations whose variants carry content (adjacently tagged envelopes) are in tagged.h;
// date-time fields in date_time.h.
//
// Entry points at the end: read_json_text (the document reader), read_json_value (a parsed
// value), read_body (a buffered body), write_json / write_json_pretty.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/codec/body_value.h"
#include "base/codec/json_error.h"
#include "base/codec/json_reader.h"
#include "base/codec/json_writer.h"

namespace zuvo::base::codec {

// ---------------------------------------------------------------------------------------------
// Declarations of records.

enum class Presence : std::uint8_t { required, nullable, defaulted };
inline constexpr Presence required = Presence::required;
inline constexpr Presence nullable = Presence::nullable;
inline constexpr Presence defaulted = Presence::defaulted;

enum class UnknownKeys : std::uint8_t { rejected, ignored, kept };

enum class FieldRole : std::uint8_t { plain, kept, carried };

template <class P>
struct MemberPtr;
template <class C, class V>
struct MemberPtr<V C::*> {
  using Owner = C;
  using Value = V;
};

template <auto M, FieldRole R>
struct FieldDesc {
  using Value = typename MemberPtr<decltype(M)>::Value;
  static constexpr auto member = M;
  static constexpr FieldRole role = R;
  std::string_view key;
  Presence presence = Presence::required;
};

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <auto M>
consteval FieldDesc<M, FieldRole::plain> field(std::string_view key, Presence presence = required) {
  using V = typename MemberPtr<decltype(M)>::Value;
  if (presence == Presence::required && is_optional_v<V>) {
    throw "an optional member is nullable or defaulted";  // not a constant expression: compile error
  }
  if (presence == Presence::nullable && !is_optional_v<V>) {
    throw "a nullable member is a std::optional";
  }
  return {key, presence};
}

template <auto M>
consteval FieldDesc<M, FieldRole::kept> kept_members() {
  return {{}, Presence::defaulted};
}

template <auto M>
consteval FieldDesc<M, FieldRole::carried> carried() {
  return {{}, Presence::required};
}

// ---------------------------------------------------------------------------------------------
// Codec traits.

template <class T, class Enable = void>
struct Codec;  // no reader for this type: declare it, or give it a Codec specialisation

template <class T>
concept Record = requires {
  T::fields;
  T::record_name;
};

// Unit enumerations: specialise with `static constexpr std::array spellings` (variant order)
// and optionally `aliases` (std::array<EnumAlias, N>: further spellings), `listed` (the order of
// the names in "unknown variant" messages when it differs) and `catch_all` (the variant that any
// other string reads as).
template <class E>
struct EnumTraits;

struct EnumAlias {
  std::string_view spelling;
  int variant;
};

struct EnumSpec {
  std::span<const std::string_view> spellings;
  std::span<const std::string_view> listed;
  std::span<const EnumAlias> aliases;
  int catch_all = -1;
};

template <class E>
concept SpelledEnum = std::is_enum_v<E> && requires { EnumTraits<E>::spellings; };

template <SpelledEnum E>
const EnumSpec& enum_spec() {
  static const EnumSpec spec = [] {
    using Tr = EnumTraits<E>;
    EnumSpec s;
    s.spellings = Tr::spellings;
    if constexpr (requires { Tr::listed; }) s.listed = Tr::listed;
    else s.listed = Tr::spellings;
    if constexpr (requires { Tr::aliases; }) s.aliases = Tr::aliases;
    if constexpr (requires { Tr::catch_all; }) s.catch_all = static_cast<int>(Tr::catch_all);
    return s;
  }();
  return spec;
}

// Non-template readers and writers behind the Codec specialisations (codec.cpp).
bool read_text_field(JsonReader& r, std::string& out);
bool read_text_value(const BodyValue& v, std::string& out, ValueCtx& ctx);
bool read_bool_field(JsonReader& r, bool& out);
bool read_bool_value(const BodyValue& v, bool& out, ValueCtx& ctx);
bool read_unsigned_field(JsonReader& r, std::uint64_t max, std::string_view expected, std::uint64_t& out);
bool read_unsigned_value(const BodyValue& v, std::uint64_t max, std::string_view expected, std::uint64_t& out,
                         ValueCtx& ctx);
bool read_signed_field(JsonReader& r, std::int64_t min, std::int64_t max, std::string_view expected,
                       std::int64_t& out);
bool read_signed_value(const BodyValue& v, std::int64_t min, std::int64_t max, std::string_view expected,
                       std::int64_t& out, ValueCtx& ctx);
bool read_float_field(JsonReader& r, double& out);
bool read_float_value(const BodyValue& v, double& out, ValueCtx& ctx);
bool read_char_field(JsonReader& r, char32_t& out);
bool read_char_value(const BodyValue& v, char32_t& out, ValueCtx& ctx);
bool read_in_place_field(JsonReader& r, std::string_view& out);
bool read_in_place_value(const BodyValue& v, std::string_view& out, ValueCtx& ctx);
void write_char(JsonWriter& w, char32_t c);
void write_body_value(JsonWriter& w, const BodyValue& v);
bool read_enum_field(JsonReader& r, const EnumSpec& spec, int& variant);
bool read_enum_value(const BodyValue& v, const EnumSpec& spec, int& variant, ValueCtx& ctx);
// A spelling read as an identifier: a JSON string only; anything else fails as an invalid type
// expecting "variant identifier" (the tag of a tagged array, record-kind names).
bool read_enum_identifier(JsonReader& r, const EnumSpec& spec, int& variant);
bool read_enum_identifier_value(const BodyValue& v, const EnumSpec& spec, int& variant, ValueCtx& ctx);

// Shape helpers for the generic containers.
// Text: skips whitespace and opens `[` or `{` (taking a nesting unit), or fails with the
// invalid-type message expecting `expected`. 1: opened; -1: failed.
int open_container(JsonReader& r, char open, std::string_view expected);
// Value paths: the messages of arrays longer than the reader took.
std::string long_array_message(std::size_t length, std::size_t taken, ValueFlavor flavor);

template <>
struct Codec<std::string> {
  static bool read(JsonReader& r, std::string& v) { return read_text_field(r, v); }
  static bool read_value(const BodyValue& b, std::string& v, ValueCtx& c) { return read_text_value(b, v, c); }
  static void write(JsonWriter& w, const std::string& v) { w.string(v); }
};

template <>
struct Codec<bool> {
  static bool read(JsonReader& r, bool& v) { return read_bool_field(r, v); }
  static bool read_value(const BodyValue& b, bool& v, ValueCtx& c) { return read_bool_value(b, v, c); }
  static void write(JsonWriter& w, bool v) { w.boolean(v); }
};

template <class I>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
  }
}

template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char> &&
           !std::is_same_v<I, char32_t> && sizeof(I) <= 8)
struct Codec<I> {
  static bool read(JsonReader& r, I& v) {
    if constexpr (std::is_unsigned_v<I>) {
      std::uint64_t x;
      if (!read_unsigned_field(r, std::numeric_limits<I>::max(), integer_name<I>(), x)) return false;
      v = static_cast<I>(x);
    } else {
      std::int64_t x;
      if (!read_signed_field(r, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), integer_name<I>(), x))
        return false;
      v = static_cast<I>(x);
    }
    return true;
  }
  static bool read_value(const BodyValue& b, I& v, ValueCtx& c) {
    if constexpr (std::is_unsigned_v<I>) {
      std::uint64_t x;
      if (!read_unsigned_value(b, std::numeric_limits<I>::max(), integer_name<I>(), x, c)) return false;
      v = static_cast<I>(x);
    } else {
      std::int64_t x;
      if (!read_signed_value(b, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), integer_name<I>(), x,
                             c))
        return false;
      v = static_cast<I>(x);
    }
    return true;
  }
  static void write(JsonWriter& w, I v) {
    if constexpr (std::is_unsigned_v<I>) w.unsigned_int(v);
    else w.signed_int(v);
  }
};

template <>
struct Codec<double> {
  static bool read(JsonReader& r, double& v) { return read_float_field(r, v); }
  static bool read_value(const BodyValue& b, double& v, ValueCtx& c) { return read_float_value(b, v, c); }
  static void write(JsonWriter& w, double v) { w.floating(v); }
};

template <>
struct Codec<char32_t> {
  static bool read(JsonReader& r, char32_t& v) { return read_char_field(r, v); }
  static bool read_value(const BodyValue& b, char32_t& v, ValueCtx& c) { return read_char_value(b, v, c); }
  static void write(JsonWriter& w, char32_t v) { write_char(w, v); }
};

// In-place text: refers into the input text (text path) or into the value read from.
template <>
struct Codec<std::string_view> {
  static bool read(JsonReader& r, std::string_view& v) { return read_in_place_field(r, v); }
  static bool read_value(const BodyValue& b, std::string_view& v, ValueCtx& c) {
    return read_in_place_value(b, v, c);
  }
  static void write(JsonWriter& w, std::string_view v) { w.string(v); }
};

template <>
struct Codec<BodyValue> {
  static bool read(JsonReader& r, BodyValue& v) {
    if (!read_body_value(r, v)) return false;
    return true;
  }
  static bool read_value(const BodyValue& b, BodyValue& v, ValueCtx&) {
    v = b;
    return true;
  }
  static void write(JsonWriter& w, const BodyValue& v) { write_body_value(w, v); }
};

template <class T>
struct Codec<std::optional<T>> {
  static bool read(JsonReader& r, std::optional<T>& v) {
    if (r.peek_ws() == 'n') {
      r.eat();
      v.reset();
      return r.parse_ident("ull");
    }
    return Codec<T>::read(r, v.emplace());
  }
  static bool read_value(const BodyValue& b, std::optional<T>& v, ValueCtx& c) {
    if (b.kind == BodyValue::Kind::null) {
      v.reset();
      return true;
    }
    return Codec<T>::read_value(b, v.emplace(), c);
  }
  static void write(JsonWriter& w, const std::optional<T>& v) {
    if (v) Codec<T>::write(w, *v);
    else w.null();
  }
};

// Lists and sets: a JSON array ("a sequence").
template <class C, class T>
struct SequenceCodec {
  static void add(C& c, T&& v) {
    if constexpr (requires { c.push_back(std::move(v)); }) c.push_back(std::move(v));
    else c.insert(std::move(v));
  }
  static bool read(JsonReader& r, C& out) {
    if (open_container(r, '[', "a sequence") < 0) return false;
    bool first = true;
    bool ok = true;
    for (;;) {
      int step = r.next_element(first);
      if (step <= 0) {
        ok = step == 0;
        break;
      }
      T item{};
      if (!Codec<T>::read(r, item)) {
        ok = false;
        break;
      }
      add(out, std::move(item));
    }
    r.leave();
    ok = r.end_seq(ok);
    if (!ok) r.fix_position();
    return ok;
  }
  static bool read_value(const BodyValue& b, C& out, ValueCtx& c) {
    if (b.kind != BodyValue::Kind::array) return c.fail(msg::invalid_type(describe(b, c.flavor), "a sequence"));
    for (const auto& e : b.items) {
      T item{};
      if (!Codec<T>::read_value(e, item, c)) return false;
      add(out, std::move(item));
    }
    return true;
  }
  static void write(JsonWriter& w, const C& v) {
    w.begin_array();
    for (const auto& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
};

template <class T>
struct Codec<std::vector<T>> : SequenceCodec<std::vector<T>, T> {};
template <class T>
struct Codec<std::set<T>> : SequenceCodec<std::set<T>, T> {};

// A pair: a two-element array ("a tuple of size 2").
template <class A, class B>
struct Codec<std::pair<A, B>> {
  static bool read(JsonReader& r, std::pair<A, B>& out) {
    if (open_container(r, '[', "a tuple of size 2") < 0) return false;
    bool first = true;
    bool ok = true;
    int step = r.next_element(first);
    if (step < 0) ok = false;
    else if (step == 0) ok = r.fail_custom(msg::invalid_length(0, "a tuple of size 2"));
    else if (!Codec<A>::read(r, out.first)) ok = false;
    if (ok) {
      step = r.next_element(first);
      if (step < 0) ok = false;
      else if (step == 0) ok = r.fail_custom(msg::invalid_length(1, "a tuple of size 2"));
      else if (!Codec<B>::read(r, out.second)) ok = false;
    }
    r.leave();
    ok = r.end_seq(ok);
    if (!ok) r.fix_position();
    return ok;
  }
  static bool read_value(const BodyValue& b, std::pair<A, B>& out, ValueCtx& c) {
    if (b.kind != BodyValue::Kind::array)
      return c.fail(msg::invalid_type(describe(b, c.flavor), "a tuple of size 2"));
    if (b.items.size() < 2) return c.fail(msg::invalid_length(b.items.size(), "a tuple of size 2"));
    if (!Codec<A>::read_value(b.items[0], out.first, c)) return false;
    if (!Codec<B>::read_value(b.items[1], out.second, c)) return false;
    if (b.items.size() > 2) return c.fail(long_array_message(b.items.size(), 2, c.flavor));
    return true;
  }
  static void write(JsonWriter& w, const std::pair<A, B>& v) {
    w.begin_array();
    Codec<A>::write(w, v.first);
    Codec<B>::write(w, v.second);
    w.end_array();
  }
};

// A map keyed by text ("a map"): ordered by key bytes; a repeated key keeps its last value.
template <class V>
struct Codec<std::map<std::string, V>> {
  using Map = std::map<std::string, V>;
  static bool read(JsonReader& r, Map& out) {
    if (open_container(r, '{', "a map") < 0) return false;
    bool first = true;
    bool ok = true;
    for (;;) {
      int step = r.next_key(first);
      if (step <= 0) {
        ok = step == 0;
        break;
      }
      std::string_view key_view;
      if (!r.read_string(key_view)) {
        ok = false;
        break;
      }
      std::string key(key_view);
      V value{};
      if (!r.parse_colon() || !Codec<V>::read(r, value)) {
        ok = false;
        break;
      }
      out.insert_or_assign(std::move(key), std::move(value));
    }
    r.leave();
    ok = r.end_map(ok);
    if (!ok) r.fix_position();
    return ok;
  }
  static bool read_value(const BodyValue& b, Map& out, ValueCtx& c) {
    if (b.kind != BodyValue::Kind::object) return c.fail(msg::invalid_type(describe(b, c.flavor), "a map"));
    for (const auto& [k, e] : b.members) {
      V value{};
      if (!Codec<V>::read_value(e, value, c)) return false;
      out.insert_or_assign(k, std::move(value));
    }
    return true;
  }
  static void write(JsonWriter& w, const Map& v) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(k);
      Codec<V>::write(w, e);
    }
    w.end_object();
  }
};

template <SpelledEnum E>
struct Codec<E> {
  static bool read(JsonReader& r, E& v) {
    int variant = 0;
    if (!read_enum_field(r, enum_spec<E>(), variant)) return false;
    v = static_cast<E>(variant);
    return true;
  }
  static bool read_value(const BodyValue& b, E& v, ValueCtx& c) {
    int variant = 0;
    if (!read_enum_value(b, enum_spec<E>(), variant, c)) return false;
    v = static_cast<E>(variant);
    return true;
  }
  static void write(JsonWriter& w, E v) { w.string(enum_spec<E>().spellings[static_cast<std::size_t>(v)]); }
};

// The spelling of an enumeration value.
template <SpelledEnum E>
std::string_view spelling(E v) {
  return enum_spec<E>().spellings[static_cast<std::size_t>(v)];
}

// ---------------------------------------------------------------------------------------------
// Records.

template <Record T>
struct RecordInfo {
  using Fields = std::remove_cvref_t<decltype(T::fields)>;
  static constexpr std::size_t size = std::tuple_size_v<Fields>;

  template <std::size_t I>
  using Desc = std::tuple_element_t<I, Fields>;

  static constexpr UnknownKeys policy = [] {
    if constexpr (requires { T::unknown_keys; }) return T::unknown_keys;
    else return UnknownKeys::rejected;
  }();

  template <FieldRole R>
  static constexpr bool has_role() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return ((Desc<I>::role == R) || ... || false);
    }(std::make_index_sequence<size>{});
  }
  static constexpr bool has_kept = has_role<FieldRole::kept>();
  static constexpr bool has_carried = has_role<FieldRole::carried>();
  static_assert(!(has_kept && has_carried), "a record keeps unknown members or carries a record, not both");
  static_assert(!has_kept || policy == UnknownKeys::kept, "kept_members needs unknown_keys = kept");
  static_assert(policy != UnknownKeys::kept || has_kept, "unknown_keys = kept needs kept_members");

  static constexpr bool object_only = [] {
    if constexpr (requires { T::object_only; }) return T::object_only || has_kept || has_carried;
    else return has_kept || has_carried;
  }();

  // Keys by field index; empty for kept and carried entries.
  static constexpr std::array<std::string_view, size> keys = [] {
    std::array<std::string_view, size> k{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((k[I] = Desc<I>::role == FieldRole::plain ? std::get<I>(T::fields).key : std::string_view{}), ...);
    }(std::make_index_sequence<size>{});
    return k;
  }();
  static constexpr std::array<Presence, size> presence = [] {
    std::array<Presence, size> p{};
    [&]<std::size_t... I>(std::index_sequence<I...>) { ((p[I] = std::get<I>(T::fields).presence), ...); }(
        std::make_index_sequence<size>{});
    return p;
  }();
  static constexpr std::size_t plain_count = [] {
    std::size_t n = 0;
    for (auto k : keys) n += k.empty() ? 0 : 1;
    return n;
  }();
  // The plain keys in declaration order, as messages list them.
  static constexpr std::array<std::string_view, plain_count> listed = [] {
    std::array<std::string_view, plain_count> l{};
    std::size_t n = 0;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((Desc<I>::role == FieldRole::plain ? (void)(l[n++] = std::get<I>(T::fields).key) : (void)0), ...);
    }(std::make_index_sequence<size>{});
    return l;
  }();

  static int find(std::string_view key) {
    for (std::size_t i = 0; i < size; ++i) {
      if (keys[i].size() == key.size() && !keys[i].empty() && keys[i] == key) return static_cast<int>(i);
    }
    return -1;
  }

  // "struct X", or "struct variant E::V" for a record that is the body of an enum variant.
  static constexpr bool struct_variant = [] {
    if constexpr (requires { T::struct_variant; }) return T::struct_variant;
    else return false;
  }();
  static const std::string& expecting() {
    static const std::string text = (struct_variant ? "struct variant " : "struct ") + std::string(T::record_name);
    return text;
  }
};

// How a record is read where it stands: the expected text of its messages and whether the array
// form is accepted. Struct variants pass "struct variant C::V" and object_only.
struct RecordForm {
  std::string_view expecting;
  bool allow_array = true;
};

template <Record T>
struct RecordReader {
  using Info = RecordInfo<T>;
  static constexpr std::size_t N = Info::size;
  using Seen = std::array<bool, N == 0 ? 1 : N>;

  template <std::size_t I>
  static bool read_member_text(JsonReader& r, T& out) {
    using D = typename Info::template Desc<I>;
    return Codec<typename D::Value>::read(r, out.*(D::member));
  }
  template <std::size_t I>
  static bool read_member_value(const BodyValue& b, T& out, ValueCtx& c) {
    using D = typename Info::template Desc<I>;
    return Codec<typename D::Value>::read_value(b, out.*(D::member), c);
  }

  static bool read_field_text(JsonReader& r, T& out, int idx) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = false;
      (void)((static_cast<int>(I) == idx
                  ? (ok = [&] {
                       if constexpr (Info::template Desc<I>::role == FieldRole::plain) return read_member_text<I>(r, out);
                       else return false;
                     }(),
                     true)
                  : false) ||
             ...);
      return ok;
    }(std::make_index_sequence<N>{});
  }
  static bool read_field_value(const BodyValue& b, T& out, int idx, ValueCtx& c) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = false;
      (void)((static_cast<int>(I) == idx
                  ? (ok = [&] {
                       if constexpr (Info::template Desc<I>::role == FieldRole::plain)
                         return read_member_value<I>(b, out, c);
                       else return false;
                     }(),
                     true)
                  : false) ||
             ...);
      return ok;
    }(std::make_index_sequence<N>{});
  }

  // The first required field without a value, in declaration order; empty when none.
  static std::string_view first_missing(const Seen& seen) {
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && !Info::keys[i].empty() && Info::presence[i] == Presence::required) return Info::keys[i];
    }
    return {};
  }

  template <std::size_t I>
  static bool carried_has_key(std::string_view key) {
    using D = typename Info::template Desc<I>;
    if constexpr (D::role == FieldRole::carried) return RecordInfo<typename D::Value>::find(key) >= 0;
    else return false;
  }
  static bool any_carried_has_key(std::string_view key) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) { return (carried_has_key<I>(key) || ... || false); }(
        std::make_index_sequence<N>{});
  }

  // Reads the carried records from the members buffered for them; errors as value messages.
  static bool read_carried(const BodyValue& buffer, T& out, ValueCtx& c) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((ok = ok && [&] {
                using D = typename Info::template Desc<I>;
                if constexpr (D::role == FieldRole::carried) {
                  using C = typename D::Value;
                  BodyValue only;
                  only.kind = BodyValue::Kind::object;
                  for (const auto& m : buffer.members) {
                    if (RecordInfo<C>::find(m.first) >= 0) only.members.push_back(m);
                  }
                  return RecordReader<C>::read_value(only, out.*(D::member), c,
                                                     RecordForm{RecordInfo<C>::expecting(), false});
                } else {
                  return true;
                }
              }()),
             ...);
      return ok;
    }(std::make_index_sequence<N>{});
  }

  static bool visit_object(JsonReader& r, T& out) {
    Seen seen{};
    [[maybe_unused]] BodyValue carried_buffer;
    bool first = true;
    for (;;) {
      int step = r.next_key(first);
      if (step < 0) return false;
      if (step == 0) break;
      std::string_view key;
      if (!r.read_string(key)) return false;
      int idx = Info::find(key);
      if (idx >= 0) {
        if (seen[idx]) return r.fail_custom(msg::duplicate_field(Info::keys[idx]));
        seen[idx] = true;
        if (!r.parse_colon()) return false;
        if (!read_field_text(r, out, idx)) return false;
        continue;
      }
      if constexpr (Info::has_carried) {
        std::string k(key);
        BodyValue v;
        if (!r.parse_colon() || !read_body_value(r, v)) return false;
        if (any_carried_has_key(k)) carried_buffer.members.emplace_back(std::move(k), std::move(v));
      } else if constexpr (Info::policy == UnknownKeys::kept) {
        std::string k(key);
        if (!r.parse_colon()) return false;
        if (!read_kept_text(r, out, std::move(k))) return false;
      } else if constexpr (Info::policy == UnknownKeys::rejected) {
        return r.fail_custom(msg::unknown_field(key, Info::listed));
      } else {
        if (!r.parse_colon() || !r.skip_value()) return false;
      }
    }
    if (auto missing = first_missing(seen); !missing.empty()) return r.fail_custom(msg::missing_field(missing));
    if constexpr (Info::has_carried) {
      ValueCtx c{ValueFlavor::value, {}};
      carried_buffer.kind = BodyValue::Kind::object;
      if (!read_carried(carried_buffer, out, c)) return r.fail_custom(std::move(c.error));
    }
    return true;
  }

  static bool read_kept_text(JsonReader& r, T& out, std::string key) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((ok = ok && [&] {
                using D = typename Info::template Desc<I>;
                if constexpr (D::role == FieldRole::kept) {
                  using Map = typename D::Value;
                  typename Map::mapped_type value{};
                  if (!Codec<typename Map::mapped_type>::read(r, value)) return false;
                  (out.*(D::member)).insert_or_assign(std::move(key), std::move(value));
                }
                return true;
              }()),
             ...);
      return ok;
    }(std::make_index_sequence<N>{});
  }

  static bool read_kept_value(const BodyValue& b, T& out, const std::string& key, ValueCtx& c) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((ok = ok && [&] {
                using D = typename Info::template Desc<I>;
                if constexpr (D::role == FieldRole::kept) {
                  using Map = typename D::Value;
                  typename Map::mapped_type value{};
                  if (!Codec<typename Map::mapped_type>::read_value(b, value, c)) return false;
                  (out.*(D::member)).insert_or_assign(key, std::move(value));
                }
                return true;
              }()),
             ...);
      return ok;
    }(std::make_index_sequence<N>{});
  }

  static bool visit_array(JsonReader& r, T& out, std::string_view expecting) {
    bool first = true;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((ok = ok && [&] {
                int step = r.next_element(first);
                if (step < 0) return false;
                if (step == 0) {
                  if (Info::presence[I] == Presence::defaulted) return true;
                  return r.fail_custom(msg::invalid_length(I, msg::struct_with_elements(expecting, N)));
                }
                return read_member_text<I>(r, out);
              }()),
             ...);
      return ok;
    }(std::make_index_sequence<N>{});
  }

  static bool read(JsonReader& r, T& out, RecordForm form) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(msg::kEofValue);
    bool ok;
    if (c == '{') {
      if (!r.enter()) return false;
      r.eat();
      ok = visit_object(r, out);
      r.leave();
      ok = r.end_map(ok);
    } else if (c == '[' && form.allow_array && !Info::object_only) {
      if (!r.enter()) return false;
      r.eat();
      if constexpr (!Info::object_only) ok = visit_array(r, out, form.expecting);
      else ok = false;
      r.leave();
      ok = r.end_seq(ok);
    } else {
      return r.fail_invalid_type(form.expecting);
    }
    if (!ok) r.fix_position();
    return ok;
  }

  static bool read_value(const BodyValue& b, T& out, ValueCtx& c, RecordForm form) {
    if (b.kind == BodyValue::Kind::object) {
      Seen seen{};
      [[maybe_unused]] BodyValue carried_buffer;
      carried_buffer.kind = BodyValue::Kind::object;
      for (const auto& [key, value] : b.members) {
        int idx = Info::find(key);
        if (idx >= 0) {
          if (seen[idx]) return c.fail(msg::duplicate_field(Info::keys[idx]));
          seen[idx] = true;
          if (!read_field_value(value, out, idx, c)) return false;
          continue;
        }
        if constexpr (Info::has_carried) {
          if (any_carried_has_key(key)) carried_buffer.members.emplace_back(key, value);
        } else if constexpr (Info::policy == UnknownKeys::kept) {
          if (!read_kept_value(value, out, key, c)) return false;
        } else if constexpr (Info::policy == UnknownKeys::rejected) {
          return c.fail(msg::unknown_field(key, Info::listed));
        }
      }
      if (auto missing = first_missing(seen); !missing.empty()) return c.fail(msg::missing_field(missing));
      if constexpr (Info::has_carried) return read_carried(carried_buffer, out, c);
      return true;
    }
    if (b.kind == BodyValue::Kind::array && form.allow_array && !Info::object_only) {
      bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
        bool good = true;
        (void)((good = good && [&] {
                  if (I >= b.items.size()) {
                    if (Info::presence[I] == Presence::defaulted) return true;
                    return c.fail(msg::invalid_length(I, msg::struct_with_elements(form.expecting, N)));
                  }
                  return read_member_value<I>(b.items[I], out, c);
                }()),
               ...);
        return good;
      }(std::make_index_sequence<N>{});
      if (!ok) return false;
      if (b.items.size() > N) return c.fail(long_array_message(b.items.size(), N, c.flavor));
      return true;
    }
    return c.fail(msg::invalid_type(describe(b, c.flavor), form.expecting));
  }

  template <std::size_t I>
  static void write_member(JsonWriter& w, const T& v) {
    using D = typename Info::template Desc<I>;
    const auto& m = v.*(D::member);
    if constexpr (D::role == FieldRole::plain) {
      if constexpr (is_optional_v<typename D::Value>) {
        if (Info::presence[I] == Presence::defaulted && !m.has_value()) return;
      }
      w.key(Info::keys[I]);
      Codec<typename D::Value>::write(w, m);
    } else if constexpr (D::role == FieldRole::kept) {
      for (const auto& [k, e] : m) {
        w.key(k);
        Codec<typename D::Value::mapped_type>::write(w, e);
      }
    } else {
      RecordReader<typename D::Value>::write_members(w, m);
    }
  }
  static void write_members(JsonWriter& w, const T& v) {
    [&]<std::size_t... I>(std::index_sequence<I...>) { (write_member<I>(w, v), ...); }(std::make_index_sequence<N>{});
  }
  static void write(JsonWriter& w, const T& v) {
    w.begin_object();
    write_members(w, v);
    w.end_object();
  }
};

template <Record T>
struct Codec<T> {
  static bool read(JsonReader& r, T& v) {
    return RecordReader<T>::read(r, v, RecordForm{RecordInfo<T>::expecting(), true});
  }
  static bool read_value(const BodyValue& b, T& v, ValueCtx& c) {
    return RecordReader<T>::read_value(b, v, c, RecordForm{RecordInfo<T>::expecting(), true});
  }
  static void write(JsonWriter& w, const T& v) { RecordReader<T>::write(w, v); }
};

// ---------------------------------------------------------------------------------------------
// Entry points.

// The document reader: one value of type T over the whole text, then only whitespace.
// `validate_utf8` false when the text is already known to be valid UTF-8.
template <class T>
CodecResult<T> read_json_text(std::string_view text, bool validate_utf8 = true) {
  JsonReader r(text, validate_utf8);
  T out{};
  if (!Codec<T>::read(r, out) || !r.finish()) return std::unexpected(r.error());
  return out;
}

// `json_from_slice_record`: bytes (string values checked for UTF-8) or text known valid.
template <class T>
CodecResult<T> json_from_slice_record(std::string_view bytes) {
  return read_json_text<T>(bytes, true);
}
template <class T>
CodecResult<T> json_from_str_record(std::string_view text) {
  return read_json_text<T>(text, false);
}

// A value already read into a tree (nlohmann::json through body_from_json, or any BodyValue),
// with the messages of the chosen flavour and no position.
template <class T>
CodecResult<T> read_value_as(const BodyValue& value, ValueFlavor flavor) {
  ValueCtx c{flavor, {}};
  T out{};
  if (!Codec<T>::read_value(value, out, c)) return std::unexpected(JsonError{std::move(c.error)});
  return out;
}

// The value reader over a parsed value (keys in byte order, repeats merged).
template <class T>
CodecResult<T> read_json_value(const nlohmann::json& value) {
  return read_value_as<T>(body_from_json(value), ValueFlavor::value);
}

// The body reader over a buffered body (keys in text order, repeats kept).
template <class T>
CodecResult<T> read_body(const BodyValue& body) {
  return read_value_as<T>(body, ValueFlavor::buffered);
}

template <class T>
void write_json_to(std::string& out, const T& v, bool pretty = false) {
  JsonWriter w(out, pretty);
  Codec<T>::write(w, v);
}

template <class T>
std::string write_json(const T& v) {
  std::string out;
  write_json_to(out, v, false);
  return out;
}

template <class T>
std::string write_json_pretty(const T& v) {
  std::string out;
  write_json_to(out, v, true);
  return out;
}

// The value tree of what write_json writes (for canonical JSON and digests).
template <class T>
BodyValue to_body_value(const T& v) {
  std::string text = write_json(v);
  JsonReader r(text, false, 1 << 20);
  BodyValue out;
  read_body_value(r, out);
  return out;
}

}  // namespace zuvo::base::codec
