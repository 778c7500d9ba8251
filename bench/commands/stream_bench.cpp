// Cost and latency of the streamed commands, with the simulated controller in its own process
// so that every command crosses UDP:
//   1. CPU time per StreamJointTorque / StreamJointPosition / StreamCartesianMotionForce call
//      beside a bare Fast-DDS write of the same 7-joint MotionCommands sample (the floor), and
//      heap allocations per call on the calling thread;
//   2. latency from the call to the controller's reception at 1 kHz, StreamJointPosition beside
//      the bare writer (the controller ignores the bare samples: mode 0).
//
//   scripts/netns-run build/bench/commands/commands_stream_bench [latency_commands]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/motion_log.hpp>
#include <ostrel/sim/sim_process.hpp>

#include "allocation_count.hpp"
#include "api/robot_access.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/nodes.hpp"

namespace {

using ostrel::bench::t_allocations;
using Clock = std::chrono::steady_clock;
using ostrel::orva::Mode;
using ostrel::orva::Robot;
using ostrel::orva::RobotAccess;

const char* const kSerial = "Talvo4s-BENCH02";
const std::vector<std::string> kLoopback{"127.0.0.1"};
constexpr int kCallsPerRound = 5000;
constexpr int kRounds = 5;

double ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

struct Cost {
  double cpu_ns = 0;  // median over rounds of the mean per call
  double allocations = 0;
};

// Rounds of the candidates interleaved, so drifts of the machine touch all of them alike.
std::vector<Cost> Measure(const std::vector<std::function<void()>>& calls) {
  for (const auto& call : calls) {
    for (int i = 0; i < kCallsPerRound / 4; ++i) call();  // warm-up: buffers reach their sizes
  }
  std::vector<std::vector<double>> per_round(calls.size());
  std::vector<Cost> costs(calls.size());
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t c = 0; c < calls.size(); ++c) {
      const std::size_t allocations = t_allocations;
      const double start = ThreadCpuNs();
      for (int i = 0; i < kCallsPerRound; ++i) calls[c]();
      per_round[c].push_back((ThreadCpuNs() - start) / kCallsPerRound);
      costs[c].allocations += static_cast<double>(t_allocations - allocations) /
                              (static_cast<double>(kCallsPerRound) * kRounds);
    }
  }
  for (std::size_t c = 0; c < calls.size(); ++c) {
    std::sort(per_round[c].begin(), per_round[c].end());
    costs[c].cpu_ns = per_round[c][per_round[c].size() / 2];
  }
  return costs;
}

