#include "desktop/history/store/history_array_check.h"

#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "base/codec/body_value.h"
#include "base/codec/json_reader.h"
#include "desktop/history/store/uuid_text.h"

namespace zuvo::desktop::history::store {
namespace {

using base::codec::BodyValue;

std::unexpected<base::Error> custody() { return base::fail("unknown_custody", "not a history array"); }

// The element's own last member named `name`.
const BodyValue* last_member(const BodyValue& element, std::string_view name) {
  const BodyValue* found = nullptr;
  for (const auto& [key, value] : element.members)
    if (key == name) found = &value;
  return found;
}

}  // namespace

base::Status check_history_array(std::string_view bytes, bool windows_format) {
  // The array itself takes one level of the reader's 128, leaving 126 for an element.
  base::codec::JsonReader r(bytes, true, 128);
  if (r.peek_ws() != '[') return custody();
  if (!r.enter()) return custody();
  r.eat();
  std::set<std::string> seen;
  bool first = true;
  for (;;) {
    const int step = r.next_element(first);
    if (step < 0) return custody();
    if (step == 0) break;
    BodyValue element;
    if (!base::codec::read_body_value(r, element)) return custody();
    if (element.kind != BodyValue::Kind::object) return custody();
    const BodyValue* id = last_member(element, "id");
    if (windows_format) {
      const BodyValue* upper_id = last_member(element, "Id");
      if (id != nullptr && upper_id != nullptr &&
          base::codec::body_to_json(*id) != base::codec::body_to_json(*upper_id)) {
        return base::fail("ambiguous_history_identity", "\"id\" and \"Id\" differ");
      }
      if (id == nullptr) id = upper_id;
    }
    if (id == nullptr || id->kind != BodyValue::Kind::string) return custody();
    auto upper = uuid_text_upper(id->s);
    if (!upper) return custody();
    if (!seen.insert(std::move(*upper)).second) {
      return base::fail("duplicate_history_identity", "two elements name one identity");
    }
  }
  if (!r.end_seq(true)) return custody();
  r.leave();
  if (!r.finish()) return custody();
  return base::ok();
}

}  // namespace zuvo::desktop::history::store
