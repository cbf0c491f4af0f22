#pragma once
// Adjacently tagged envelopes: an enumeration whose variants carry content, written as an object
// with a tag member (the variant's spelling, read by the enumeration rule) and a content member
// (the variant's body), or read from the array [tag, body]. A type becomes an envelope by
// declaring
//
//   struct ResetCommand {
//     using Tag = ResetCommandTag;                        // an enumeration with EnumTraits
//     std::variant<ResetRequest, Authorize, Commit, Context> content;  // alternative i = variant i
//     static constexpr codec::EnvelopeSpec envelope{"ResetCommand", "action", "body"};
//   };
//
// `NoContent` marks a variant without content: its content member may be left out or hold null,
// and the writer leaves it out. Content that comes before the tag is held as a buffered value
// and read once the tag is known, with the same result. Pure; readers keep no state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/codec/codec.h"

namespace zuvo::base::codec {

enum class OtherMembers : std::uint8_t {
  refused,  // "invalid value: string \"x\", expected \"tag\" or \"content\""
  skipped,  // read as any value and dropped
};

struct EnvelopeSpec {
  std::string_view name;  // the enumeration's name in messages: "adjacently tagged enum <name>"
  std::string_view tag_key;
  std::string_view content_key;
  OtherMembers others = OtherMembers::refused;
};

struct NoContent {
  friend bool operator==(NoContent, NoContent) = default;
};

template <class T>
concept Envelope = requires(T t) {
  typename T::Tag;
  T::envelope;
  t.content;
};

// "E::CamelCase" of a spelling: "current-bundle" of RotationCommand gives
// "RotationCommand::CurrentBundle".
std::string variant_display_name(std::string_view enum_name, std::string_view spelling);
// The content of a variant without content: null only; anything else fails as an invalid type
// expecting "unit variant <E::V>".
bool read_no_content(JsonReader& r, std::string_view enum_name, std::string_view spelling);
bool read_no_content_value(const BodyValue& v, std::string_view enum_name, std::string_view spelling,
                           ValueCtx& ctx);
// "invalid value: string \"k\", expected \"tag\" or \"content\"".
std::string other_member_message(std::string_view key, const EnvelopeSpec& spec);
// "adjacently tagged enum <name>".
std::string adjacently_tagged(std::string_view name);

template <Envelope T>
struct EnvelopeCodec {
  using Tag = typename T::Tag;
  using Content = std::remove_cvref_t<decltype(std::declval<T&>().content)>;
  static constexpr std::size_t N = std::variant_size_v<Content>;
  static_assert(N == EnumTraits<Tag>::spellings.size(), "one content alternative per variant");

  template <std::size_t I>
  using Body = std::variant_alternative_t<I, Content>;
  template <std::size_t I>
  static constexpr bool unit = std::is_same_v<Body<I>, NoContent>;

  static constexpr const EnvelopeSpec& spec() { return T::envelope; }
  static std::string_view spelling_of(int v) { return enum_spec<Tag>().spellings[static_cast<std::size_t>(v)]; }

