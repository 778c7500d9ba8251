// Soak run of the robot client against the simulated controller in a second process: 1 kHz
// joint-position streaming, state reads and requests, side by side, for ten minutes by
// default. Samples the process's resident memory and reports whether it stays flat once the
// warm-up is over. A program, not a test:
//   scripts/netns-run build/bench/soak/soak_robot [--seconds 600] [--warmup 120] [--interval 10]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_process.hpp>

#include "api/robot_access.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using ostrel::orva::Mode;
using ostrel::orva::Robot;
using ostrel::orva::RobotAccess;

// Passed both to the simulated controller as --serial and to the Robot, so that the client finds
// that controller; the address list keeps the Robot's DDS traffic on the loopback interface.
const char* const kSerial = "Talvo4s-SOAK01";
const std::vector<std::string> kLoopback{"127.0.0.1"};

struct Options {
  int seconds = 600;
  int warmup = 120;
  int interval = 10;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  // Reads arguments as flag and value pairs. An unknown flag is skipped together with its value, a
  // lone trailing argument is ignored, and a value that is not a number reads as 0.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--seconds") options.seconds = value;
    if (flag == "--warmup") options.warmup = value;
    if (flag == "--interval") options.interval = value;
  }
  // A positive interval keeps the sampling loop advancing. The clamp keeps the warm-up within the
  // run: --seconds 60 --warmup 120 gives a warm-up of 60 s.
  options.interval = std::max(1, options.interval);
  options.warmup = std::clamp(options.warmup, 0, options.seconds);
  return options;
}

// Resident set size of this process in KiB, from /proc/self/status.
long ResidentKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The prefix test matches only the VmRSS line. atol skips the blanks after the six-character
    // tag and stops at the unit, so "VmRSS:   5120 kB" gives 5120.
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Shared by the three worker threads and the main loop. They are atomic because the main loop
// prints them while the workers still increment them.
struct Counters {
  std::atomic<long> streamed{0};
  std::atomic<long> stream_errors{0};
  std::atomic<long> reads{0};
  std::atomic<long> requests{0};
  std::atomic<long> request_failures{0};
};

