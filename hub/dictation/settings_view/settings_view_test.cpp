#include "hub/dictation/settings_view/settings_view.h"

#include <gtest/gtest.h>

namespace zuvo::hub::dictation {
namespace {

const std::string kShortcut =
    R"({"recording":null,"instructions":null,"hint":null,"shortcuts":[],"labels":[],"isDefault":false,)"
    R"("copyFromHistory":[],"copyFromHistoryIsDefault":false,"clearDictation":[],"canRecord":false})";

DictationSettingsView sample() {
  DictationSettingsView v;
  v.editable = true;
  v.mode = "push";
  v.modes = {{"push", "Hold to talk", "Hold the keys while you talk"}, {"toggle", "Press to start", std::nullopt}};
  v.microphones = {"auto", std::nullopt, "Built-in",
                   {{"m1", "USB Mic", true, true, std::nullopt, 2, "warm"}},
                   {{"m1", "USB Mic", true, true, 65535, 0, "cold"}},
                   true};
  v.runs_on = "cloud";
  v.languages = {true, {{"en", "English", std::nullopt}}, {}, std::nullopt};
  v.keep = "forever";
  v.keep_choices = {{"forever", "Forever", std::nullopt}};
  v.pet_size = "small";
  v.pet_placement = "corner";
  v.show_pet = true;
  return v;
}

std::string expected(std::string_view keep_confirm) {
  return std::string(R"({"editable":true,"shortcut":)") + kShortcut +
         R"(,"mode":"push","modes":[{"value":"push","label":"Hold to talk","detail":"Hold the keys while you talk"},)"
         R"({"value":"toggle","label":"Press to start"}],)"
         R"("microphones":{"choice":"auto","chosen":null,"inUse":"Built-in",)"
         R"("connected":[{"id":"m1","name":"USB Mic","connected":true,"saved":true,"channel":null,"knownChannels":2,"warmth":"warm"}],)"
         R"("order":[{"id":"m1","name":"USB Mic","connected":true,"saved":true,"channel":65535,"knownChannels":0,"warmth":"cold"}],)"
         R"("listed":true},"runsOn":"cloud","microphoneOff":false,"sounds":false,)"
         R"("languages":{"auto":true,"chosen":[{"value":"en","label":"English"}],"more":[],"note":null},)"
         R"("pressReturn":false,"capitalise":false,"tailTrim":false,"translate":"","translateLabel":"",)"
         R"("translateTargets":[],"screenContext":false,"codingApps":false,"learnFromFixes":false,)"
         R"("cleanupLevel":"","tone":"","styleInstructions":"","place":"","liveWords":"",)"
         R"("hideWhileTalking":false,"media":"","keep":"forever",)"
         R"("keepChoices":[{"value":"forever","label":"Forever"}],"keepLimited":false,)" +
         std::string(keep_confirm) +
         R"("petSize":"small","petSizes":[],"petPlacement":"corner","petPlacements":[],)"
         R"("keepPet":false,"petOffered":false,"showPet":true})";
}

TEST(DictationSettingsView, WithoutKeepConfirmTheKeyIsLeftOut) {
  EXPECT_EQ(settings_view_json(sample()), expected(""));
}

TEST(DictationSettingsView, KeepConfirmStandsBetweenKeepLimitedAndPetSize) {
  auto v = sample();
  v.keep_confirm = KeepConfirm{"week", "Keep one week?", "Older \"dictations\" are deleted."};
  EXPECT_EQ(settings_view_json(std::move(v)),
            expected(R"("keepConfirm":{"value":"week","title":"Keep one week?",)"
                     R"("message":"Older \"dictations\" are deleted."},)"));
}

}  // namespace
}  // namespace zuvo::hub::dictation
