#pragma once
// The small panels of the account-sync view while sync is being set up: the fixed texts of the
// setup group, the panel of unfinished setup attempts and the start of a recovery. Written as
// compact JSON, members in declared order, absent values as null; never read back. Pure values.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec/codec.h"

namespace zuvo::hub::platform {

struct SetupWordsCard {
  std::string title;
  std::string row_title;
  std::string row_subtitle;
  std::string show;
  std::string hide;
  std::string show_label;
  std::string hide_label;
  std::string loading;

  static constexpr std::string_view record_name = "SetupWordsCard";
  static constexpr auto fields = std::tuple{
      base::codec::field<&SetupWordsCard::title>("title"),
      base::codec::field<&SetupWordsCard::row_title>("rowTitle"),
      base::codec::field<&SetupWordsCard::row_subtitle>("rowSubtitle"),
      base::codec::field<&SetupWordsCard::show>("show"),
      base::codec::field<&SetupWordsCard::hide>("hide"),
      base::codec::field<&SetupWordsCard::show_label>("showLabel"),
      base::codec::field<&SetupWordsCard::hide_label>("hideLabel"),
      base::codec::field<&SetupWordsCard::loading>("loading")};
};
using SyncSetupWords = SetupWordsCard;

// An unfinished setup attempt and the labels of its two buttons.
struct SetupPanelRow {
  std::string attempt;
  std::string resume;
  std::string retire;

  static constexpr std::string_view record_name = "SetupPanelRow";
  static constexpr auto fields = std::tuple{base::codec::field<&SetupPanelRow::attempt>("attempt"),
                                            base::codec::field<&SetupPanelRow::resume>("resume"),
                                            base::codec::field<&SetupPanelRow::retire>("retire")};
};

struct SetupPanel {
  std::vector<SetupPanelRow> rows;
  std::optional<std::string> line;

  static constexpr std::string_view record_name = "SetupPanel";
  static constexpr auto fields = std::tuple{base::codec::field<&SetupPanel::rows>("rows"),
                                            base::codec::field<&SetupPanel::line>("line", base::codec::nullable)};
};
using SyncSetupPanel = SetupPanel;

struct RecoveryResume {
  std::string challenge;
  std::string title;

  static constexpr std::string_view record_name = "RecoveryResume";
  static constexpr auto fields = std::tuple{base::codec::field<&RecoveryResume::challenge>("challenge"),
                                            base::codec::field<&RecoveryResume::title>("title")};
};

struct RecoveryPhraseField {
  std::string field;
  std::string button;

  static constexpr std::string_view record_name = "RecoveryPhraseField";
  static constexpr auto fields = std::tuple{base::codec::field<&RecoveryPhraseField::field>("field"),
                                            base::codec::field<&RecoveryPhraseField::button>("button")};
};

struct RecoveryStart {
  std::optional<std::string> start;
  std::optional<RecoveryResume> resume;
  std::optional<RecoveryPhraseField> phrase;
  std::optional<std::string> line;

  static constexpr std::string_view record_name = "RecoveryStart";
  static constexpr auto fields =
      std::tuple{base::codec::field<&RecoveryStart::start>("start", base::codec::nullable),
                 base::codec::field<&RecoveryStart::resume>("resume", base::codec::nullable),
                 base::codec::field<&RecoveryStart::phrase>("phrase", base::codec::nullable),
                 base::codec::field<&RecoveryStart::line>("line", base::codec::nullable)};
};
using SyncRecoveryPanel = RecoveryStart;

}  // namespace zuvo::hub::platform
