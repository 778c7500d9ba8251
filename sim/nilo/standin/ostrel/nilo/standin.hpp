#pragma once

// Control side of the teleoperation library stand-in: tests read the calls it received and
// script what each method returns or throws. It links no Python; the test installs a probe that
// tells whether the calling thread holds the interpreter lock.

#include <memory>
#include <string>
#include <vector>

#include <ostrel/nilo/types.hpp>
#include <ostrel/orva/robot.hpp>

namespace ostrel {
namespace nilo {
namespace standin {

struct CallRecord {
  std::string text;  // "Class::method(arguments)"
  bool lock_held;    // what the probe said during the call
};

// What a scripted method gives back. Numbers and texts are read in the order the method's
// result needs them; a non-empty `throw_kind` makes the method throw instead.
struct Reply {
  std::vector<double> numbers;
  std::vector<std::string> texts;
  std::string throw_kind;  // "invalid_argument", "runtime_error", "out_of_range", ...
  std::string message;
  bool hold = false;  // wait in the call until Release()
};

using LockProbe = bool (*)();

void SetLockProbe(LockProbe probe);
std::vector<CallRecord> Calls();
void ClearCalls();

// Scripts `method` ("Class::method") for every later call until cleared.
void Script(const std::string& method, const Reply& reply);
void ClearScripts();
// Lets calls held by a script return (and later ones pass) until the next Script().
void Release();

// Robots handed out by instances()/instance(): slot i of the pool.
void SetRobots(const std::vector<std::shared_ptr<ostrel::orva::Robot>>& robots);
std::vector<std::shared_ptr<ostrel::orva::Robot>> Robots();

// Command objects held by the running device teleoperation objects, in Start order.
std::vector<std::shared_ptr<MotionControlCmds>> HeldCommands();

}  // namespace standin
}  // namespace nilo
}  // namespace ostrel