void SwitchTo(Robot& robot, Mode mode) {
  robot.SwitchMode(mode);
  while (robot.mode() != mode) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The floor: the same 7-joint sample written on the same topic and profile by a bare writer
// of its own participant.
struct FloorWriter {
  using PubSub = orva_msgs::msg::MotionCommandsPubSubType;
  FloorWriter()
      : node("bench_floor_node", 10, kLoopback),
        writer(node.participant(),
               std::string("ostrel_orva/motion_commands/") + "Talvo4s_BENCH02") {
    writer.InitRealtime(true);
    auto& joint = sample.joint_cmd();
    for (auto* v : {&joint.torques(), &joint.positions(), &joint.velocities(),
                    &joint.accelerations(), &joint.max_vel(), &joint.max_acc()}) {
      v->assign(7, 0.1F);
    }
  }
  void Write(std::uint32_t mode, std::uint64_t seq) {
    sample.mode(mode);
    sample.seq_num(seq);
    writer.Publish(sample);
  }
  ostrel::middleware2::RealtimeUdpNode node;
  ostrel::middleware2::FastDDSPublisher<PubSub> writer;
  orva_msgs::msg::MotionCommands sample;
};

void CostFigures(Robot& robot, FloorWriter& floor_writer) {
  const std::vector<double> q(7, 0.1), zero(7, 0.0);
  const std::array<double, 7> pose{0.5, 0, 0.5, 1, 0, 0, 0};
  const std::array<double, 6> six{};
  std::uint64_t seq = 0;
  const auto floor = [&] { floor_writer.Write(5, ++seq); };
  struct Row {
    const char* name;
    Mode mode;
    std::function<void()> call;
  };
  const std::vector<Row> rows{
      {"StreamJointTorque", Mode::RT_JOINT_TORQUE,
       [&] { robot.StreamJointTorque(q, true, true, 0); }},
      {"StreamJointPosition", Mode::RT_JOINT_POSITION,
       [&] { robot.StreamJointPosition(q, zero, zero); }},
      {"StreamCartesianMotionForce", Mode::RT_CARTESIAN_MOTION_FORCE,
       [&] { robot.StreamCartesianMotionForce(pose, six, six, six); }},
  };
  std::printf("CPU time per call on the calling thread (median of %d rounds of %d calls):\n",
              kRounds, kCallsPerRound);
  for (const Row& row : rows) {
    SwitchTo(robot, row.mode);
    const auto costs = Measure({floor, row.call});
    std::printf(
        "  %-28s %7.0f ns, %.3f allocations/call | bare write %7.0f ns, %.3f "
        "allocations/call | ratio %.3f (target <= 1.15)\n",
        row.name, costs[1].cpu_ns, costs[1].allocations, costs[0].cpu_ns, costs[0].allocations,
        costs[1].cpu_ns / costs[0].cpu_ns);
  }
}

// Calls `send(seq)` for seq 1..count at 1 kHz on absolute times; returns the send times by
// sequence number (index seq - 1).
std::vector<std::int64_t> At1kHz(int count, const std::function<void(std::uint64_t)>& send) {
  std::vector<std::int64_t> sent(static_cast<std::size_t>(count));
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (int i = 0; i < count; ++i) {
    next.tv_nsec += 1000000;
    if (next.tv_nsec >= 1000000000L) next.tv_nsec -= 1000000000L, ++next.tv_sec;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    sent[static_cast<std::size_t>(i)] = ostrel::sim::SteadyNs(Clock::now());
    send(static_cast<std::uint64_t>(i) + 1);
  }
  return sent;
}

// One run's latencies: commands of `mode` received from `from_ns` on, matched by number.
void PrintLatency(const char* name, const std::vector<ostrel::sim::ReceivedCommand>& log,
                  std::uint32_t mode, std::int64_t from_ns, const std::vector<std::int64_t>& sent) {
  std::vector<double> us;
  for (const auto& c : log) {
    if (c.received_ns < from_ns || c.mode != mode || c.seq_num == 0 || c.seq_num > sent.size()) {
      continue;
    }
    us.push_back(static_cast<double>(c.received_ns - sent[c.seq_num - 1]) / 1000.0);
  }
  std::sort(us.begin(), us.end());
  if (us.empty()) us.push_back(0);
  std::printf("  %-28s %5zu of %zu received: p50 %7.1f us, p99 %8.1f us, max %8.1f us\n", name,
              us.size(), sent.size(), us[us.size() / 2], us[us.size() * 99 / 100], us.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int latency_commands = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  char log_path[] = "/tmp/ostrel-stream-bench-XXXXXX";
  const int fd = mkstemp(log_path);
  if (fd < 0) return 1;
  close(fd);
  ostrel::sim::SimProcess controller(OSTREL_SIM_ROBOT_EXE, {"--serial", kSerial, "--whitelist",
                                                            "127.0.0.1", "--motion-log", log_path});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Mode 0 marks the bare writer's commands, which the controller ignores.
  std::vector<std::int64_t> floor_sent, robot_sent;
  std::int64_t floor_start = 0, robot_start = 0;
  {
    FloorWriter floor_writer;
    Robot robot(kSerial, kLoopback, false, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the bare writer's discovery
    CostFigures(robot, floor_writer);
    SwitchTo(robot, Mode::RT_JOINT_POSITION);  // numbering restarts at 1
    const std::vector<double> q = robot.states().q;
    const std::vector<double> zero(q.size(), 0.0);
    floor_start = ostrel::sim::SteadyNs(Clock::now());
    floor_sent = At1kHz(latency_commands, [&](std::uint64_t seq) { floor_writer.Write(0, seq); });
    robot_start = ostrel::sim::SteadyNs(Clock::now());
    robot_sent =
        At1kHz(latency_commands, [&](std::uint64_t) { robot.StreamJointPosition(q, zero, zero); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    controller.Stop();
  }
  const auto log = ostrel::sim::ReadMotionLog(log_path);
  std::remove(log_path);
  std::printf("Latency from the call to the controller's reception (other process), at 1 kHz:\n");
  PrintLatency("bare Fast-DDS write", log, 0, floor_start, floor_sent);
  PrintLatency("StreamJointPosition", log, static_cast<std::uint32_t>(Mode::RT_JOINT_POSITION),
               robot_start, robot_sent);
  return 0;
}
