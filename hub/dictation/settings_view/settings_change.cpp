#include "hub/dictation/settings_view/settings_change.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation {

std::optional<ChangeKind> settings_change_kind(std::string_view text) {
  const auto& names = base::codec::EnumTraits<ChangeKind>::spellings;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return static_cast<ChangeKind>(i);
  }
  return std::nullopt;
}

std::optional<DeviceField> device_change_field(std::string_view key) {
  const int index = base::codec::RecordInfo<DeviceChange>::find(key);
  if (index < 0) return std::nullopt;
  return static_cast<DeviceField>(index);
}

base::codec::CodecResult<Change> read_settings_change(const nlohmann::json& value) {
  return base::codec::read_json_value<Change>(value);
}

}  // namespace zuvo::hub::dictation

namespace zuvo::base::codec {
namespace {

// Out-of-range numbers become infinities rather than undefined conversions.
float narrow(double wide) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (wide > kMax) return std::numeric_limits<float>::infinity();
  if (wide < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(wide);
}

}  // namespace

bool Codec<hub::dictation::Float32>::read(JsonReader& r, hub::dictation::Float32& v) {
  double wide = 0;
  if (!read_float_field(r, wide)) return false;
  v.value = narrow(wide);
  return true;
}

bool Codec<hub::dictation::Float32>::read_value(const BodyValue& b, hub::dictation::Float32& v, ValueCtx& c) {
  double wide = 0;
  if (!read_float_value(b, wide, c)) return false;
  v.value = narrow(wide);
  return true;
}

void Codec<hub::dictation::Float32>::write(JsonWriter& w, const hub::dictation::Float32& v) {
  w.floating(static_cast<double>(v.value));
}

}  // namespace zuvo::base::codec
