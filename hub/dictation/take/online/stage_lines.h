#pragma once
// Test helper: the stage log opened in a fresh folder, read back line by line.

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/platform/stage_log/stage_log.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::take::online {

class StageLines {
 public:
  StageLines() { EXPECT_TRUE(platform::stage_log_open(dir_.path())); }
  // The details of the "online take" lines written so far, in order.
  std::vector<std::string> details() {
    platform::stage_log_flush(std::chrono::seconds(5));
    std::ifstream in(dir_.path() / std::string(platform::kStageLogFileName));
    std::vector<std::string> out;
    const std::string marker = " online take  ";
    for (std::string line; std::getline(in, line);) {
      if (auto at = line.find(marker); at != std::string::npos) out.push_back(line.substr(at + marker.size()));
    }
    return out;
  }

 private:
  testing::TempDir dir_;
};

}  // namespace zuvo::hub::dictation::take::online
