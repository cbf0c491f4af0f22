#pragma once
// Test support (GoogleTest): checks one enumeration against its contract: every spelling, in
// variant order, reads from text in both forms and from a parsed value, and writes back; the
// first spelling in capitals fails with the exact "unknown variant" message listing `listed`.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/codec/codec.h"

namespace zuvo::base::codec {

template <SpelledEnum E>
void expect_enum_family(const std::vector<std::string>& spellings, const std::string& listed) {
  const std::string name = typeid(E).name();
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    const std::string quoted = "\"" + spellings[i] + "\"";
    const E v = static_cast<E>(i);
    for (const std::string& text : {quoted, "{" + quoted + ":null}", " { " + quoted + " : null } "}) {
      auto r = read_json_text<E>(text);
      ASSERT_TRUE(r) << name << " " << text << ": " << r.error().text();
      EXPECT_EQ(*r, v) << name << " " << text;
    }
    for (const auto& value : {nlohmann::json(spellings[i]), nlohmann::json{{spellings[i], nullptr}}}) {
      auto r = read_json_value<E>(value);
      ASSERT_TRUE(r) << name << " " << value.dump();
      EXPECT_EQ(*r, v) << name << " " << value.dump();
    }
    EXPECT_EQ(write_json(v), quoted) << name;
  }
  std::string upper = spellings[0];
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string message = "unknown variant `" + upper + "`, expected " + listed;
  auto bad = read_json_text<E>("\"" + upper + "\"");
  ASSERT_FALSE(bad) << name;
  EXPECT_EQ(bad.error().text(), message + " at line 1 column " + std::to_string(upper.size() + 2)) << name;
  auto bad_value = read_json_value<E>(nlohmann::json(upper));
  ASSERT_FALSE(bad_value) << name;
  EXPECT_EQ(bad_value.error().text(), message) << name;
}

}  // namespace zuvo::base::codec
