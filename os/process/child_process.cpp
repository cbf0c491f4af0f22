#include "os/process/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zuvo::os {
namespace {

ChildExit exit_of(int status) {
  ChildExit out;
  if (WIFEXITED(status)) out.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
  return out;
}

bool is_executable_file(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Our environment with `extra` laid over it, as "NAME=value" strings.
std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::map<std::string, std::string> entries;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    entries.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  for (const auto& [name, value] : extra) entries[name] = value;
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const auto& [name, value] : entries) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

std::string ChildExit::describe() const {
  if (code) return "exit code " + std::to_string(*code);
  if (signal) return "signal " + std::to_string(*signal);
  return "unknown exit";
}

base::Result<std::unique_ptr<ChildProcess>> ChildProcess::start(const std::filesystem::path& program,
                                                                const std::vector<std::string>& args,
                                                                const ChildOptions& options) {
  if (!is_executable_file(program)) return base::fail("not_found", "no program " + program.string());
  std::vector<std::string> arg_storage;
  arg_storage.push_back(program.string());
  arg_storage.insert(arg_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : arg_storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_storage = merged_environment(options.environment);
  std::vector<char*> envp;
  for (auto& e : env_storage) envp.push_back(e.data());
  envp.push_back(nullptr);

  // With pipes: {child's end, our end} per standard stream; all closed on exec, and the dup2 onto
  // 0, 1 and 2 is what the child keeps.
  std::pair<int, int> streams[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
  const auto close_streams = [&](bool ours_too) {
    for (auto& [theirs, ours] : streams) {
      if (theirs >= 0) ::close(theirs);
      if (ours_too && ours >= 0) ::close(ours);
    }
  };
  if (options.pipe_standard_streams) {
    for (int i = 0; i < 3; ++i) {
      auto made = detail::stream_descriptors();
      if (!made) {
        close_streams(true);
        return std::unexpected(made.error());
      }
      streams[i] = i == 0 ? std::pair{made->first, made->second} : std::pair{made->second, made->first};
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  if (options.pipe_standard_streams) {
    for (int i = 0; i < 3; ++i) ::posix_spawn_file_actions_adddup2(&actions, streams[i].first, i);
  } else {
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!options.working_folder.empty()) {
    ::posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
  }
  ::posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &all);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  close_streams(spawned != 0);
  if (spawned != 0) {
    return base::fail("spawn_failed", "could not start " + program.string() + ": " + std::strerror(spawned));
  }
  // Below normal, as the Windows priority class: a few steps of niceness. Best effort.
  if (options.below_normal_priority) ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), 10);
  std::unique_ptr<ChildProcess> child(new ChildProcess(pid));
  if (options.pipe_standard_streams) {
    child->input_ = std::make_unique<PipeWriter>(streams[0].second);
    child->output_ = std::make_unique<PipeReader>(streams[1].second);
    child->error_ = std::make_unique<PipeReader>(streams[2].second);
  }
  return child;
}

std::unique_ptr<PipeWriter> ChildProcess::take_standard_input() {
  std::lock_guard lock(mu_);
  return std::move(input_);
}

std::unique_ptr<PipeReader> ChildProcess::take_standard_output() {
  std::lock_guard lock(mu_);
  return std::move(output_);
}

std::unique_ptr<PipeReader> ChildProcess::take_standard_error() {
  std::lock_guard lock(mu_);
  return std::move(error_);
}

ChildProcess::~ChildProcess() { terminate(); }

std::optional<ChildExit> ChildProcess::exit_status() {
  std::lock_guard lock(mu_);
  if (ended_) return ended_;
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got == pid_) ended_ = exit_of(status);
  return ended_;
}

void ChildProcess::terminate() {
  std::lock_guard lock(mu_);
  if (ended_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  ended_ = got == pid_ ? exit_of(status) : ChildExit{};
}

}  // namespace zuvo::os
