#pragma once
// `SyncView`: the one account-sync view from which the front end draws the Sync group, the
// device list, the notices, the setup panel and the device-join and "confirm it's you" windows.
// The answer of `platform_sync_state` and the payload of `platform://sync`. Written as compact
// JSON, members in declared order, every member present (absent values as null, empty lists as
// []); never read back. Pure values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/codec/codec.h"
#include "desktop/sync_view/protection_view.h"
#include "hub/platform/sync_setup/confirm_view.h"
#include "hub/platform/sync_setup/setup_panels.h"
#include "hub/platform/sync_view/sync_controls.h"

namespace zuvo::hub::platform {

namespace codec = base::codec;

// A notice at the top of pages (never on the Account page itself).
struct SyncNotice {
  std::string text;
  std::optional<SyncButton> button;         // pressed with no attempt
  std::optional<std::string> open_account;  // label of a button that opens the Account page

  static constexpr std::string_view record_name = "SyncNotice";
  static constexpr auto fields =
      std::tuple{codec::field<&SyncNotice::text>("text"), codec::field<&SyncNotice::button>("button", codec::nullable),
                 codec::field<&SyncNotice::open_account>("openAccount", codec::nullable)};
};

// Shown while this PC waits to be approved.
struct JoinWaitBanner {
  std::string line;
  std::string help;
  bool busy = false;
  std::optional<SyncButton> compare;
  SyncButton recovery;

  static constexpr std::string_view record_name = "JoinWaitBanner";
  static constexpr auto fields =
      std::tuple{codec::field<&JoinWaitBanner::line>("line"), codec::field<&JoinWaitBanner::help>("help"),
                 codec::field<&JoinWaitBanner::busy>("busy"),
                 codec::field<&JoinWaitBanner::compare>("compare", codec::nullable),
                 codec::field<&JoinWaitBanner::recovery>("recovery")};
};

struct ThisPcOnlyChoice {
  bool on = false;
  std::string title;
  std::string line;
  std::string confirm_title;
  std::string confirm_line;
  std::string confirm_button;

  static constexpr std::string_view record_name = "ThisPcOnlyChoice";
  static constexpr auto fields = std::tuple{
      codec::field<&ThisPcOnlyChoice::on>("on"),
      codec::field<&ThisPcOnlyChoice::title>("title"),
      codec::field<&ThisPcOnlyChoice::line>("line"),
      codec::field<&ThisPcOnlyChoice::confirm_title>("confirmTitle"),
      codec::field<&ThisPcOnlyChoice::confirm_line>("confirmLine"),
      codec::field<&ThisPcOnlyChoice::confirm_button>("confirmButton")};
};

struct SyncSection {
  bool shown = false;
  bool on = false;
  std::string title;
  std::string line;
  std::string bar;
  std::string inspector;
  std::vector<SyncStep> next;
  std::optional<SyncButton> recovery_option;
  std::optional<JoinWaitBanner> banner;
  ThisPcOnlyChoice this_pc_only;
  std::optional<SyncNotice> notice;
  std::optional<SyncNotice> library;  // shown instead of `notice` on the history and meetings pages

  static constexpr std::string_view record_name = "SyncSection";
  static constexpr auto fields = std::tuple{
      codec::field<&SyncSection::shown>("shown"),
      codec::field<&SyncSection::on>("on"),
      codec::field<&SyncSection::title>("title"),
      codec::field<&SyncSection::line>("line"),
      codec::field<&SyncSection::bar>("bar"),
      codec::field<&SyncSection::inspector>("inspector"),
      codec::field<&SyncSection::next>("next"),
      codec::field<&SyncSection::recovery_option>("recoveryOption", codec::nullable),
      codec::field<&SyncSection::banner>("banner", codec::nullable),
      codec::field<&SyncSection::this_pc_only>("thisPcOnly"),
      codec::field<&SyncSection::notice>("notice", codec::nullable),
      codec::field<&SyncSection::library>("library", codec::nullable)};
};

// Content of the device-join window `lane-platform-device-join`.
struct DeviceJoinWindow {
  JoinSide side = JoinSide::joining;
  std::optional<std::string> attempt;
  std::string title;
  std::string line;
  std::optional<std::string> note;
  std::optional<std::string> code;
  bool busy = false;
  std::optional<SyncButton> primary;
  std::optional<SyncButton> secondary;
  std::optional<std::uint64_t> closes_after_seconds;
  std::optional<std::string> close_help;
  std::string code_help;

