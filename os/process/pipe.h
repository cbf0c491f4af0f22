#pragma once
// The two ends of a one-way byte stream between processes (an anonymous pipe on Windows), as
// a child's piped standard streams are handed out. Each end is used by one thread at a time;
// closing an end, or dropping it, ends the stream for the other side. A write to a stream whose
// reader is gone is an error value, never a signal.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace zuvo::os {

class PipeReader {
 public:
  explicit PipeReader(int descriptor) : fd_(descriptor) {}  // takes ownership
  ~PipeReader();
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  // Waits for bytes and reads at most out.size() of them: the count, 0 at the end of the stream;
  // "io_error" when the read fails.
  base::Result<std::size_t> read(std::span<char> out);
  void close();

 private:
  int fd_;
};

class PipeWriter {
 public:
  explicit PipeWriter(int descriptor) : fd_(descriptor) {}  // takes ownership
  ~PipeWriter();
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  // Writes all of `bytes`, waiting while the stream is full: "closed" when the reading side is
  // gone (or this end was closed), "io_error" on another failure.
  base::Status write_all(std::string_view bytes);
  void close();

 private:
  int fd_;
};

struct Pipe {
  std::unique_ptr<PipeReader> reader;
  std::unique_ptr<PipeWriter> writer;
};

// A fresh stream within this process (both ends ours, inherited by no child); "io_error" when
// the system has no descriptors left.
base::Result<Pipe> make_pipe();

namespace detail {
// The raw stream under make_pipe and the child's standard streams: {read end, write end}, both
// closed on exec.
base::Result<std::pair<int, int>> stream_descriptors();
}  // namespace detail

}  // namespace zuvo::os
