// The logger's recent lines, for tests that check what a call logged.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "logger/logger.hpp"

namespace ostrel::test {

// Texts of the lines of one level logged since `since`, oldest first.
inline std::vector<std::string> LogLinesSince(std::chrono::system_clock::time_point since,
                                              middleware2::LogLevel level) {
  const auto from =
      std::chrono::duration_cast<std::chrono::nanoseconds>(since.time_since_epoch()).count();
  std::vector<std::string> lines;
  for (const auto& record : middleware2::Logger::Instance().History()) {
    if (record.time >= from && record.level == level) lines.push_back(record.text);
  }
  return lines;
}

}  // namespace ostrel::test
