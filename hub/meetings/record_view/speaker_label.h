#pragma once
// `SpeakerLabel`: who said a near-live line, or who is speaking now. `voice` is left out when
// there is none. Written as compact JSON; never read. Pure value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::hub::meetings {

enum class SpeakerKind : std::uint8_t { you, call_app, matcher, unknown };

struct SpeakerLabel {
  std::string text;
  SpeakerKind kind = SpeakerKind::unknown;
  std::optional<std::string> voice;
  bool provisional = false;  // drawn in a lighter style

  static constexpr std::string_view record_name = "SpeakerLabel";
  static constexpr auto fields =
      std::tuple{base::codec::field<&SpeakerLabel::text>("text"), base::codec::field<&SpeakerLabel::kind>("kind"),
                 base::codec::field<&SpeakerLabel::voice>("voice", base::codec::defaulted),
                 base::codec::field<&SpeakerLabel::provisional>("provisional")};
};

}  // namespace zuvo::hub::meetings

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::meetings::SpeakerKind> {
  static constexpr std::array<std::string_view, 4> spellings = {"you", "call_app", "matcher", "unknown"};
};

}  // namespace zuvo::base::codec
