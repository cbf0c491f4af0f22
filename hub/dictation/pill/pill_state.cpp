#include "hub/dictation/pill/pill_state.h"

#include <array>

#include <nlohmann/json.hpp>

#include "base/codec/json_value.h"

namespace zuvo::hub::dictation {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 10> kKinds = {"rest",   "listening", "words",  "handsFree", "working",
                                                     "chip",   "inserted",  "notice", "learnCard", "keptSafe"};

json optional_text(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

void add_members(json&, const PillRest&) {}
void add_members(json& o, const PillListening& s) { o["label"] = s.label; }
void add_members(json& o, const PillWords& s) { o["text"] = s.text; }
void add_members(json& o, const PillHandsFree& s) {
  o["sinceMs"] = s.since_ms;
  o["words"] = optional_text(s.words);
  o["lines"] = static_cast<std::uint64_t>(s.lines);
  o["finishKey"] = s.finish_key;
}
void add_members(json& o, const PillWorking& s) { o["word"] = s.word; }
void add_members(json& o, const PillChip& s) {
  o["listening"] = s.listening;
  o["height"] = static_cast<std::uint64_t>(s.height);
}
void add_members(json&, const PillInserted&) {}
void add_members(json& o, const PillNotice& s) {
  o["icon"] = s.icon;
  o["title"] = s.title;
  o["detail"] = optional_text(s.detail);
  o["problem"] = s.problem;
  if (s.opens) o["opens"] = *s.opens;
}
void add_members(json& o, const PillLearnCard& s) {
  json pairs = json::array();
  for (const auto& p : s.pairs) pairs.push_back(json{{"old", p.old_word}, {"new", p.new_word}});
  o["id"] = s.id;
  o["pairs"] = std::move(pairs);
  o["title"] = s.title;
  o["dismissHelp"] = s.dismiss_help;
  o["hint"] = s.hint;
  o["ms"] = s.ms;
  o["added"] = s.added;
}
void add_members(json& o, const Card& s) {
  o["eyebrow"] = s.eyebrow;
  o["title"] = s.title;
  o["sentence"] = optional_text(s.sentence);
  o["quote"] = s.quote;
  o["openHistory"] = s.open_history;
  o["dismiss"] = s.dismiss;
  o["dismissHelp"] = s.dismiss_help;
  o["copy"] = s.copy;
  o["copyHelp"] = s.copy_help;
}

}  // namespace

std::string_view pill_kind(const PillState& s) { return kKinds[s.state.index()]; }

bool is_card_kind(const PillState& s) {
  return std::holds_alternative<PillLearnCard>(s.state) || std::holds_alternative<Card>(s.state);
}

nlohmann::json pill_state_value(const PillState& s) {
  json o = json::object();
  o["kind"] = std::string(pill_kind(s));
  std::visit([&](const auto& body) { add_members(o, body); }, s.state);
  return o;
}

PillState pill_warning_notice(std::string title, std::string detail, std::optional<std::string> page) {
  return PillState{PillNotice{"warning", std::move(title), std::move(detail), true, std::move(page)}};
}

PillState pill_unfinished_notice() {
  return pill_warning_notice("Couldn\u2019t finish", "Your recording is saved in History.", "history");
}

}  // namespace zuvo::hub::dictation

namespace zuvo::base::codec {

void Codec<hub::dictation::PillState>::write(JsonWriter& w, const hub::dictation::PillState& v) {
  write_json_value(w, hub::dictation::pill_state_value(v));
}

}  // namespace zuvo::base::codec