  static constexpr std::string_view record_name = "DeviceJoinWindow";
  static constexpr auto fields = std::tuple{
      codec::field<&DeviceJoinWindow::side>("side"),
      codec::field<&DeviceJoinWindow::attempt>("attempt", codec::nullable),
      codec::field<&DeviceJoinWindow::title>("title"),
      codec::field<&DeviceJoinWindow::line>("line"),
      codec::field<&DeviceJoinWindow::note>("note", codec::nullable),
      codec::field<&DeviceJoinWindow::code>("code", codec::nullable),
      codec::field<&DeviceJoinWindow::busy>("busy"),
      codec::field<&DeviceJoinWindow::primary>("primary", codec::nullable),
      codec::field<&DeviceJoinWindow::secondary>("secondary", codec::nullable),
      codec::field<&DeviceJoinWindow::closes_after_seconds>("closesAfterSeconds", codec::nullable),
      codec::field<&DeviceJoinWindow::close_help>("closeHelp", codec::nullable),
      codec::field<&DeviceJoinWindow::code_help>("codeHelp")};
};

// This PC's own request to join the account.
struct JoiningState {
  std::string status;
  std::string line;
  std::optional<std::string> code;
  bool confirmed = false;
  // The two codes that were compared and differed: an array of exactly two strings.
  std::optional<std::pair<std::string, std::string>> codes_differed;
  bool published = false;

  static constexpr std::string_view record_name = "JoiningState";
  static constexpr auto fields = std::tuple{
      codec::field<&JoiningState::status>("status"),
      codec::field<&JoiningState::line>("line"),
      codec::field<&JoiningState::code>("code", codec::nullable),
      codec::field<&JoiningState::confirmed>("confirmed"),
      codec::field<&JoiningState::codes_differed>("codesDiffered", codec::nullable),
      codec::field<&JoiningState::published>("published")};
};

// An approval of another device that this PC carries out.
struct ApprovalState {
  std::string attempt;
  std::string title;
  std::string show;
  std::optional<std::string> code;
  bool preparing = false;
  bool approving = false;
  std::string line;
  bool ended = false;

  static constexpr std::string_view record_name = "ApprovalState";
  static constexpr auto fields = std::tuple{
      codec::field<&ApprovalState::attempt>("attempt"),     codec::field<&ApprovalState::title>("title"),
      codec::field<&ApprovalState::show>("show"),           codec::field<&ApprovalState::code>("code", codec::nullable),
      codec::field<&ApprovalState::preparing>("preparing"), codec::field<&ApprovalState::approving>("approving"),
      codec::field<&ApprovalState::line>("line"),           codec::field<&ApprovalState::ended>("ended")};
};

struct ApprovalRequest {
  std::string attempt;
  std::string title;

  static constexpr std::string_view record_name = "ApprovalRequest";
  static constexpr auto fields = std::tuple{codec::field<&ApprovalRequest::attempt>("attempt"),
                                            codec::field<&ApprovalRequest::title>("title")};
};

// The "Sync now" control.
struct SyncPass {
  std::optional<std::string> line;
  bool busy = false;
  std::string sync_now;

  static constexpr std::string_view record_name = "SyncPass";
  static constexpr auto fields =
      std::tuple{codec::field<&SyncPass::line>("line", codec::nullable), codec::field<&SyncPass::busy>("busy"),
                 codec::field<&SyncPass::sync_now>("syncNow")};
};

struct SyncSetup {
  bool busy = false;
  std::optional<SyncSetupPanel> panel;
  std::optional<SyncRecoveryPanel> recovery;

  static constexpr std::string_view record_name = "SyncSetup";
  static constexpr auto fields =
      std::tuple{codec::field<&SyncSetup::busy>("busy"), codec::field<&SyncSetup::panel>("panel", codec::nullable),
                 codec::field<&SyncSetup::recovery>("recovery", codec::nullable)};
};

struct DeviceRow {
  std::string id;  // the device's grant identifier
  std::string title;
  bool read_only = false;
  bool this_device = false;
  std::string detail;
  bool removable = false;
  std::string confirm_title;
  std::string confirm_message;
  std::string confirm_button;

