// The controller process dies outright during 1 kHz streaming and is started again. The client
// must notice the silence, keep streaming without crash or hang, fail requests within their
// bound, find the new controller, and switch modes and stream to it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_process.hpp>

#include "thrown.hpp"

namespace ostrel::faults {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using orva::Mode;
using orva::Robot;

const std::string kSerial = "Talvo4s-KILL01";

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Streams joint positions once per millisecond on its own thread, as an application's control
// loop would, counting what was sent and what was refused.
class Streamer {
 public:
  explicit Streamer(Robot& robot, std::vector<double> target)
      : robot_(robot), target_(std::move(target)), thread_([this] { Run(); }) {}
  ~Streamer() {
    stop_ = true;
    thread_.join();
  }

  void SetTarget(std::vector<double> target) {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = std::move(target);
  }
  long sent() const { return sent_; }
  long refused() const { return refused_; }
  std::string last_refusal() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_refusal_;
  }
  Clock::duration longest_call() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return longest_;
  }

 private:
  void Run() {
    auto next = Clock::now();
    while (!stop_) {
      next += 1ms;
      std::vector<double> target;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        target = target_;
      }
      const std::vector<double> zeros(target.size(), 0.0);
      const auto start = Clock::now();
      try {
        robot_.StreamJointPosition(target, zeros, zeros);
        ++sent_;
      } catch (const std::logic_error& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        last_refusal_ = e.what();
        ++refused_;
      }
      const auto took = Clock::now() - start;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        longest_ = std::max(longest_, took);
      }
      std::this_thread::sleep_until(next);
    }
  }

  Robot& robot_;
  mutable std::mutex mutex_;
  std::vector<double> target_;
  std::string last_refusal_;
  Clock::duration longest_{};
  std::atomic<long> sent_{0};
  std::atomic<long> refused_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// True once joint `joint` of the measured positions is within 5 mrad of `value`.
bool Reaches(const Robot& robot, std::size_t joint, double value) {
  return WaitFor(
      [&] {
        const auto q = robot.states().q;
        return q.size() > joint && std::fabs(q[joint] - value) < 0.005;
      },
      3s);
}

TEST(ControllerRestart, ClientSurvivesTheControllerDyingDuringStreaming) {
  sim::SimProcess controller(OSTREL_SIM_ROBOT_EXE, {"--serial", kSerial, "--dof", "7"});
  Robot robot(kSerial, {"127.0.0.1"}, false, false);
  ASSERT_TRUE(robot.connected());
  robot.SwitchMode(Mode::RT_JOINT_POSITION);
  ASSERT_TRUE(WaitFor([&] { return robot.mode() == Mode::RT_JOINT_POSITION; }, 1s));
  const std::vector<double> home = robot.states().q;
  ASSERT_EQ(home.size(), 7U);

  std::vector<double> target = home;
  target[0] += 0.05;
  Streamer streamer(robot, target);
  ASSERT_TRUE(Reaches(robot, 0, target[0]));

  controller.Kill();
  EXPECT_TRUE(WaitFor([&] { return !robot.connected(); }, 3s));
  const long sent_at_loss = streamer.sent();
  // The last states stay in place, so commands still pass their checks and go out.
  EXPECT_TRUE(WaitFor([&] { return streamer.sent() > sent_at_loss + 10; }, 3s));
  EXPECT_EQ(streamer.refused(), 0);
  EXPECT_EQ(robot.mode(), Mode::RT_JOINT_POSITION);

  // A request into the silence fails with its own text after three attempts of 2 s.
  const auto asked = Clock::now();
  EXPECT_EQ(test::ErrorOf<std::runtime_error>([&] { robot.SwitchMode(Mode::RT_JOINT_POSITION); }),
            "[ostrel::orva::Robot::SwitchMode] Failed to switch control mode to IDLE");
  EXPECT_GE(Clock::now() - asked, 5900ms);
  EXPECT_LT(Clock::now() - asked, 15s);  // hang detector
  EXPECT_EQ(streamer.refused(), 0);

  controller.Start();
  EXPECT_TRUE(WaitFor([&] { return robot.connected(); }, 10s));
  // The new controller starts idle at home: the streamed commands are refused until the mode
  // is switched again.
  ASSERT_TRUE(WaitFor([&] { return robot.mode() == Mode::IDLE; }, 2s));
  EXPECT_TRUE(WaitFor([&] { return streamer.refused() > 0; }, 1s));
  EXPECT_EQ(streamer.last_refusal(),
            "[ostrel::orva::Robot::StreamJointPosition] Robot is not in an applicable control "
            "mode");

  robot.SwitchMode(Mode::RT_JOINT_POSITION);
  ASSERT_TRUE(WaitFor([&] { return robot.mode() == Mode::RT_JOINT_POSITION; }, 1s));
  target = robot.states().q;
  target[1] -= 0.05;
  streamer.SetTarget(target);
  EXPECT_TRUE(Reaches(robot, 1, target[1]));
  EXPECT_TRUE(robot.connected());
  // Hang detector: no single streamed command blocked its loop.
  EXPECT_LT(streamer.longest_call(), 1s);
}

}  // namespace
}  // namespace ostrel::faults
