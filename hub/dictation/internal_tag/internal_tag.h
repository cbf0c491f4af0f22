#pragma once
// Reading internally tagged enumerations: one JSON object whose tag member (found wherever it
// stands) names the variant and whose other members are the variant's fields; or the array form,
// the tag first and then the fields in declared order. A type takes part by declaring
//
//   struct When {
//     using Tag = WhenKind;                                    // an enumeration with EnumTraits
//     std::variant<Unit, Unit, Unit, Unit, WhenRange> content;  // alternative i = variant i
//     static constexpr InternalTagSpec internal_tag{"When", "kind"};
//   };
//
// A `Unit` variant skips every other member of the object form and takes no element in the
// array form. A variant with fields is a record (struct_variant, record_name "When::Range"); its
// own unknown-key policy applies. Read only; pure.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/codec/codec.h"

namespace zuvo::hub::dictation {

struct InternalTagSpec {
  std::string_view name;     // "internally tagged enum <name>" in messages
  std::string_view tag_key;  // "kind"
};

// A variant without fields.
struct Unit {
  friend bool operator==(Unit, Unit) = default;
};

template <class T>
concept InternallyTagged = requires(T t) {
  typename T::Tag;
  T::internal_tag;
  t.content;
};

// "internally tagged enum <name>".
std::string internally_tagged(std::string_view name);

// A value of variant V, its fields built from `args` (none for a Unit variant).
template <InternallyTagged T, typename T::Tag V, class... A>
T make_tagged(A&&... args) {
  T out{};
  out.content.template emplace<static_cast<std::size_t>(V)>(std::forward<A>(args)...);
  return out;
}

template <InternallyTagged T>
typename T::Tag tag_of(const T& v) {
  return static_cast<typename T::Tag>(v.content.index());
}

}  // namespace zuvo::hub::dictation

namespace zuvo::base::codec {

template <hub::dictation::InternallyTagged T>
struct Codec<T> {
  using Tag = typename T::Tag;
  using Content = std::remove_cvref_t<decltype(std::declval<T&>().content)>;
  static constexpr std::size_t N = std::variant_size_v<Content>;
  static_assert(N == EnumTraits<Tag>::spellings.size(), "one content alternative per variant");

  template <std::size_t I>
  using Body = std::variant_alternative_t<I, Content>;

  static const std::string& expecting() {
    static const std::string text = hub::dictation::internally_tagged(T::internal_tag.name);
    return text;
  }

  // `rest`: the members other than the tag (object) or the elements after it (array).
  static bool read_body(const BodyValue& rest, int tag, T& out, ValueCtx& c) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = false;
      (void)((static_cast<int>(I) == tag ? (ok = read_alternative<I>(rest, out, c), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<N>{});
  }

  template <std::size_t I>
  static bool read_alternative(const BodyValue& rest, T& out, ValueCtx& c) {
    if constexpr (std::is_same_v<Body<I>, hub::dictation::Unit>) {
      out.content.template emplace<I>();
      if (rest.kind == BodyValue::Kind::array && !rest.items.empty()) {
        return c.fail(long_array_message(rest.items.size(), 0, c.flavor));
      }
      return true;
    } else {
      return RecordReader<Body<I>>::read_value(rest, out.content.template emplace<I>(), c,
                                               RecordForm{RecordInfo<Body<I>>::expecting(), true});
    }
  }

  static bool read_value(const BodyValue& b, T& out, ValueCtx& c) {
    const std::string_view tag_key = T::internal_tag.tag_key;
    if (b.kind == BodyValue::Kind::object) {
      int tag = -1;
      BodyValue rest;
      rest.kind = BodyValue::Kind::object;
      for (const auto& member : b.members) {
        if (member.first != tag_key) {
          rest.members.push_back(member);
          continue;
        }
        if (tag >= 0) return c.fail(msg::duplicate_field(tag_key));
        if (!read_enum_identifier_value(member.second, enum_spec<Tag>(), tag, c)) return false;
      }
      if (tag < 0) return c.fail(msg::missing_field(tag_key));
      return read_body(rest, tag, out, c);
    }
    if (b.kind == BodyValue::Kind::array) {
      if (b.items.empty()) return c.fail(msg::invalid_length(0, expecting()));
      int tag = 0;
      if (!read_enum_identifier_value(b.items.front(), enum_spec<Tag>(), tag, c)) return false;
      BodyValue rest;
      rest.kind = BodyValue::Kind::array;
      rest.items.assign(b.items.begin() + 1, b.items.end());
      return read_body(rest, tag, out, c);
    }
    return c.fail(msg::invalid_type(describe(b, c.flavor), expecting()));
  }

  // The text path buffers the value first: the tag may come after the fields.
  static bool read(JsonReader& r, T& out) {
    BodyValue b;
    if (!read_body_value(r, b)) return false;
    ValueCtx c{ValueFlavor::buffered, {}};
    if (read_value(b, out, c)) return true;
    r.fail_custom(std::move(c.error));
    r.fix_position();
    return false;
  }
};

}  // namespace zuvo::base::codec
