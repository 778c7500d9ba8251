// The simulated controller's log of received motion commands, which `ostrel-sim-robot
// --motion-log FILE` writes when it stops: one "seq_num mode received_ns" line per command, the
// reception time on the steady clock that every process of this machine shares.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ostrel::sim {

struct ReceivedCommand {
  std::uint64_t seq_num = 0;
  std::uint32_t mode = 0;
  std::int64_t received_ns = 0;
};

inline std::int64_t SteadyNs(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

inline bool WriteMotionLog(const std::string& path, const std::vector<ReceivedCommand>& commands) {
  std::ofstream out(path);
  for (const ReceivedCommand& c : commands) {
    out << c.seq_num << ' ' << c.mode << ' ' << c.received_ns << '\n';
  }
  return static_cast<bool>(out);
}

inline std::vector<ReceivedCommand> ReadMotionLog(const std::string& path) {
  std::vector<ReceivedCommand> commands;
  std::ifstream in(path);
  ReceivedCommand c;
  while (in >> c.seq_num >> c.mode >> c.received_ns) commands.push_back(c);
  return commands;
}

}  // namespace ostrel::sim
