#include <gtest/gtest.h>

#include <thread>

#include "os/desktop/scripted_desktop.h"
#include "base/utf.h"

namespace zuvo::os {
namespace {

constexpr std::uintptr_t kMarker = 0x5A55;  // the hub's injected-input marker

std::vector<KeyInput> ctrl_v() {
  return {KeyInput::down(vk::kLControl), KeyInput::down(vk::kV), KeyInput::release(vk::kV),
          KeyInput::release(vk::kLControl)};
}

std::vector<KeyInput> typed(std::u16string_view text) {
  std::vector<KeyInput> inputs;
  for (char16_t unit : text) {
    inputs.push_back(KeyInput::unicode_unit(unit, false));
    inputs.push_back(KeyInput::unicode_unit(unit, true));
  }
  return inputs;
}

// The hub's paste owner: offers the text by delayed rendering and notes the read.
class PasteOwner final : public ClipboardOwner {
 public:
  explicit PasteOwner(std::u16string text) : text_(std::move(text)) {}
  void render_format(ClipboardFormat format, ClipboardRender& render) override {
    if (format == clipboard_format::kUnicodeText && render.put(unicode_text_bytes(text_))) ++reads;
  }
  void clipboard_destroyed() override {}
  int reads = 0;

 private:
  std::u16string text_;
};

class PasteRoad : public ::testing::Test {
 protected:
  ScriptedDesktop::App open(ElementSpec field) {
    return desktop.open_app_with_field(4242, "C:\\Program Files\\Notes\\notes.exe", "Notes", field);
  }

  // Puts the text on the clipboard as the paste engine does; answers the sequence after the put.
  std::uint32_t put_on_clipboard(const std::shared_ptr<PasteOwner>& owner) {
    auto session = platform.clipboard.open(owner);
    EXPECT_TRUE(session);
    EXPECT_TRUE((*session)->empty());
    EXPECT_TRUE((*session)->set_delayed(clipboard_format::kUnicodeText));
    (*session)->close();
    return platform.clipboard.sequence_number();
  }

  ScriptedDesktop desktop;
  Desktop platform = desktop.platform();
};

TEST_F(PasteRoad, PastedTextLandsAndIsVerified) {
  const auto app = open(ElementSpec{.control_type = control_type::kEdit, .text_field = true, .text = "Hello "});
  const auto before = platform.focused_field.read();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->selection_start, 6u);
  EXPECT_EQ(before->window, app.window);

  auto owner = std::make_shared<PasteOwner>(u"world");
  const std::uint32_t after_put = put_on_clipboard(owner);
  const auto keys = ctrl_v();
  EXPECT_EQ(platform.keyboard.send_inputs(keys, kMarker), keys.size());

  const auto after = platform.focused_field.read();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->text, u"Hello world");
  EXPECT_EQ(after->selection_start, before->selection_start + 5);  // the caret moved past the text
  EXPECT_EQ(owner->reads, 1);                                         // the read receipt
  EXPECT_GT(platform.clipboard.sequence_number(), after_put);
  EXPECT_FALSE(platform.keyboard.is_key_down(vk::kControl));
}

TEST_F(PasteRoad, PasteReplacesTheSelection) {
  const auto app = open(ElementSpec{.control_type = control_type::kEdit, .text_field = true, .text = "one two three"});
  desktop.scripted_ui_automation().set_field_text(app.field, "one two three", TextRange{4, 7});
  ASSERT_TRUE(desktop.scripted_clipboard().copy_text("2"));
  // Shift+Insert is the chord some terminals need.
  const std::vector<KeyInput> keys{KeyInput::down(vk::kLShift), KeyInput::down(vk::kInsert, true),
                                   KeyInput::release(vk::kInsert, true), KeyInput::release(vk::kLShift)};
  platform.keyboard.send_inputs(keys, kMarker);
  EXPECT_EQ(desktop.scripted_ui_automation().field_text(app.field), "one 2 three");
}

