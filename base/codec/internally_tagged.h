#pragma once
// Internally tagged values: one JSON object whose tag member (found wherever it stands) names the
// variant and whose other members are the variant's fields; or the array form, the tag first and
// then the fields in declared order. A type takes part by declaring
//
//   struct When {
//     using Tag = WhenKind;                                    // an enumeration with EnumTraits
//     std::variant<Unit, Unit, Unit, Unit, WhenRange> content;  // alternative i = variant i
//     static constexpr InternalTagSpec internal_tag{"When", "kind"};
//   };
//
// A `Unit` variant skips every other member of the object form and takes no further element in
// the array form. A variant with fields is a record (struct_variant); its own unknown-key policy
// applies. The text path buffers the value first, since the tag may come after the fields. Pure.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/codec/codec.h"

namespace zuvo::base::codec {

struct InternalTagSpec {
  std::string_view name;     // "internally tagged enum <name>" in messages
  std::string_view tag_key;  // "kind"
  // Whether the array form's messages count the tag as an element: an empty array then lacks
  // the tag ("missing field"), a unit variant's extra elements are counted from the tag, and text
  // that is neither an object nor an array is refused where it stands. Records choose per their
  // own reading rules.
  bool tag_counts_as_element = false;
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

// A value of variant V, its fields built from `args` (none for a Unit variant).
template <InternallyTagged T, typename T::Tag V, class... A>
T make_tagged(A&&... args) {
  T out{};
  out.content.template emplace<static_cast<std::size_t>(V)>(std::forward<A>(args)...);
  return out;
}

// The variant a value holds.
template <InternallyTagged T>
typename T::Tag tag_of(const T& v) {
  return static_cast<typename T::Tag>(v.content.index());
}

template <InternallyTagged T>
struct Codec<T> {
  using Tag = typename T::Tag;
  using Content = std::remove_cvref_t<decltype(std::declval<T&>().content)>;
  static constexpr std::size_t N = std::variant_size_v<Content>;
  static_assert(N == EnumTraits<Tag>::spellings.size(), "one content alternative per variant");
  static constexpr InternalTagSpec spec = T::internal_tag;

  template <std::size_t I>
  using Body = std::variant_alternative_t<I, Content>;

  static const std::string& expecting() {
    static const std::string text = "internally tagged enum " + std::string(spec.name);
    return text;
  }

  template <std::size_t I>
  static bool read_alternative(const BodyValue& rest, T& out, ValueCtx& c) {
    if constexpr (std::is_same_v<Body<I>, Unit>) {
      out.content.template emplace<I>();
      if (rest.kind == BodyValue::Kind::array && !rest.items.empty()) {
        return spec.tag_counts_as_element ? c.fail(long_array_message(rest.items.size() + 1, 1, c.flavor))
                                          : c.fail(long_array_message(rest.items.size(), 0, c.flavor));
      }
      return true;
    } else {
      return RecordReader<Body<I>>::read_value(rest, out.content.template emplace<I>(), c,
                                               RecordForm{RecordInfo<Body<I>>::expecting(), true});
    }
  }

  // `rest`: the members other than the tag (object) or the elements after it (array).
  static bool read_body(const BodyValue& rest, int tag, T& out, ValueCtx& c) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = false;
      (void)((static_cast<int>(I) == tag ? (ok = read_alternative<I>(rest, out, c), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<N>{});
  }

  static bool read_value(const BodyValue& b, T& out, ValueCtx& c) {
    BodyValue rest;
    int tag = -1;
    if (b.kind == BodyValue::Kind::object) {
      rest.kind = BodyValue::Kind::object;
      for (const auto& member : b.members) {
        if (member.first != spec.tag_key) {
          rest.members.push_back(member);
          continue;
        }
        if (tag >= 0) return c.fail(msg::duplicate_field(spec.tag_key));
        if (!read_enum_identifier_value(member.second, enum_spec<Tag>(), tag, c)) return false;
      }
      if (tag < 0) return c.fail(msg::missing_field(spec.tag_key));
    } else if (b.kind == BodyValue::Kind::array) {
      if (b.items.empty()) {
        return c.fail(spec.tag_counts_as_element ? msg::missing_field(spec.tag_key)
                                                 : msg::invalid_length(0, expecting()));
      }
      if (!read_enum_identifier_value(b.items.front(), enum_spec<Tag>(), tag, c)) return false;
      rest.kind = BodyValue::Kind::array;
      rest.items.assign(b.items.begin() + 1, b.items.end());
    } else {
      return c.fail(msg::invalid_type(describe(b, c.flavor), expecting()));
    }
    return read_body(rest, tag, out, c);
  }

  static bool read(JsonReader& r, T& out) {
    if constexpr (spec.tag_counts_as_element) {
      const int p = r.peek_ws();
      if (p < 0) return r.fail_peek(msg::kEofValue);
      if (p != '{' && p != '[') return r.fail_invalid_type(expecting());
    }
    BodyValue b;
    if (!read_body_value(r, b)) return false;
    ValueCtx c{ValueFlavor::buffered, {}};
    if (read_value(b, out, c)) return true;
    r.fail_custom(std::move(c.error));
    r.fix_position();
    return false;
  }

  // Object form: the tag first, then the variant's members as its record writes them.
  static void write(JsonWriter& w, const T& v) {
    const auto tag = static_cast<std::size_t>(v.content.index());
    w.begin_object();
    w.key(spec.tag_key);
    w.string(enum_spec<Tag>().spellings[tag]);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((I == tag ? (write_members<I>(w, v), true) : false) || ...);
    }(std::make_index_sequence<N>{});
    w.end_object();
  }

  template <std::size_t I>
  static void write_members(JsonWriter& w, const T& v) {
    if constexpr (!std::is_same_v<Body<I>, Unit>) {
      RecordReader<Body<I>>::write_members(w, std::get<I>(v.content));
    }
  }
};

}  // namespace zuvo::base::codec