// Least-squares slope of (seconds, KiB), in KiB per minute.
double SlopeKibPerMinute(const std::vector<std::pair<double, long>>& samples) {
  // With fewer than two samples, or all at one time, the slope is 0. For (120 s, 1000) and (180 s,
  // 1060) the means are 150 and 1030, num and den are both 1800, so the slope is 1 KiB/s, or 60
  // KiB per minute.
  if (samples.size() < 2) return 0.0;
  double mt = 0;
  double mr = 0;
  for (const auto& [t, r] : samples) {
    mt += t;
    mr += static_cast<double>(r);
  }
  mt /= static_cast<double>(samples.size());
  mr /= static_cast<double>(samples.size());
  double num = 0;
  double den = 0;
  for (const auto& [t, r] : samples) {
    num += (t - mt) * (static_cast<double>(r) - mr);
    den += (t - mt) * (t - mt);
  }
  return den > 0 ? num / den * 60.0 : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  ostrel::sim::SimProcess sim(OSTREL_SIM_ROBOT_EXE, {"--serial", kSerial, "--dof", "7"});
  // Gives the controller process time to start before the Robot connects.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Robot robot(kSerial, kLoopback, false, false);
  auto client = RobotAccess::Client(robot);
  robot.SwitchMode(Mode::RT_JOINT_POSITION);
  // Waits with no time limit until the robot reports the streaming mode.
  while (robot.mode() != Mode::RT_JOINT_POSITION) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::vector<double> home = robot.states().q;

  Counters counters;
  std::atomic<bool> stop{false};
  const auto start = Clock::now();

  // next moves ahead by exactly 1 ms each pass, so the average rate stays at 1 kHz. After an
  // overrun, next lies in the past and the following passes run at once to catch up. Only joint 0
  // moves, swinging 0.05 rad around home. A refused command is counted and the loop goes on.
  std::thread streamer([&] {
    const std::vector<double> zeros(home.size(), 0.0);
    std::vector<double> target = home;
    auto next = Clock::now();
    while (!stop) {
      next += std::chrono::milliseconds(1);
      const double t = std::chrono::duration<double>(Clock::now() - start).count();
      target[0] = home[0] + 0.05 * std::sin(t);
      try {
        robot.StreamJointPosition(target, zeros, zeros);
        ++counters.streamed;
      } catch (const std::exception&) {
        ++counters.stream_errors;
      }
      std::this_thread::sleep_until(next);
    }
  });
  std::thread reader([&] {
    long n = 0;
    while (!stop) {
      // The results are thrown away; only the calls matter. The event log is read on every 100th
      // pass.
      const auto states = robot.states();
      const auto actions = robot.actions();
      const bool live = robot.connected() && robot.operational() && !robot.fault();
      static_cast<void>(states);
      static_cast<void>(actions);
      static_cast<void>(live);
      static_cast<void>(robot.mode());
      static_cast<void>(robot.digital_inputs());
      if (++n % 100 == 0) static_cast<void>(robot.event_log());
      ++counters.reads;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread requester([&] {
    long n = 0;
    while (!stop) {
      std::string version;
      ostrel::orva::RobotInfo info;
      // Cycles through three requests by n % 3, one about every 20 ms.
      const bool ok = (n % 3 == 0)   ? client->operations_rpc.GetServerVersion(version).ok
                      : (n % 3 == 1) ? client->bexa_data_rpc.GetServerVersion(version).ok
                                     : client->operations_rpc.GetRobotInfo(info).ok;
      ++n;
      ++counters.requests;
      if (!ok) ++counters.request_failures;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  std::printf("# soak: %d s, warm-up %d s, resident memory every %d s\n", options.seconds,
              options.warmup, options.interval);
  std::printf("# %8s %10s %10s %10s %10s\n", "t_s", "rss_kib", "streamed", "reads", "requests");
  std::vector<std::pair<double, long>> after_warmup;
  long peak = 0;
  // Each sample sleeps until a fixed offset from start, so sampling does not drift. With the
  // defaults this takes 61 samples, 49 of them from 120 s on. The peak also covers the warm-up.
  for (int t = 0; t <= options.seconds; t += options.interval) {
    std::this_thread::sleep_until(start + std::chrono::seconds(t));
    const long rss = ResidentKib();
    peak = std::max(peak, rss);
    if (t >= options.warmup) after_warmup.emplace_back(t, rss);
    std::printf("  %8d %10ld %10ld %10ld %10ld\n", t, rss, counters.streamed.load(),
                counters.reads.load(), counters.requests.load());
    std::fflush(stdout);
  }
  // Set only after the last sample. The workers see it on their next pass, and joining them makes
  // the final counts stable.
  stop = true;
  streamer.join();
  reader.join();
  requester.join();

  // Includes the time spent joining, so the rate per second is slightly low.
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("\nstreamed commands   %ld (%.0f per s), refused %ld\n", counters.streamed.load(),
              static_cast<double>(counters.streamed.load()) / elapsed,
              counters.stream_errors.load());
  std::printf("state reads         %ld\n", counters.reads.load());
  std::printf("requests            %ld, failed %ld\n", counters.requests.load(),
              counters.request_failures.load());
  std::printf("connected at end    %s\n", robot.connected() ? "yes" : "no");
  // This can be empty when no sample time reaches the warm-up. For example, 25 s with a 10 s
  // interval samples only at 0, 10 and 20.
  if (!after_warmup.empty()) {
    long low = after_warmup.front().second;
    long high = low;
    for (const auto& sample : after_warmup) {
      low = std::min(low, sample.second);
      high = std::max(high, sample.second);
    }
    std::printf(
        "resident after warm-up: first %ld KiB, last %ld KiB, min %ld, max %ld, "
        "spread %ld KiB\n",
        after_warmup.front().second, after_warmup.back().second, low, high, high - low);
    std::printf("trend after warm-up: %+.1f KiB per minute; peak %ld KiB\n",
                SlopeKibPerMinute(after_warmup), peak);
  }
  return 0;
}
