#pragma once
// The dictation settings page's view (`DictationSettingsView`), answered by
// dictation_settings_view and dictation_settings_change. Written as compact JSON, keys in
// declared order; `keepConfirm` and a choice row's `detail` are left out when absent, the other
// absent values are null. Pure values; the command body builds one and hands it over.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/codec/codec.h"
#include "hub/dictation/shortcut_view/shortcut_view.h"

namespace zuvo::hub::dictation {

namespace cd = base::codec;

struct ChoiceRow {
  std::string value;
  std::string label;
  std::optional<std::string> detail;
  static constexpr std::string_view record_name = "ChoiceRow";
  static constexpr auto fields = std::tuple{cd::field<&ChoiceRow::value>("value"), cd::field<&ChoiceRow::label>("label"),
                                            cd::field<&ChoiceRow::detail>("detail", cd::defaulted)};
};
using Choices = std::vector<ChoiceRow>;

struct MicrophoneRow {
  std::string id;
  std::string name;
  bool connected = false;
  bool saved = false;
  std::optional<std::uint16_t> channel;
  std::uint16_t known_channels = 0;
  std::string warmth;
  static constexpr std::string_view record_name = "MicrophoneRow";
  static constexpr auto fields = std::tuple{
      cd::field<&MicrophoneRow::id>("id"),           cd::field<&MicrophoneRow::name>("name"),
      cd::field<&MicrophoneRow::connected>("connected"), cd::field<&MicrophoneRow::saved>("saved"),
      cd::field<&MicrophoneRow::channel>("channel", cd::nullable),
      cd::field<&MicrophoneRow::known_channels>("knownChannels"), cd::field<&MicrophoneRow::warmth>("warmth")};
};

struct MicrophonesView {
  std::string choice;
  std::optional<std::string> chosen;
  std::string in_use;
  std::vector<MicrophoneRow> connected;
  std::vector<MicrophoneRow> order;
  bool listed = false;
  static constexpr std::string_view record_name = "MicrophonesView";
  static constexpr auto fields = std::tuple{
      cd::field<&MicrophonesView::choice>("choice"), cd::field<&MicrophonesView::chosen>("chosen", cd::nullable),
      cd::field<&MicrophonesView::in_use>("inUse"), cd::field<&MicrophonesView::connected>("connected"),
      cd::field<&MicrophonesView::order>("order"),  cd::field<&MicrophonesView::listed>("listed")};
};

struct LanguagesView {
  bool automatic = false;
  Choices chosen;
  Choices more;
  std::optional<std::string> note;
  static constexpr std::string_view record_name = "LanguagesView";
  static constexpr auto fields =
      std::tuple{cd::field<&LanguagesView::automatic>("auto"), cd::field<&LanguagesView::chosen>("chosen"),
                 cd::field<&LanguagesView::more>("more"), cd::field<&LanguagesView::note>("note", cd::nullable)};
};

struct KeepConfirm {
  std::string value;
  std::string title;
  std::string message;
  static constexpr std::string_view record_name = "KeepConfirm";
  static constexpr auto fields = std::tuple{cd::field<&KeepConfirm::value>("value"),
                                            cd::field<&KeepConfirm::title>("title"),
                                            cd::field<&KeepConfirm::message>("message")};
};

struct DictationSettingsView {
  bool editable = false;
  ShortcutView shortcut;
  std::string mode;
  Choices modes;
  MicrophonesView microphones;
  std::string runs_on;
  bool microphone_off = false;
  bool sounds = false;
  LanguagesView languages;
  bool press_return = false;
  bool capitalise = false;
  bool tail_trim = false;
  std::string translate;
  std::string translate_label;
  Choices translate_targets;
  bool screen_context = false;
  bool coding_apps = false;
  bool learn_from_fixes = false;
  std::string cleanup_level;
  std::string tone;
  std::string style_instructions;
  std::string place;
  std::string live_words;
  bool hide_while_talking = false;
  std::string media;
  std::string keep;
  Choices keep_choices;
  bool keep_limited = false;
  std::optional<KeepConfirm> keep_confirm;
  std::string pet_size;
  Choices pet_sizes;
  std::string pet_placement;
  Choices pet_placements;
  bool keep_pet = false;
  bool pet_offered = false;
  bool show_pet = false;

  using V = DictationSettingsView;
  static constexpr std::string_view record_name = "DictationSettingsView";
  static constexpr auto fields = std::tuple{
      cd::field<&V::editable>("editable"),
      cd::field<&V::shortcut>("shortcut"),
      cd::field<&V::mode>("mode"),
      cd::field<&V::modes>("modes"),
      cd::field<&V::microphones>("microphones"),
      cd::field<&V::runs_on>("runsOn"),
      cd::field<&V::microphone_off>("microphoneOff"),
      cd::field<&V::sounds>("sounds"),
      cd::field<&V::languages>("languages"),
      cd::field<&V::press_return>("pressReturn"),
      cd::field<&V::capitalise>("capitalise"),
      cd::field<&V::tail_trim>("tailTrim"),
      cd::field<&V::translate>("translate"),
      cd::field<&V::translate_label>("translateLabel"),
      cd::field<&V::translate_targets>("translateTargets"),
      cd::field<&V::screen_context>("screenContext"),
      cd::field<&V::coding_apps>("codingApps"),
      cd::field<&V::learn_from_fixes>("learnFromFixes"),
      cd::field<&V::cleanup_level>("cleanupLevel"),
      cd::field<&V::tone>("tone"),
      cd::field<&V::style_instructions>("styleInstructions"),
      cd::field<&V::place>("place"),
      cd::field<&V::live_words>("liveWords"),
      cd::field<&V::hide_while_talking>("hideWhileTalking"),
      cd::field<&V::media>("media"),
      cd::field<&V::keep>("keep"),
      cd::field<&V::keep_choices>("keepChoices"),
      cd::field<&V::keep_limited>("keepLimited"),
      cd::field<&V::keep_confirm>("keepConfirm", cd::defaulted),
      cd::field<&V::pet_size>("petSize"),
      cd::field<&V::pet_sizes>("petSizes"),
      cd::field<&V::pet_placement>("petPlacement"),
      cd::field<&V::pet_placements>("petPlacements"),
      cd::field<&V::keep_pet>("keepPet"),
      cd::field<&V::pet_offered>("petOffered"),
      cd::field<&V::show_pet>("showPet")};
};

// The view's JSON text (UTF-8); the view is consumed. Only allocation can fail.
std::string settings_view_json(DictationSettingsView view);

}  // namespace zuvo::hub::dictation
