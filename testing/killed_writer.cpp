#include "testing/killed_writer.h"

#include <csignal>
#include <random>
#include <thread>

namespace zuvo::testing {

std::string file_version(int n, std::size_t size) {
  std::string s = "v" + std::to_string(n) + "\n";
  s.resize(size, static_cast<char>('a' + n % 26));
  return s + "end" + std::to_string(n);
}

bool is_whole_version(const std::string& bytes, std::size_t size) {
  if (bytes.size() < 2 || bytes[0] != 'v') return false;
  return bytes == file_version(std::stoi(bytes.substr(1)), size);
}

void kill_self_within(std::chrono::microseconds at_most) {
  std::random_device rd;
  const auto delay = std::chrono::microseconds(
      std::uniform_int_distribution<std::chrono::microseconds::rep>(0, at_most.count())(rd));
  std::thread([delay] {
    std::this_thread::sleep_for(delay);
    std::raise(SIGKILL);
  }).detach();
}

}  // namespace zuvo::testing