  // Calls f.template operator()<I>() for I == v.
  template <class F>
  static bool dispatch(int v, F&& f) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = false;
      (void)((static_cast<int>(I) == v ? (ok = f.template operator()<I>(), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<N>{});
  }

  static bool has_content(int v) {
    return dispatch(v, []<std::size_t I>() { return !unit<I>; });
  }
  static void set_no_content(int v, T& out) {
    dispatch(v, [&]<std::size_t I>() {
      if constexpr (unit<I>) out.content.template emplace<I>();
      return true;
    });
  }

  static bool read_content(JsonReader& r, int v, T& out) {
    return dispatch(v, [&]<std::size_t I>() {
      if constexpr (unit<I>) {
        out.content.template emplace<I>();
        return read_no_content(r, spec().name, spelling_of(v));
      } else {
        return Codec<Body<I>>::read(r, out.content.template emplace<I>());
      }
    });
  }
  static bool read_content_value(const BodyValue& b, int v, T& out, ValueCtx& c) {
    return dispatch(v, [&]<std::size_t I>() {
      if constexpr (unit<I>) {
        out.content.template emplace<I>();
        return read_no_content_value(b, spec().name, spelling_of(v), c);
      } else {
        return Codec<Body<I>>::read_value(b, out.content.template emplace<I>(), c);
      }
    });
  }

  static bool visit_object(JsonReader& r, T& out) {
    int tag = -1;
    bool content_seen = false;
    BodyValue held;  // content met before the tag
    bool holding = false;
    bool first = true;
    for (;;) {
      int step = r.next_key(first);
      if (step < 0) return false;
      if (step == 0) break;
      std::string_view key;
      if (!r.read_string(key)) return false;
      if (key == spec().tag_key) {
        if (tag >= 0) return r.fail_custom(msg::duplicate_field(spec().tag_key));
        int v = 0;
        if (!r.parse_colon() || !read_enum_field(r, enum_spec<Tag>(), v)) return false;
        tag = v;
        if (holding) {
          ValueCtx c{ValueFlavor::buffered, {}};
          bool ok = read_content_value(held, tag, out, c);
          holding = false;
          held = BodyValue{};
          if (!ok) return r.fail_custom(std::move(c.error));
        }
      } else if (key == spec().content_key) {
        if (content_seen) return r.fail_custom(msg::duplicate_field(spec().content_key));
        content_seen = true;
        if (!r.parse_colon()) return false;
        if (tag >= 0) {
          if (!read_content(r, tag, out)) return false;
        } else {
          holding = true;
          if (!read_body_value(r, held)) return false;
        }
      } else if (spec().others == OtherMembers::skipped) {
        if (!r.parse_colon() || !r.skip_value()) return false;
      } else {
        return r.fail_custom(other_member_message(key, spec()));
      }
    }
    if (tag < 0) return r.fail_custom(msg::missing_field(spec().tag_key));
    if (!content_seen) {
      if (has_content(tag)) return r.fail_custom(msg::missing_field(spec().content_key));
      set_no_content(tag, out);
    }
    return true;
  }

  static bool visit_array(JsonReader& r, T& out) {
    bool first = true;
    int step = r.next_element(first);
    if (step < 0) return false;
    if (step == 0) return r.fail_custom(msg::invalid_length(0, adjacently_tagged(spec().name)));
    int tag = 0;
    if (!read_enum_identifier(r, enum_spec<Tag>(), tag)) return false;
    step = r.next_element(first);
    if (step < 0) return false;
    if (step == 0) return r.fail_custom(msg::invalid_length(1, adjacently_tagged(spec().name)));
    return read_content(r, tag, out);
  }

  static bool read(JsonReader& r, T& out) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(msg::kEofValue);
    bool ok;
    if (c == '{') {
      if (!r.enter()) return false;
      r.eat();
      ok = visit_object(r, out);
      r.leave();
      ok = r.end_map(ok);
    } else if (c == '[') {
      if (!r.enter()) return false;
      r.eat();
      ok = visit_array(r, out);
      r.leave();
      ok = r.end_seq(ok);
    } else {
      return r.fail_invalid_type(adjacently_tagged(spec().name));
    }
    if (!ok) r.fix_position();
    return ok;
  }

  static bool read_value(const BodyValue& b, T& out, ValueCtx& c) {
    if (b.kind == BodyValue::Kind::object) {
      int tag = -1;
      const BodyValue* held = nullptr;
      for (const auto& [key, value] : b.members) {
        if (key == spec().tag_key) {
          if (tag >= 0) return c.fail(msg::duplicate_field(spec().tag_key));
          int v = 0;
          if (!read_enum_value(value, enum_spec<Tag>(), v, c)) return false;
          tag = v;
          if (held && !read_content_value(*held, tag, out, c)) return false;
        } else if (key == spec().content_key) {
          if (held) return c.fail(msg::duplicate_field(spec().content_key));
          held = &value;
          if (tag >= 0 && !read_content_value(value, tag, out, c)) return false;
        } else if (spec().others == OtherMembers::refused) {
          return c.fail(other_member_message(key, spec()));
        }
      }
      if (tag < 0) return c.fail(msg::missing_field(spec().tag_key));
      if (!held) {
        if (has_content(tag)) return c.fail(msg::missing_field(spec().content_key));
        set_no_content(tag, out);
      }
      return true;
    }
    if (b.kind == BodyValue::Kind::array) {
      if (b.items.empty()) return c.fail(msg::invalid_length(0, adjacently_tagged(spec().name)));
      int tag = 0;
      if (!read_enum_identifier_value(b.items[0], enum_spec<Tag>(), tag, c)) return false;
      if (b.items.size() < 2) return c.fail(msg::invalid_length(1, adjacently_tagged(spec().name)));
      if (!read_content_value(b.items[1], tag, out, c)) return false;
      if (b.items.size() > 2) return c.fail(long_array_message(b.items.size(), 2, c.flavor));
      return true;
    }
    return c.fail(msg::invalid_type(describe(b, c.flavor), adjacently_tagged(spec().name)));
  }

  static void write(JsonWriter& w, const T& v) {
    const int tag = static_cast<int>(v.content.index());
    w.begin_object();
    w.key(spec().tag_key);
    w.string(spelling_of(tag));
    dispatch(tag, [&]<std::size_t I>() {
      if constexpr (!unit<I>) {
        w.key(spec().content_key);
        Codec<Body<I>>::write(w, std::get<I>(v.content));
      }
      return true;
    });
    w.end_object();
  }
};

template <Envelope T>
struct Codec<T> : EnvelopeCodec<T> {};

// An envelope of variant V, its body built from `args` (none for a variant without content).
template <Envelope T, typename T::Tag V, class... A>
T make_envelope(A&&... args) {
  T out{};
  out.content.template emplace<static_cast<std::size_t>(V)>(std::forward<A>(args)...);
  return out;
}

// The variant an envelope holds.
template <Envelope T>
typename T::Tag tag_of(const T& v) {
  return static_cast<typename T::Tag>(v.content.index());
}

}  // namespace zuvo::base::codec
