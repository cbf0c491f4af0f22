#include "core/records/named_values.h"

#include <nlohmann/json.hpp>

namespace zuvo::core::records {

base::codec::CodecResult<LibraryScope> library_scope_from_name(std::string_view name) {
  return match_name<LibraryScope>(name);
}

base::codec::CodecResult<Period> period_from_json_value(const nlohmann::json& value) {
  return base::codec::read_json_value<Period>(value);
}

}  // namespace zuvo::core::records
