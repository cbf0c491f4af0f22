#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "os/ipc/ipc_client.h"
#include "os/ipc/ipc_folder.h"
#include "os/ipc/ipc_server.h"
#include "testing/temp_home.h"

extern char** environ;

namespace zuvo::os {
namespace {

using namespace std::chrono_literals;

// Echoes every line upper-cased until the client goes away.
void serve_upper(IpcConnection conn) {
  while (auto line = conn.read_line()) {
    std::string reply = *line;
    for (char& c : reply) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!conn.write_line(reply)) return;
  }
}

class IpcTest : public ::testing::Test {
 protected:
  zuvo::testing::TempHome home_;
};

TEST_F(IpcTest, LinesRoundTripInOrderOnOneConnection) {
  auto server = IpcServer::listen("echo");
  ASSERT_TRUE(server) << server.error().message;
  EXPECT_EQ(server->path(), home_.runtime() / "zuvo" / "echo");
  std::thread worker([&] {
    auto conn = server->accept(10s);
    ASSERT_TRUE(conn) << conn.error().message;
    serve_upper(std::move(*conn));
  });
  auto client = ipc_connect("echo");
  ASSERT_TRUE(client) << client.error().message;
  const std::vector<std::string> lines = {"{\"v\":1}", "", "with cr\r", "ünï"};
  for (const auto& line : lines) ASSERT_TRUE(client->write_line(line));
  for (const auto& line : lines) {
    auto reply = client->read_line(kIpcMaxLine, 10s);
    ASSERT_TRUE(reply) << reply.error().message;
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(*reply, upper);
  }
  client->close();
  worker.join();
}

TEST_F(IpcTest, SecondServerOnTheSameNameIsRefusedWhileTheFirstLives) {
  auto first = IpcServer::listen("single");
  ASSERT_TRUE(first);
  auto second = IpcServer::listen("single");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, "already_running");
  *first = IpcServer();  // the first ends
  EXPECT_TRUE(IpcServer::listen("single"));
}

TEST_F(IpcTest, StaleSocketOfADeadServerIsReplaced) {
  auto folder = ipc_user_folder();
  ASSERT_TRUE(folder);
  const auto path = *folder / "stale";
  {
    // A server that died: its socket file stays, nobody listens on it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);
  }
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ipc_connect("stale").error().code, "not_reachable");

  auto server = IpcServer::listen("stale");
  ASSERT_TRUE(server) << server.error().message;
  auto client = ipc_connect("stale");
  ASSERT_TRUE(client) << client.error().message;
  EXPECT_TRUE(server->accept(10s));
}

TEST_F(IpcTest, ServerRemovesItsSocketWhenItEnds) {
  std::filesystem::path path;
  {
    auto server = IpcServer::listen("gone");
    ASSERT_TRUE(server);
    path = server->path();
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(ipc_connect("gone").error().code, "not_reachable");
}

TEST_F(IpcTest, LineCapAcceptsExactlyTheCapAndRefusesOneByteMore) {
  struct Case {
    std::size_t length;
    bool accepted;
  };
  for (const Case c : {Case{kIpcMaxLine, true}, Case{kIpcMaxLine + 1, false}, Case{16, true},
                       Case{17, false}}) {
    const std::size_t cap = c.length <= 17 ? 16 : kIpcMaxLine;
    SCOPED_TRACE(c.length);
    auto server = IpcServer::listen("cap");
    ASSERT_TRUE(server);
    auto client = ipc_connect("cap");
    ASSERT_TRUE(client);
    auto conn = server->accept(10s);
    ASSERT_TRUE(conn);
    const std::string line(c.length, 'x');
    auto writer = std::async(std::launch::async, [&] { return client->write_line(line, 30s); });
    auto got = conn->read_line(cap, 30s);
    if (c.accepted) {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(got->size(), c.length);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().code, "line_too_long");
    }
    conn->close();  // lets a writer blocked on a full socket end
    writer.get();
  }
}

TEST_F(IpcTest, ReadErrorsAreValues) {
  auto server = IpcServer::listen("errs");
  ASSERT_TRUE(server);
  auto client = ipc_connect("errs");
  ASSERT_TRUE(client);
  auto conn = server->accept(10s);
  ASSERT_TRUE(conn);

  EXPECT_EQ(conn->read_line(kIpcMaxLine, 20ms).error().code, "timeout");
  EXPECT_EQ(client->write_line("two\nlines").error().code, "invalid_line");

  ASSERT_TRUE(client->write_line("whole"));
  EXPECT_EQ(*conn->read_line(), "whole");
  client->close();
  EXPECT_EQ(conn->read_line().error().code, "end_of_input");
}

TEST_F(IpcTest, PartialLineAtEndOfInputIsDropped) {
  auto server = IpcServer::listen("partial");
  ASSERT_TRUE(server);
  // A raw client: IpcConnection always ends what it writes with a line feed.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, server->path().c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const char bytes[] = "done\npart";
  ASSERT_EQ(::send(fd, bytes, sizeof bytes - 1, 0), static_cast<ssize_t>(sizeof bytes - 1));
  ::close(fd);
  auto conn = server->accept(10s);
  ASSERT_TRUE(conn);
  EXPECT_EQ(*conn->read_line(), "done");
  EXPECT_EQ(conn->read_line().error().code, "end_of_input");
}

