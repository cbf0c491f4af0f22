#include "hub/dictation/input_threads/paste_thread.h"

namespace zuvo::hub::dictation::input_threads {

base::Result<base::NamedThread> start_named_thread(std::string name, std::function<void()> body) {
  return base::NamedThread::spawn(std::move(name), std::move(body));
}

}  // namespace zuvo::hub::dictation::input_threads
