#pragma once
// `Binding`: whose data an account-sync exchange is about (environment, account, domain, data
// epoch). Read from a parsed value (object, unknown members dropped, or the four-value array);
// written as a JSON object value. Pure and thread-safe.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"
#include "core/sync/counter.h"

namespace zuvo::core::sync {

struct Binding {
  std::string environment;
  std::string account;
  std::string domain;
  Counter data_epoch;

  static constexpr std::string_view record_name = "Binding";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&Binding::environment>("environment"), base::codec::field<&Binding::account>("account"),
      base::codec::field<&Binding::domain>("domain"), base::codec::field<&Binding::data_epoch>("data_epoch")};
  friend bool operator==(const Binding&, const Binding&) = default;
};

// The binding or the reader's error; members are read in key order, so the first bad member by
// name is reported, and absent ones only after every present one read well.
base::codec::CodecResult<Binding> binding_from_json_value(const nlohmann::json& value);

// An object with exactly `environment`, `account`, `domain` and `data_epoch` (a decimal string).
// Cannot fail: a Counter never exceeds 2^63-1.
nlohmann::json json_write_account_scope(const Binding& binding);

}  // namespace zuvo::core::sync
