#include "os/process/launch.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/files/file.h"
#include "os/files/os_error.h"
#include "os/process/process_facts.h"

extern char** environ;

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool is_executable_file(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// argv for exec: the program as given, then the arguments. The strings stay owned by `storage`.
std::vector<char*> make_argv(const std::string& program, const std::vector<std::string>& args,
                             std::vector<std::string>& storage) {
  storage.clear();
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return argv;
}

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Only async-signal-safe calls from here on: the caller is a fork of a possibly threaded process.
[[noreturn]] void report_and_exit(int report_fd, int err) {
  [[maybe_unused]] ssize_t n = ::write(report_fd, &err, sizeof err);
  ::_exit(127);
}

[[noreturn]] void become_detached_program(const char* path, char* const argv[], int report_fd) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &default_action, nullptr);
  }
  const int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd < 0) report_and_exit(report_fd, errno);
  for (int fd = 0; fd < 3; ++fd) {
    if (::dup2(null_fd, fd) < 0) report_and_exit(report_fd, errno);
  }
  if (null_fd > 2) ::close(null_fd);
  // Descriptors of ours must not live on in the program; the report pipe closes on exec too.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execve(path, argv, environ);
  report_and_exit(report_fd, errno);
}

void read_available(int fd, std::string& into, std::size_t max_output, bool& open) {
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      const std::size_t room = into.size() < max_output ? max_output - into.size() : 0;
      into.append(buffer, std::min(room, static_cast<std::size_t>(n)));
      continue;
    }
    if (n == 0) open = false;
    if (n < 0 && errno == EINTR) continue;
    return;  // EAGAIN: drained for now
  }
}

}  // namespace

std::optional<fs::path> find_program(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (is_executable_file(name)) return fs::path(name);
    return std::nullopt;
  }
  const char* path_env = std::getenv("PATH");
  std::string_view rest = path_env != nullptr ? path_env : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty() || folder.front() != '/') continue;  // never the current folder
    fs::path candidate = fs::path(folder) / name;
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

base::Status spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  const auto path = find_program(program);
  if (!path) return base::fail("not_found", "no program " + program);
  std::vector<std::string> storage;
  std::vector<char*> argv = make_argv(program, args, storage);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(errno_error(errno, "pipe"));
  File report_read(report[0]);
  File report_write(report[1]);

  // Two forks: the middle process ends at once and is reaped here, so the program is adopted by
  // init (or the nearest subreaper) and never stays a zombie of ours.
  const pid_t middle = ::fork();
  if (middle < 0) return std::unexpected(errno_error(errno, "fork"));
  if (middle == 0) {
    if (::setsid() < 0) report_and_exit(report[1], errno);
    const pid_t program_pid = ::fork();
    if (program_pid < 0) report_and_exit(report[1], errno);
    if (program_pid > 0) ::_exit(0);
    become_detached_program(path->c_str(), argv.data(), report[1]);
  }
  report_write = File();
  const int status = wait_for(middle);

  int err = 0;
  ssize_t got;
  while ((got = ::read(report_read.native(), &err, sizeof err)) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof err)) {
    return base::fail("spawn_failed", "could not start " + program + ": " + std::strerror(err));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return base::fail("spawn_failed", "could not start " + program);
  return base::ok();
}

base::Status relaunch(const std::vector<std::string>& args) {
  auto self = own_executable_path();
  if (!self) return std::unexpected(self.error());
  return spawn_detached(self->string(), args);
}

base::Result<RunOutput> run_hidden(const std::string& program, const std::vector<std::string>& args,
                                   std::chrono::milliseconds timeout, std::size_t max_output) {
  const auto path = find_program(program);
  if (!path) return base::fail("not_found", "no program " + program);
  std::vector<std::string> storage;
  std::vector<char*> argv = make_argv(program, args, storage);

  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(errno_error(errno, "pipe"));
  File out_read(out_pipe[0]);
  File out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return std::unexpected(errno_error(errno, "pipe"));
  File err_read(err_pipe[0]);
  File err_write(err_pipe[1]);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, out_write.native(), 1);
  ::posix_spawn_file_actions_adddup2(&actions, err_write.native(), 2);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  ::posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &all);
  ::posix_spawnattr_setpgroup(&attr, 0);  // its own group, so a time-out can end its children too
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path->c_str(), &actions, &attr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  if (spawned != 0) return base::fail("spawn_failed", "could not start " + program + ": " + std::strerror(spawned));
  out_write = File();
  err_write = File();

  // Readable once the program has ended, so one poll waits for output and exit together.
  File exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!exited.is_open()) {
    const int err = errno;
    ::kill(-pid, SIGKILL);
    wait_for(pid);
    return std::unexpected(errno_error(err, "pidfd_open"));
  }
  for (const File* f : {&out_read, &err_read}) ::fcntl(f->native(), F_SETFL, O_NONBLOCK);

  RunOutput output;
  bool out_open = true;
  bool err_open = true;
  bool running = true;
  const auto deadline = Clock::now() + timeout;
  while (out_open || err_open || running) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      ::kill(-pid, SIGKILL);
      wait_for(pid);
      return base::fail("timeout", program + " did not finish in time");
    }
    pollfd fds[3] = {{out_open ? out_read.native() : -1, POLLIN, 0},
                     {err_open ? err_read.native() : -1, POLLIN, 0},
                     {running ? exited.native() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 3, static_cast<int>(std::min<long long>(left.count() + 1, 60'000)));
    if (ready < 0 && errno != EINTR) {
      const int err = errno;
      ::kill(-pid, SIGKILL);
      wait_for(pid);
      return std::unexpected(errno_error(err, "poll"));
    }
    if (fds[0].revents != 0) read_available(out_read.native(), output.out, max_output, out_open);
    if (fds[1].revents != 0) read_available(err_read.native(), output.err, max_output, err_open);
    if (fds[2].revents != 0) running = false;
  }
  output.exit_code = exit_code_of(wait_for(pid));
  return output;
}

}  // namespace zuvo::os
