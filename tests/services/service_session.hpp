// The service tests' connected robot and the checks every service class's construction meets.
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
#include "connected_robot.hpp"
#include "ostrel/sim/sim_robot.hpp"
#include "thrown.hpp"

namespace ostrel::orva::testing {

using sim::OrvaReplyScript;
using sim::SimRobot;
using sim::SimState;
using test::ErrorOf;
using test::Outcome;

inline constexpr test::RobotSetup kServiceRobot{"Talvo4s-SIM01"};

// The shared connected robot, with the construction checks every service class goes through.
class ServiceSession : public test::ConnectedRobotTest<kServiceRobot> {
 protected:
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
      EXPECT_EQ(ErrorOf<std::runtime_error>(build),
                "[ostrel::orva::" + tag + "] pimpl of Robot instance is empty");
    });
    WithoutClient([&] {
      EXPECT_EQ(ErrorOf<std::runtime_error>(build),
                "[ostrel::orva::" + tag + "] Failed to access Robot instance");
    });
  }

  // Holders of the Robot's client, the Robot included.
  static long ClientHolders() { return RobotAccess::Pimpl(*robot_)->client.use_count(); }
};

}  // namespace ostrel::orva::testing
