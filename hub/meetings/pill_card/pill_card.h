#pragma once
// What the meeting pill shows (`MeetingPillView`, payload of `meetings://pill`): the card under
// the pill (`MeetingPillCard`, one object whose first key is the tag `kind`, null when there is
// no card), the transcript state (`PillTranscript`), and the actions menu of one meeting
// (`MeetingMenu`). Written as compact JSON in declared order; JSON-value members are written as
// the value holds them. Plain values: copying a view copies everything in it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/codec/codec.h"
#include "base/codec/json_value.h"

namespace zuvo::hub::meetings {

enum class PillTranscript : std::uint8_t { closed, peek, kept };

struct PillPrompt {
  bool folded = false;
  nlohmann::json hint;
  nlohmann::json copy;
  std::optional<nlohmann::json> consent;
  std::optional<std::string> refusal;

  static constexpr std::string_view record_name = "MeetingPillCard::Prompt";
  static constexpr auto fields = std::tuple{
      base::codec::field<&PillPrompt::folded>("folded"), base::codec::field<&PillPrompt::hint>("hint"),
      base::codec::field<&PillPrompt::copy>("copy"),
      base::codec::field<&PillPrompt::consent>("consent", base::codec::nullable),
      base::codec::field<&PillPrompt::refusal>("refusal", base::codec::nullable)};
  friend bool operator==(const PillPrompt&, const PillPrompt&) = default;
};

struct PillStarting {
  nlohmann::json card;
  static constexpr std::string_view record_name = "MeetingPillCard::Starting";
  static constexpr auto fields = std::tuple{base::codec::field<&PillStarting::card>("card")};
  friend bool operator==(const PillStarting&, const PillStarting&) = default;
};

struct PillCallEnded {
  std::string meeting_id;
  std::string title;
  std::string keep;
  std::string stop;
  static constexpr std::string_view record_name = "MeetingPillCard::CallEnded";
  static constexpr auto fields = std::tuple{
      base::codec::field<&PillCallEnded::meeting_id>("meetingId"), base::codec::field<&PillCallEnded::title>("title"),
      base::codec::field<&PillCallEnded::keep>("keep"), base::codec::field<&PillCallEnded::stop>("stop")};
  friend bool operator==(const PillCallEnded&, const PillCallEnded&) = default;
};

struct PillNotes {
  std::string meeting_id;
  std::string word;
  std::string detail;
  static constexpr std::string_view record_name = "MeetingPillCard::Notes";
  static constexpr auto fields =
      std::tuple{base::codec::field<&PillNotes::meeting_id>("meetingId"), base::codec::field<&PillNotes::word>("word"),
                 base::codec::field<&PillNotes::detail>("detail")};
  friend bool operator==(const PillNotes&, const PillNotes&) = default;
};

struct PillStarted {
  std::string title;
  std::string detail;
  static constexpr std::string_view record_name = "MeetingPillCard::Started";
  static constexpr auto fields =
      std::tuple{base::codec::field<&PillStarted::title>("title"), base::codec::field<&PillStarted::detail>("detail")};
  friend bool operator==(const PillStarted&, const PillStarted&) = default;
};

// The `kind` of each variant, in variant order.
inline constexpr std::array<std::string_view, 5> kPillCardKinds = {"prompt", "starting", "callEnded", "notes",
                                                                   "started"};

struct MeetingPillCard {
  std::variant<PillPrompt, PillStarting, PillCallEnded, PillNotes, PillStarted> content;
  friend bool operator==(const MeetingPillCard&, const MeetingPillCard&) = default;
};

struct MeetingPillView {
  bool shows_pill = false;
  std::optional<MeetingPillCard> card;
  std::optional<std::string> meeting_id;
  std::string title;
  PillTranscript transcript = PillTranscript::closed;
  std::uint64_t seq = 0;

  static constexpr std::string_view record_name = "MeetingPillView";
  static constexpr auto fields = std::tuple{
      base::codec::field<&MeetingPillView::shows_pill>("showsPill"),
      base::codec::field<&MeetingPillView::card>("card", base::codec::nullable),
      base::codec::field<&MeetingPillView::meeting_id>("meetingId", base::codec::nullable),
      base::codec::field<&MeetingPillView::title>("title"),
      base::codec::field<&MeetingPillView::transcript>("transcript"), base::codec::field<&MeetingPillView::seq>("seq")};
  friend bool operator==(const MeetingPillView&, const MeetingPillView&) = default;
};

// The meeting's actions menu and its delete confirmation; every text always written.
struct MeetingMenu {
  std::string label;
  std::string help;
  std::string share;
  std::string copy_notes;
  std::string copy_transcript;
  std::string show_folder;
  std::string report;
  std::string delete_;
  bool can_delete = false;
  std::string confirm_title;
  std::string confirm_delete;
  std::string confirm_message;
  std::string cancel;
  std::string not_deleted;
  std::string retry;

  static constexpr std::string_view record_name = "MeetingMenu";
  static constexpr auto fields = std::tuple{base::codec::field<&MeetingMenu::label>("label"),
                                            base::codec::field<&MeetingMenu::help>("help"),
                                            base::codec::field<&MeetingMenu::share>("share"),
                                            base::codec::field<&MeetingMenu::copy_notes>("copyNotes"),
                                            base::codec::field<&MeetingMenu::copy_transcript>("copyTranscript"),
                                            base::codec::field<&MeetingMenu::show_folder>("showFolder"),
                                            base::codec::field<&MeetingMenu::report>("report"),
                                            base::codec::field<&MeetingMenu::delete_>("delete"),
                                            base::codec::field<&MeetingMenu::can_delete>("canDelete"),
                                            base::codec::field<&MeetingMenu::confirm_title>("confirmTitle"),
                                            base::codec::field<&MeetingMenu::confirm_delete>("confirmDelete"),
                                            base::codec::field<&MeetingMenu::confirm_message>("confirmMessage"),
                                            base::codec::field<&MeetingMenu::cancel>("cancel"),
                                            base::codec::field<&MeetingMenu::not_deleted>("notDeleted"),
                                            base::codec::field<&MeetingMenu::retry>("retry")};
};

// `write_meeting_pill_view`: the view's compact JSON object.
std::string write_meeting_pill_view(const MeetingPillView& view);
// Appends `"key":` and the card object, or null without a card, as a member of the object open
// in `w`.
void write_pill_card_field(base::codec::JsonWriter& w, std::string_view key, const std::optional<MeetingPillCard>& card);
// Appends `"key":` and the menu object.
void write_meeting_menu_field(base::codec::JsonWriter& w, std::string_view key, const MeetingMenu& menu);

// The deep copy the pill logic keeps, and the two tests it scans kept views with.
MeetingPillView clone_meeting_pill_view(const MeetingPillView& view);
bool pill_not_shown(const MeetingPillView& view);
bool pill_has_no_card(const MeetingPillView& view);

}  // namespace zuvo::hub::meetings

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::meetings::PillTranscript> {
  static constexpr std::array<std::string_view, 3> spellings = {"closed", "peek", "kept"};
};

// Written only: the tag `kind` first, then the variant's members.
template <>
struct Codec<hub::meetings::MeetingPillCard> {
  static void write(JsonWriter& w, const hub::meetings::MeetingPillCard& card) {
    w.begin_object();
    w.key("kind");
    w.string(hub::meetings::kPillCardKinds[card.content.index()]);
    std::visit([&](const auto& body) { RecordReader<std::remove_cvref_t<decltype(body)>>::write_members(w, body); },
               card.content);
    w.end_object();
  }
};

}  // namespace zuvo::base::codec
