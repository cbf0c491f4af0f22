#pragma once
// `OrNull<T>`: an optional member that is always written, as null when it holds nothing, and
// that reads null or (when declared `defaulted`) an absent key or a left-off trailing array value
// as nothing. std::optional members are either written as null but never left off an array
// (`nullable`) or left off both (`defaulted`); many stored records need the mix.
//
//   codec::field<&Rec::note>("note", codec::defaulted)  // OrNull<std::string> note;

#include <optional>
#include <type_traits>
#include <utility>

#include "base/codec/codec.h"

namespace zuvo::core::records {

template <class T>
struct OrNull : std::optional<T> {
  using std::optional<T>::optional;
  OrNull() = default;
  OrNull(std::optional<T> v) : std::optional<T>(std::move(v)) {}  // NOLINT: implicit by design
  template <class U = T>
    requires(!std::is_same_v<std::remove_cvref_t<U>, OrNull> && std::is_assignable_v<std::optional<T>&, U &&>)
  OrNull& operator=(U&& v) {
    static_cast<std::optional<T>&>(*this) = std::forward<U>(v);
    return *this;
  }

  // Compare with another OrNull (std::optional's own overloads are ambiguous here); compare the
  // held value through `*` or value().
  friend bool operator==(const OrNull& a, const OrNull& b) {
    return static_cast<const std::optional<T>&>(a) == static_cast<const std::optional<T>&>(b);
  }
};

}  // namespace zuvo::core::records

namespace zuvo::base::codec {

template <class T>
struct Codec<core::records::OrNull<T>> {
  using Base = std::optional<T>;
  static bool read(JsonReader& r, core::records::OrNull<T>& v) { return Codec<Base>::read(r, static_cast<Base&>(v)); }
  static bool read_value(const BodyValue& b, core::records::OrNull<T>& v, ValueCtx& c) {
    return Codec<Base>::read_value(b, static_cast<Base&>(v), c);
  }
  static void write(JsonWriter& w, const core::records::OrNull<T>& v) {
    Codec<Base>::write(w, static_cast<const Base&>(v));
  }
};

}  // namespace zuvo::base::codec