TEST_F(PasteRoad, ReadOnlyFieldRefusesThePaste) {
  const auto app =
      open(ElementSpec{.control_type = control_type::kEdit, .read_only = true, .text_field = true, .text = "fixed"});
  auto owner = std::make_shared<PasteOwner>(u"world");
  put_on_clipboard(owner);
  platform.keyboard.send_inputs(ctrl_v(), kMarker);
  const auto after = platform.focused_field.read();
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->editable);
  EXPECT_EQ(after->text, u"fixed");
  EXPECT_EQ(desktop.scripted_ui_automation().field_text(app.field), "fixed");
}

TEST_F(PasteRoad, PasswordFieldTakesTheKeysButIsNeverRead) {
  const auto app = open(ElementSpec{.control_type = control_type::kEdit, .text_field = true, .password = true});
  auto owner = std::make_shared<PasteOwner>(u"secret");
  put_on_clipboard(owner);
  platform.keyboard.send_inputs(ctrl_v(), kMarker);

  const auto read = platform.focused_field.read();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, "password_field");
  EXPECT_EQ(platform.ui_automation.text_content(app.field).error().code, "password_field");
  EXPECT_EQ(platform.ui_automation.element(app.field)->value, std::nullopt);
  EXPECT_EQ(desktop.scripted_ui_automation().field_text(app.field), "secret");  // the script sees it
}

TEST_F(PasteRoad, ElevatedWindowDropsSyntheticInput) {
  const auto app = open(ElementSpec{.control_type = control_type::kEdit, .text_field = true});
  desktop.scripted_windows().add_process(
      ScriptedProcess{.id = 4242, .image_path = "C:\\Windows\\regedit.exe", .integrity = kHighIntegrity});
  ASSERT_TRUE(platform.foreground.foreground_app()->elevated);
  EXPECT_EQ(platform.keyboard.send_inputs(typed(u"hi"), kMarker), 0u);
  EXPECT_EQ(desktop.scripted_ui_automation().field_text(app.field), "");
}

TEST_F(PasteRoad, TypedUnicodeTextAndEditingKeys) {
  const auto app = open(ElementSpec{.control_type = control_type::kEdit, .text_field = true, .text = "ab"});
  const std::u16string smile = base::utf8_to_utf16_lossy("\xF0\x9F\x98\x80");
  platform.keyboard.send_inputs(typed(u"c" + smile), kMarker);
  EXPECT_EQ(desktop.scripted_ui_automation().field_text(app.field), "abc\xF0\x9F\x98\x80");

  // Backspace removes the whole emoji; Home and typing put text at the start.
  const std::vector<KeyInput> keys{KeyInput::down(vk::kBack), KeyInput::release(vk::kBack),
                                   KeyInput::down(vk::kHome), KeyInput::release(vk::kHome),
                                   KeyInput::down('X'), KeyInput::release('X')};
  platform.keyboard.send_inputs(keys, kMarker);
  EXPECT_EQ(desktop.scripted_ui_automation().field_text(app.field), "xabc");
}

TEST_F(PasteRoad, ReturnSubmitsASingleLineField) {
  const auto app = open(ElementSpec{.control_type = control_type::kEdit, .text_field = true, .text = "hi"});
  const std::vector<KeyInput> enter{KeyInput::down(vk::kReturn), KeyInput::release(vk::kReturn)};
  platform.keyboard.send_inputs(enter, kMarker);
  EXPECT_EQ(desktop.scripted_ui_automation().submit_count(app.field), 1);
  EXPECT_EQ(desktop.scripted_ui_automation().field_text(app.field), "hi");
}

class KeyHooks : public ::testing::Test {
 protected:
  ScriptedDesktop desktop;
  Desktop platform = desktop.platform();
  ScriptedKeyboard& user = desktop.scripted_keyboard();
};

