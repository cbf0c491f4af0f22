#pragma once
// Reading the speech worker's standard output in the hub: the reply lines are picked out by the
// marker "@@zuvo-stt@@" from whatever else the library prints there.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/dictation/local_speech/reply_channel.h"
#include "os/process/pipe.h"

namespace zuvo::hub::dictation::local_speech {

// Splits the stream into lines and answers the reply of each line that holds the marker: the
// text after its first marker, invalid UTF-8 replaced by U+FFFD and carriage returns at the end
// removed. Lines without the marker are dropped, whatever their length, in bounded memory.
// One instance per stream, one thread.
class ReplyLineSplitter {
 public:
  // Feeds the next bytes; appends the replies of the lines they complete to `replies`.
  void feed(std::string_view bytes, std::vector<std::string>& replies);
  // The end of the stream: the reply of a last line without a line feed, if it has the marker.
  std::optional<std::string> finish();

 private:
  std::optional<std::string> take_line();
  std::string line_;
  bool marked_ = false;  // line_ holds the marker
};

// Body of the thread "zuvo-stt-worker-out": reads `pipe` in 8192-byte steps and sends each reply
// on `replies` until the stream ends, a read fails or nobody receives any more; then closes the
// pipe and drops the sender, which closes the channel for the waiting caller.
void stt_worker_stdout_reader(std::unique_ptr<os::PipeReader> pipe, ReplySender replies);

}  // namespace zuvo::hub::dictation::local_speech
