#include "hub/lib/app_context.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/named_thread.h"

namespace zuvo::hub {

context::AppContext build_app_context() {
  std::optional<base::Result<context::AppContext>> built;
  auto thread = base::NamedThread::spawn(
      std::string(context::kContextThreadName),
      [&built] { built = context::generate_app_context(context::EmbeddedAssetStore()); },
      base::ThreadOptions{.stack_size = context::kContextThreadStackSize});
  if (!thread) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::abort();
  }
  if (auto joined = thread->join(); !joined || !built || !*built) {
    std::fprintf(stderr, "the generated application context failed during creation\n");
    std::fflush(stderr);
    std::exit(101);
  }
  return std::move(**built);
}

}  // namespace zuvo::hub