TEST_F(KeyHooks, EdgesArriveInOrderWithTheirOrigin) {
  std::vector<KeyEdge> edges;
  auto hook = platform.keyboard.install_key_hook([&](const KeyEdge& edge) {
    edges.push_back(edge);
    return false;
  });
  ASSERT_TRUE(hook);

  user.press(vk::kRControl);
  user.tap(vk::kSpace);
  const std::vector<KeyInput> injected{KeyInput::unicode_unit(u'a', false), KeyInput::unicode_unit(u'a', true)};
  platform.keyboard.send_inputs(injected, kMarker);
  user.release(vk::kRControl);

  const std::vector<KeyEdge> expected{
      {.vk = vk::kRControl, .down = true},
      {.vk = vk::kSpace, .down = true},
      {.vk = vk::kSpace, .down = false},
      {.vk = vk::kPacket, .unit = u'a', .down = true, .injected = true, .extra_info = kMarker},
      {.vk = vk::kPacket, .unit = u'a', .down = false, .injected = true, .extra_info = kMarker},
      {.vk = vk::kRControl, .down = false},
  };
  EXPECT_EQ(edges, expected);

  hook->reset();
  user.tap(vk::kSpace);
  EXPECT_EQ(edges.size(), expected.size());
}

TEST_F(KeyHooks, SwallowedKeysNeverReachTheKeyStateOrLaterHooks) {
  std::vector<KeyEdge> older_saw;
  auto older = platform.keyboard.install_key_hook([&](const KeyEdge& edge) {
    older_saw.push_back(edge);
    return false;
  });
  // The newest hook runs first; it swallows the dictation shortcut key.
  auto newer = platform.keyboard.install_key_hook([](const KeyEdge& edge) { return edge.vk == vk::kRMenu; });

  user.press(vk::kRMenu);
  EXPECT_FALSE(platform.keyboard.is_key_down(vk::kRMenu));
  EXPECT_FALSE(platform.keyboard.is_key_down(vk::kMenu));
  user.press(vk::kLShift);
  EXPECT_TRUE(platform.keyboard.is_key_down(vk::kLShift));
  EXPECT_TRUE(platform.keyboard.is_key_down(vk::kShift));
  ASSERT_EQ(older_saw.size(), 1u);
  EXPECT_EQ(older_saw[0].vk, vk::kLShift);
  EXPECT_TRUE(user.delivered()[0].swallowed);
}

TEST_F(KeyHooks, BlocksOfInputNeverInterleave) {
  std::vector<std::uintptr_t> markers;
  auto hook = platform.keyboard.install_key_hook([&](const KeyEdge& edge) {
    markers.push_back(edge.extra_info);  // hooks are called one edge at a time
    return false;
  });
  constexpr int kBlocks = 50;
  constexpr int kBlockSize = 20;
  auto sender = [&](std::uintptr_t marker) {
    std::vector<KeyInput> block;
    for (int i = 0; i < kBlockSize / 2; ++i) {
      block.push_back(KeyInput::down(vk::kLWin));
      block.push_back(KeyInput::release(vk::kLWin));
    }
    for (int b = 0; b < kBlocks; ++b) platform.keyboard.send_inputs(block, marker);
  };
  std::thread first(sender, 1);
  std::thread second(sender, 2);
  first.join();
  second.join();

  ASSERT_EQ(markers.size(), std::size_t{2 * kBlocks * kBlockSize});
  for (std::size_t start = 0; start < markers.size(); start += kBlockSize) {
    for (std::size_t i = start; i < start + kBlockSize; ++i) ASSERT_EQ(markers[i], markers[start]) << i;
  }
}

TEST_F(KeyHooks, HookCanBeRefused) {
  user.refuse_hooks(true);
  auto hook = platform.keyboard.install_key_hook([](const KeyEdge&) { return false; });
  ASSERT_FALSE(hook);
  EXPECT_EQ(hook.error().code, "hook_refused");
}

TEST_F(KeyHooks, KeysTypedIntoAnElevatedWindowAreNotSeen) {
  auto& windows = desktop.scripted_windows();
  windows.add_process(ScriptedProcess{.id = 7, .image_path = "C:\\Windows\\System32\\mmc.exe",
                                      .integrity = kHighIntegrity});
  windows.activate(windows.add_window(WindowInfo{.title = "Services", .process_id = 7}));
  int seen = 0;
  auto hook = platform.keyboard.install_key_hook([&](const KeyEdge&) {
    ++seen;
    return false;
  });
  user.tap(vk::kSpace);
  EXPECT_EQ(seen, 0);
}

}  // namespace
}  // namespace zuvo::os
