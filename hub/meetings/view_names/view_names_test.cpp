#include "hub/meetings/view_names/view_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zuvo::hub::meetings {
namespace {

template <class E>
std::vector<std::string> written(std::initializer_list<E> values) {
  std::vector<std::string> out;
  for (E v : values) out.push_back(base::codec::write_json(v));
  return out;
}

using Names = std::vector<std::string>;

TEST(MeetingViewNames, WrittenExactlyInDeclarationOrder) {
  EXPECT_EQ(written({TranscriptFlow::live, TranscriptFlow::after_call}), (Names{R"("live")", R"("afterCall")"}));
  EXPECT_EQ(written({NoticeKind::quiet, NoticeKind::busy, NoticeKind::warn}),
            (Names{R"("quiet")", R"("busy")", R"("warn")"}));
  EXPECT_EQ(written({NoticeIcon::speech, NoticeIcon::sparkles}), (Names{R"("speech")", R"("sparkles")"}));
  EXPECT_EQ(written({NotesSaveState::saving, NotesSaveState::saved, NotesSaveState::failed}),
            (Names{R"("saving")", R"("saved")", R"("failed")"}));
  EXPECT_EQ(written({NoticeActionKind::write, NoticeActionKind::update}), (Names{R"("write")", R"("update")"}));
  EXPECT_EQ(written({MeetingTabName::summary, MeetingTabName::transcript, MeetingTabName::mine}),
            (Names{R"("summary")", R"("transcript")", R"("mine")"}));
  EXPECT_EQ(written({ProcessingKind::recording, ProcessingKind::working, ProcessingKind::waiting,
                     ProcessingKind::failed}),
            (Names{R"("recording")", R"("working")", R"("waiting")", R"("failed")"}));
  EXPECT_EQ(written({ExportKind::notes_markdown, ExportKind::notes_text, ExportKind::markdown, ExportKind::text}),
            (Names{R"("notesMarkdown")", R"("notesText")", R"("markdown")", R"("text")"}));
  EXPECT_EQ(written({StatusIcon::speech, StatusIcon::waveform, StatusIcon::warning, StatusIcon::recording}),
            (Names{R"("speech")", R"("waveform")", R"("warning")", R"("recording")"}));
  EXPECT_EQ(written({StepsKind::working, StepsKind::waiting, StepsKind::failed}),
            (Names{R"("working")", R"("waiting")", R"("failed")"}));
  EXPECT_EQ(written({SpeakerSource::you, SpeakerSource::call_app, SpeakerSource::matcher, SpeakerSource::unknown}),
            (Names{R"("you")", R"("call_app")", R"("matcher")", R"("unknown")"}));
}

// The flow view's leading members: `kept` is the one optional flow.
struct FlowHead {
  TranscriptFlow flow = TranscriptFlow::live;
  TranscriptFlow next_launch = TranscriptFlow::live;
  std::optional<TranscriptFlow> kept;
  static constexpr std::string_view record_name = "FlowHead";
  static constexpr auto fields = std::tuple{base::codec::field<&FlowHead::flow>("flow"),
                                            base::codec::field<&FlowHead::next_launch>("nextLaunch"),
                                            base::codec::field<&FlowHead::kept>("kept", base::codec::nullable)};
};

struct NoticeHead {
  NoticeKind kind = NoticeKind::quiet;
  std::optional<NoticeIcon> icon;
  static constexpr std::string_view record_name = "NoticeHead";
  static constexpr auto fields = std::tuple{base::codec::field<&NoticeHead::kind>("kind"),
                                            base::codec::field<&NoticeHead::icon>("icon", base::codec::nullable)};
};

TEST(MeetingViewNames, OptionalNamesAreNullWhenAbsent) {
  EXPECT_EQ(base::codec::write_json(FlowHead{TranscriptFlow::after_call, TranscriptFlow::live, std::nullopt}),
            R"({"flow":"afterCall","nextLaunch":"live","kept":null})");
  EXPECT_EQ(base::codec::write_json(FlowHead{TranscriptFlow::live, TranscriptFlow::live, TranscriptFlow::after_call}),
            R"({"flow":"live","nextLaunch":"live","kept":"afterCall"})");
  EXPECT_EQ(base::codec::write_json(NoticeHead{NoticeKind::warn, std::nullopt}), R"({"kind":"warn","icon":null})");
  EXPECT_EQ(base::codec::write_json(NoticeHead{NoticeKind::busy, NoticeIcon::sparkles}),
            R"({"kind":"busy","icon":"sparkles"})");
}

TEST(MeetingViewNames, ExportKindIsReadBackByExactName) {
  EXPECT_EQ(base::codec::read_json_text<ExportKind>(R"("notesText")").value(), ExportKind::notes_text);
  auto wrong = base::codec::read_json_text<ExportKind>(R"("NotesText")");
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().message,
            "unknown variant `NotesText`, expected one of `notesMarkdown`, `notesText`, `markdown`, `text`");
}

}  // namespace
}  // namespace zuvo::hub::meetings
