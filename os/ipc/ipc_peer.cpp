// The far end of the cross-user IPC tests, run as another user.
//   ipc_peer connect-raw <socket>   connect without checking the server, send a line;
//                                   exit 10 when the server closed without answering,
//                                   11 when it answered, 12 when connect failed, 13 on time-out
//   ipc_peer serve <folder> <name>  listen, print "ready", serve until standard input ends

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "os/ipc/ipc_server.h"

namespace {

int connect_raw(const char* path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 12;
  const char line[] = "hello\n";
  [[maybe_unused]] ssize_t sent = ::send(fd, line, sizeof line - 1, MSG_NOSIGNAL);
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 20000) <= 0) return 13;
  char buf[64];
  const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
  return got > 0 ? 11 : 10;
}

int serve(const char* folder, const char* name) {
  auto server = zuvo::os::IpcServer::listen(name, {.folder = folder});
  if (!server) {
    std::printf("error %s\n", server.error().code.c_str());
    return 1;
  }
  ::chmod(server->path().c_str(), 0777);
  std::thread acceptor([&] {
    for (;;) {
      auto conn = server->accept();
      if (!conn) return;
      while (auto line = conn->read_line()) {
        if (!conn->write_line(*line)) break;
      }
    }
  });
  std::printf("ready\n");
  std::fflush(stdout);
  char buf[64];
  while (::read(0, buf, sizeof buf) > 0) {
  }
  server->close();
  acceptor.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "connect-raw" && argc == 3) return connect_raw(argv[2]);
  if (mode == "serve" && argc == 4) return serve(argv[2], argv[3]);
  std::fprintf(stderr, "usage: ipc_peer connect-raw <socket> | serve <folder> <name>\n");
  return 2;
}
