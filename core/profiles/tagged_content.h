#pragma once
// Internally tagged values: a JSON object whose tag member (wherever it stands) names the variant
// and whose other members are the variant's body, or an array whose first element is the tag and
// whose further elements are the body in declaration order. A type takes part by declaring
//
//   struct Target {
//     using Tag = TargetKind;                                   // an enumeration with EnumTraits
//     std::variant<TagOnly, PlatformApp, WebsiteRule, Website> content;  // alternative i = variant i
//     static constexpr TaggedContentSpec tagged_content{"Target", "kind"};
//   };
//
// A `TagOnly` variant ignores every other member of the object form and takes no further element
// in the array form. Other variants are records (struct_variant). Pure.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/codec/codec.h"

namespace zuvo::core::profiles {

struct TaggedContentSpec {
  std::string_view name;     // "internally tagged enum <name>" in messages
  std::string_view tag_key;  // "kind"
};

// A variant without members.
struct TagOnly {
  friend bool operator==(TagOnly, TagOnly) = default;
};

template <class T>
concept TaggedContent = requires(T t) {
  typename T::Tag;
  T::tagged_content;
  t.content;
};

template <TaggedContent T>
typename T::Tag kind_of(const T& v) {
  return static_cast<typename T::Tag>(v.content.index());
}

}  // namespace zuvo::core::profiles

namespace zuvo::base::codec {

template <core::profiles::TaggedContent T>
struct Codec<T> {
  using Tag = typename T::Tag;
  using Content = std::remove_cvref_t<decltype(std::declval<T&>().content)>;
  static constexpr std::size_t N = std::variant_size_v<Content>;
  static_assert(N == EnumTraits<Tag>::spellings.size(), "one content alternative per variant");
  template <std::size_t I>
  using Body = std::variant_alternative_t<I, Content>;

  static const std::string& expecting() {
    static const std::string text = "internally tagged enum " + std::string(T::tagged_content.name);
    return text;
  }

  template <std::size_t I>
  static bool read_alternative(const BodyValue& rest, T& out, ValueCtx& c) {
    if constexpr (std::is_same_v<Body<I>, core::profiles::TagOnly>) {
      out.content.template emplace<I>();
      if (rest.kind == BodyValue::Kind::array && !rest.items.empty()) {
        return c.fail(long_array_message(rest.items.size() + 1, 1, c.flavor));
      }
      return true;
    } else {
      return RecordReader<Body<I>>::read_value(rest, out.content.template emplace<I>(), c,
                                               RecordForm{RecordInfo<Body<I>>::expecting(), true});
    }
  }

  static bool read_body(const BodyValue& rest, int tag, T& out, ValueCtx& c) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = false;
      (void)((static_cast<int>(I) == tag ? (ok = read_alternative<I>(rest, out, c), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<N>{});
  }

  static bool read_value(const BodyValue& b, T& out, ValueCtx& c) {
    const std::string_view tag_key = T::tagged_content.tag_key;
    BodyValue rest;
    int tag = -1;
    if (b.kind == BodyValue::Kind::object) {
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
    } else if (b.kind == BodyValue::Kind::array) {
      if (b.items.empty()) return c.fail(msg::missing_field(tag_key));
      if (!read_enum_identifier_value(b.items.front(), enum_spec<Tag>(), tag, c)) return false;
      rest.kind = BodyValue::Kind::array;
      rest.items.assign(b.items.begin() + 1, b.items.end());
    } else {
      return c.fail(msg::invalid_type(describe(b, c.flavor), expecting()));
    }
    return read_body(rest, tag, out, c);
  }

  // The text path buffers the value first: the tag may come after the body.
  static bool read(JsonReader& r, T& out) {
    int p = r.peek_ws();
    if (p < 0) return r.fail_peek(msg::kEofValue);
    if (p != '{' && p != '[') return r.fail_invalid_type(expecting());
    BodyValue b;
    if (!read_body_value(r, b)) return false;
    ValueCtx c{ValueFlavor::buffered, {}};
    if (read_value(b, out, c)) return true;
    r.fail_custom(std::move(c.error));
    r.fix_position();
    return false;
  }

  // Object form: the tag first, then the body's members as the record writes them.
  static void write(JsonWriter& w, const T& v) {
    const auto tag = static_cast<std::size_t>(v.content.index());
    w.begin_object();
    w.key(T::tagged_content.tag_key);
    w.string(enum_spec<Tag>().spellings[tag]);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((I == tag ? (write_members<I>(w, v), true) : false) || ...);
    }(std::make_index_sequence<N>{});
    w.end_object();
  }

  template <std::size_t I>
  static void write_members(JsonWriter& w, const T& v) {
    if constexpr (!std::is_same_v<Body<I>, core::profiles::TagOnly>) {
      RecordReader<Body<I>>::write_members(w, std::get<I>(v.content));
    }
  }
};

}  // namespace zuvo::base::codec
