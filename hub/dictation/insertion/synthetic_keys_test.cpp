#include "hub/dictation/insertion/synthetic_keys.h"

#include <gtest/gtest.h>

#include "hub/dictation/insertion/paste_apps.h"
#include "os/desktop/scripted_desktop.h"

namespace zuvo::hub::dictation::insertion {
namespace {

class SyntheticKeys : public ::testing::Test {
 protected:
  SyntheticKeys() {
    app = desk.open_app_with_field(42, "C:\\Apps\\notes.exe", "Notes",
                                   os::ElementSpec{.control_type = os::control_type::kEdit, .text_field = true});
  }
  os::ScriptedDesktop desk;
  os::ScriptedDesktop::App app;
};

TEST_F(SyntheticKeys, TypedTextLandsAndEveryKeyCarriesTheMarker) {
  const KeysSent sent = type_text(desk.platform().keyboard, "a😀");
  EXPECT_EQ(sent, (KeysSent{6, 6}));  // one pair for "a", two for the emoji
  EXPECT_EQ(desk.scripted_ui_automation().field_text(app.field), "a😀");
  for (const auto& key : desk.scripted_keyboard().delivered()) {
    EXPECT_TRUE(key.edge.injected);
    EXPECT_EQ(key.edge.extra_info, kInjectedInputMarker);
  }
}

TEST_F(SyntheticKeys, HeldRightAltIsReleasedBeforeTheCharacters) {
  desk.scripted_keyboard().press(os::vk::kRMenu);
  EXPECT_EQ(keyboard_snapshot(desk.platform().keyboard), (KeyboardSnapshot{held::kRAlt, false}));
  type_text(desk.platform().keyboard, "x");
  const auto delivered = desk.scripted_keyboard().delivered();
  ASSERT_EQ(delivered.size(), 6u);  // the user's press, 232 down/up, Alt up, "x" down/up
  EXPECT_EQ(delivered[1].edge.vk, 232);
  EXPECT_EQ(delivered[3].edge.vk, os::vk::kRMenu);
  EXPECT_FALSE(delivered[3].edge.down);
  EXPECT_EQ(delivered[4].edge.vk, os::vk::kPacket);
  EXPECT_EQ(desk.scripted_ui_automation().field_text(app.field), "x");
}

TEST_F(SyntheticKeys, AnotherKeyAndAnEmptyList) {
  desk.scripted_keyboard().press(os::vk::kA);
  EXPECT_TRUE(keyboard_snapshot(desk.platform().keyboard).other_key);
  desk.scripted_keyboard().release(os::vk::kA);
  desk.scripted_keyboard().press(20);  // Caps Lock does not count
  EXPECT_FALSE(keyboard_snapshot(desk.platform().keyboard).other_key);
  const auto before = desk.scripted_keyboard().delivered().size();
  EXPECT_EQ(send_key_inputs(desk.platform().keyboard, {}), 0u);
  EXPECT_EQ(desk.scripted_keyboard().delivered().size(), before);
}

TEST(PasteApps, ChordPerApplication) {
  struct Case {
    std::optional<std::string_view> name;
    std::uint8_t chord;
    bool hold, space, terminal;
  };
  const Case cases[] = {
      {std::nullopt, kChordCtrlV, false, false, false},
      {"notepad.exe", kChordCtrlV, false, false, false},
      {"MINTTY.EXE", kChordShiftInsert, false, false, true},
      {"kitty.exe", kChordCtrlShiftV, false, false, true},
      {"WindowsTerminal.exe", kChordCtrlV, false, false, true},
      {"mstsc.exe", kChordCtrlV, true, false, false},
      {"Chrome.exe", kChordCtrlV, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.value_or("none"));
    EXPECT_EQ(paste_chord_kind(c.name), c.chord);
    EXPECT_EQ(needs_chord_hold(c.name), c.hold);
    EXPECT_EQ(needs_typed_leading_space(c.name), c.space);
    EXPECT_EQ(windows_terminal_check(c.name), c.terminal);
  }
  EXPECT_TRUE(windows_terminal_check("C:/Windows/System32/cmd.exe"));
}

TEST(PasteApps, ChordKeysReleaseOnlyWhatDisturbs) {
  // Ctrl held for Ctrl+V is fine; Shift is released first.
  const auto keys = build_chord_keys(kChordCtrlV, held::kLCtrl | held::kLShift, false);
  const std::vector<KeyEvent> expected = {{160, true, false}, {162, false, false}, {os::vk::kV, false, false},
                                          {os::vk::kV, true, false}, {162, true, false}};
  EXPECT_EQ(keys, expected);
  const auto insert = build_chord_keys(kChordShiftInsert, 0, false);
  EXPECT_EQ(insert[1], (KeyEvent{os::vk::kInsert, false, true}));
  EXPECT_EQ(mask_allowed_flags(true, held::kRAlt | held::kLShift, kChordCtrlShiftV),
            (DisturbingKeys{true, held::kRAlt}));
}

}  // namespace
}  // namespace zuvo::hub::dictation::insertion