  static constexpr std::string_view record_name = "DeviceRow";
  static constexpr auto fields = std::tuple{
      codec::field<&DeviceRow::id>("id"),
      codec::field<&DeviceRow::title>("title"),
      codec::field<&DeviceRow::read_only>("readOnly"),
      codec::field<&DeviceRow::this_device>("thisDevice"),
      codec::field<&DeviceRow::detail>("detail"),
      codec::field<&DeviceRow::removable>("removable"),
      codec::field<&DeviceRow::confirm_title>("confirmTitle"),
      codec::field<&DeviceRow::confirm_message>("confirmMessage"),
      codec::field<&DeviceRow::confirm_button>("confirmButton")};
};

struct DeviceListWords {
  std::string title;
  std::string loading;
  std::string try_again;
  std::string remove;
  std::string read_only;
  std::string this_pc;
  std::string show;
  std::string hide;
  std::string show_label;
  std::string hide_label;

  static constexpr std::string_view record_name = "DeviceListWords";
  static constexpr auto fields = std::tuple{
      codec::field<&DeviceListWords::title>("title"),
      codec::field<&DeviceListWords::loading>("loading"),
      codec::field<&DeviceListWords::try_again>("tryAgain"),
      codec::field<&DeviceListWords::remove>("remove"),
      codec::field<&DeviceListWords::read_only>("readOnly"),
      codec::field<&DeviceListWords::this_pc>("thisPc"),
      codec::field<&DeviceListWords::show>("show"),
      codec::field<&DeviceListWords::hide>("hide"),
      codec::field<&DeviceListWords::show_label>("showLabel"),
      codec::field<&DeviceListWords::hide_label>("hideLabel")};
};

struct SyncDevices {
  std::vector<DeviceRow> rows;
  bool loading = false;
  std::optional<std::string> failed;
  std::optional<std::string> removing;  // the `id` of the row being removed
  std::optional<std::string> problem;
  DeviceListWords words;

  static constexpr std::string_view record_name = "SyncDevices";
  static constexpr auto fields = std::tuple{
      codec::field<&SyncDevices::rows>("rows"),
      codec::field<&SyncDevices::loading>("loading"),
      codec::field<&SyncDevices::failed>("failed", codec::nullable),
      codec::field<&SyncDevices::removing>("removing", codec::nullable),
      codec::field<&SyncDevices::problem>("problem", codec::nullable),
      codec::field<&SyncDevices::words>("words")};
};

struct SyncView {
  std::string state;
  std::optional<std::string> code;
  std::optional<std::uint64_t> retry_in;
  std::optional<JoiningState> joining;
  std::optional<ApprovalState> approval;
  std::vector<ApprovalRequest> requests;
  bool no_longer_trusted = false;
  SyncSection section;
  std::optional<DeviceJoinWindow> window;
  std::optional<SyncPass> pass;
  bool catching_up = false;
  std::optional<SyncDevices> devices;
  SyncSetupWords setup_words;
  std::optional<SyncSetup> setup;
  std::optional<desktop::SyncProtectionView> protection;
  std::optional<SignInConfirmSheet> confirm;

  static constexpr std::string_view record_name = "SyncView";
  static constexpr auto fields = std::tuple{
      codec::field<&SyncView::state>("state"),
      codec::field<&SyncView::code>("code", codec::nullable),
      codec::field<&SyncView::retry_in>("retryIn", codec::nullable),
      codec::field<&SyncView::joining>("joining", codec::nullable),
      codec::field<&SyncView::approval>("approval", codec::nullable),
      codec::field<&SyncView::requests>("requests"),
      codec::field<&SyncView::no_longer_trusted>("noLongerTrusted"),
      codec::field<&SyncView::section>("section"),
      codec::field<&SyncView::window>("window", codec::nullable),
      codec::field<&SyncView::pass>("pass", codec::nullable),
      codec::field<&SyncView::catching_up>("catchingUp"),
      codec::field<&SyncView::devices>("devices", codec::nullable),
      codec::field<&SyncView::setup_words>("setupWords"),
      codec::field<&SyncView::setup>("setup", codec::nullable),
      codec::field<&SyncView::protection>("protection", codec::nullable),
      codec::field<&SyncView::confirm>("confirm", codec::nullable)};
};

// The view answered before the account-sync worker has reported: `state` "starting", every
// optional member none, no requests, no flags set.
SyncView starting_sync_view();

// The compact JSON text of the view, as `platform_sync_state` answers and `platform://sync` sends.
std::string sync_view_json(const SyncView& view);

}  // namespace zuvo::hub::platform