TEST_F(IpcTest, CloseAndShutdownWakeBlockedCalls) {
  auto server = IpcServer::listen("wake");
  ASSERT_TRUE(server);
  auto accepting = std::async(std::launch::async, [&] { return server->accept(); });
  server->close();
  EXPECT_EQ(accepting.get().error().code, "closed");

  auto other = IpcServer::listen("wake2");
  ASSERT_TRUE(other);
  auto client = ipc_connect("wake2");
  ASSERT_TRUE(client);
  auto reading = std::async(std::launch::async, [&] { return client->read_line(); });
  client->shutdown();
  EXPECT_EQ(reading.get().error().code, "end_of_input");
}

TEST_F(IpcTest, ConnectErrors) {
  EXPECT_EQ(ipc_connect("nobody").error().code, "not_reachable");
  EXPECT_EQ(ipc_connect("../escape").error().code, "invalid_name");
  EXPECT_EQ(ipc_connect(std::string(300, 'a')).error().code, "invalid_name");
}

// ---- peers of another user -------------------------------------------------

constexpr const char* kPeerUser = "zuvo-ipc-peer";

std::optional<std::pair<uid_t, gid_t>> peer_user() {
  if (passwd* pw = ::getpwnam(kPeerUser)) return std::pair{pw->pw_uid, pw->pw_gid};
  return std::nullopt;
}

struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
};

Child spawn(const std::vector<std::string>& args) {
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return {};
  }
  return {pid, in[1], out[0]};
}

int wait_exit(Child& child) {
  if (child.in >= 0) ::close(child.in);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  if (child.out >= 0) ::close(child.out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_stdout_line(const Child& child) {
  std::string line;
  char c;
  while (::read(child.out, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

class CrossUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      if (!peer_user()) GTEST_SKIP() << "needs root or the user " << kPeerUser << " to test a peer of another user";
      GTEST_SKIP() << "needs root to run a process as " << kPeerUser;
    }
    if (!peer_user()) {
      // Tests run in parallel: a failed useradd may mean another test made the user.
      std::system("useradd --system --no-create-home --shell /usr/sbin/nologin zuvo-ipc-peer >/dev/null 2>&1");
    }
    auto user = peer_user();
    if (!user) GTEST_SKIP() << "could not create the user " << kPeerUser;
    peer_ = *user;
    // Test-only: the folder is opened up so that the second user can reach the socket.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
    peer_exe_ = dir_.path() / "ipc_peer";
    std::filesystem::copy_file(ZUVO_IPC_PEER, peer_exe_);
    ::chmod(peer_exe_.c_str(), 0755);
  }

  std::vector<std::string> as_peer(std::vector<std::string> args) const {
    std::vector<std::string> cmd = {"/usr/bin/setpriv", "--reuid=" + std::to_string(peer_.first),
                                    "--regid=" + std::to_string(peer_.second), "--clear-groups",
                                    peer_exe_.string()};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return cmd;
  }

  zuvo::testing::TempDir dir_;
  std::pair<uid_t, gid_t> peer_{};
  std::filesystem::path peer_exe_;
};

TEST_F(CrossUserTest, ServerRefusesAClientOfAnotherUser) {
  auto server = IpcServer::listen("guarded", {.folder = dir_.path()});
  ASSERT_TRUE(server) << server.error().message;
  ASSERT_EQ(::chmod(server->path().c_str(), 0777), 0);

  Child peer = spawn(as_peer({"connect-raw", server->path().string()}));
  ASSERT_GT(peer.pid, 0);
  // The refused connection never comes out of accept(); wait until it was counted.
  for (int i = 0; i < 200 && server->refused_peers() == 0; ++i) {
    auto conn = server->accept(100ms);
    ASSERT_FALSE(conn) << "a client of another user was accepted";
    ASSERT_EQ(conn.error().code, "timeout");
  }
  EXPECT_EQ(server->refused_peers(), 1u);
  EXPECT_EQ(wait_exit(peer), 10) << "the peer should see the connection closed without an answer";

  // A client of our own user is still served.
  auto ours = ipc_connect_path(server->path(), 2s);
  ASSERT_TRUE(ours);
  EXPECT_TRUE(server->accept(10s));
}

TEST_F(CrossUserTest, ClientRefusesAServerOfAnotherUser) {
  Child peer = spawn(as_peer({"serve", dir_.path().string(), "foreign"}));
  ASSERT_GT(peer.pid, 0);
  ASSERT_EQ(read_stdout_line(peer), "ready");

  auto conn = ipc_connect("foreign", {.folder = dir_.path()});
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().code, "socket_owned_by_another_user");
  EXPECT_EQ(wait_exit(peer), 0);
}

}  // namespace
}  // namespace zuvo::os
