// One simulated controller and one connected Robot shared by every test of a binary (building a
// Robot takes over a second), reset to the controller's initial state before each test.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <ostrel/orva/robot.hpp>

#include "api/robot_access.hpp"
#include "ostrel/sim/sim_robot.hpp"

namespace ostrel::orva::testing {

using sim::OrvaReplyScript;
using sim::SimRobot;
using sim::SimState;

// Expects `call` to throw exactly an `Error` whose text is `text`.
template <typename Error, typename Call>
void ExpectError(Call&& call, const std::string& text) {
  try {
    std::forward<Call>(call)();
    ADD_FAILURE() << "no exception; expected: " << text;
  } catch (const std::exception& e) {
    EXPECT_EQ(typeid(e), typeid(Error)) << e.what();
    EXPECT_EQ(e.what(), text);
  }
}

class ServiceSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim_ = std::make_unique<SimRobot>();
    initial_ = sim_->state();
    robot_ = std::make_unique<Robot>(sim_->options().serial, std::vector<std::string>{"127.0.0.1"},
                                     false);
  }

  static void TearDownTestSuite() {
    robot_.reset();
    sim_.reset();
  }

  void SetUp() override {
    sim_->ClearScripts();
    sim_->Update([](SimState& state) { state = initial_; });
    ASSERT_TRUE(WaitFor([] { return robot_->mode() == Mode::IDLE && !robot_->fault(); }));
    sim_->ClearLogs();
  }

  static SimRobot& sim() { return *sim_; }
  static Robot& robot() { return *robot_; }

  // Puts the controller in a mode and waits until the client sees it.
  static void EnterMode(Mode mode) {
    sim_->Update([mode](SimState& s) { s.mode = static_cast<std::int16_t>(mode); });
    ASSERT_TRUE(WaitFor([mode] { return robot_->mode() == mode; }));
  }

  static bool WaitFor(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    return sim_->WaitUntil(done, timeout);
  }

  // Command ids of the requests logged since the last reset.
  static std::vector<int> SentIds() {
    std::vector<int> ids;
    for (const auto& request : sim_->orva_requests()) ids.push_back(request.cmd_id());
    return ids;
  }

  // The last logged request of a command id; fails the test when there is none.
  static orva_msgs::msg::RPCRequest LastRequest(int cmd_id) {
    const auto requests = sim_->orva_requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      if (it->cmd_id() == cmd_id) return *it;
    }
    ADD_FAILURE() << "no request " << cmd_id;
    return {};
  }

  // Builds a service object from the Robot with its implementation, or its client, detached.
  template <typename Build>
  static void WithoutImpl(Build build) {
    ScopedValue<std::unique_ptr<Robot::Impl>> detached(RobotAccess::Pimpl(*robot_));
    build();
  }
  template <typename Build>
  static void WithoutClient(Build build) {
    ScopedValue<std::shared_ptr<orva_impl::OrvaClient>> detached(
        RobotAccess::Pimpl(*robot_)->client);
    build();
  }

  // Sets a member of the Robot's implementation for one scope, then puts the old value back.
  template <typename T>
  class ScopedValue {
   public:
    explicit ScopedValue(T& slot, T value = T()) : slot_(slot), saved_(std::move(slot)) {
      slot_ = std::move(value);
    }
    ~ScopedValue() { slot_ = std::move(saved_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

   private:
    T& slot_;
    T saved_;
  };

  // The two construction checks of a service class built by `build`: a Robot without its
  // implementation, then one without its client, each refused with the class tag's text.
  template <typename Build>
  static void ExpectConstructionChecks(const std::string& tag, Build build) {
    WithoutImpl([&] {
      ExpectError<std::runtime_error>(
          build, "[ostrel::orva::" + tag + "] pimpl of Robot instance is empty");
    });
    WithoutClient([&] {
      ExpectError<std::runtime_error>(
          build, "[ostrel::orva::" + tag + "] Failed to access Robot instance");
    });
  }

  // Holders of the Robot's client, the Robot included.
  static long ClientHolders() { return RobotAccess::Pimpl(*robot_)->client.use_count(); }

 private:
  static inline std::unique_ptr<SimRobot> sim_;
  static inline std::unique_ptr<Robot> robot_;
  static inline SimState initial_;
};

}  // namespace ostrel::orva::testing
