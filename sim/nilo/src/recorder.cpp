/*
 * Keeps one process-wide state behind a mutex: the log of recorded calls, scripted replies by
 * method, the robot pool and the command lists held per owner. Enter records a call, copies its
 * script, optionally blocks on a gate until Release opens it, then throws or returns the reply.
 * The other functions let tests read and reset that state, and Status unpacks a reply into a
 * TeleopStatus.
 */
#include "recorder.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>

namespace ostrel {
namespace nilo {
namespace standin {
namespace {

// gate_open is closed by every Script and opened by Release; held pairs an owner's address with
// the commands it started, in insertion order.
struct State {
  std::mutex mutex;
  std::condition_variable released;
  bool gate_open = false;
  LockProbe probe = nullptr;
  std::vector<CallRecord> calls;
  std::map<std::string, Reply> scripts;
  std::vector<std::shared_ptr<ostrel::orva::Robot>> robots;
  std::vector<std::pair<const void*, std::vector<std::shared_ptr<MotionControlCmds>>>> held;
};

State& state() {
  // A function-local static is constructed on first use, thread-safely since C++11, so any caller
  // finds it ready regardless of static initialization order.
  static State s;
  return s;
}

// Maps a script's throw_kind to a standard exception; an unrecognized kind, "runtime_error"
// included, ends at runtime_error, bad_alloc carries no message, and "int" throws a value not
// derived from std::exception.
[[noreturn]] void Throw(const std::string& kind, const std::string& message) {
  if (kind == "invalid_argument") throw std::invalid_argument(message);
  if (kind == "domain_error") throw std::domain_error(message);
  if (kind == "length_error") throw std::length_error(message);
  if (kind == "out_of_range") throw std::out_of_range(message);
  if (kind == "range_error") throw std::range_error(message);
  if (kind == "overflow_error") throw std::overflow_error(message);
  if (kind == "logic_error") throw std::logic_error(message);
  if (kind == "bad_alloc") throw std::bad_alloc();
  if (kind == "system_error") {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                            message);
  }
  if (kind == "int") throw 7;
  throw std::runtime_error(message);
}

void Record(State& s, std::string text) {
  // The probe runs outside the mutex: it may touch the interpreter.
  const bool held = s.probe != nullptr && s.probe();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.calls.push_back({std::move(text), held});
}

}  // namespace

Reply Enter(const std::string& method, const std::string& args) {
  State& s = state();
  // Recording comes before the lookup, so a call that is then held or made to throw still shows in
  // Calls.
  Record(s, method + "(" + args + ")");
  Reply reply;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.scripts.find(method);
    // The reply is copied under the lock so a concurrent Script cannot change it partway through
    // the call.
    if (it != s.scripts.end()) reply = it->second;
  }
  if (reply.hold) {
    std::unique_lock<std::mutex> lock(s.mutex);
    // The lookup lock is already released, and the wait gives up the mutex while blocked, so
    // Release and other calls proceed while this one waits.
    s.released.wait(lock, [&s] { return s.gate_open; });
  }
  if (!reply.throw_kind.empty()) Throw(reply.throw_kind, reply.message);
  return reply;
}

void Note(const std::string& text) { Record(state(), text); }

void SetLockProbe(LockProbe probe) { state().probe = probe; }

std::vector<CallRecord> Calls() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().calls;
}

void ClearCalls() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().calls.clear();
}

void Script(const std::string& method, const Reply& reply) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().scripts[method] = reply;
  // Closing the gate here means a hold script blocks its calls until a Release issued after it.
  state().gate_open = false;
}

void Release() {
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().gate_open = true;
  }
  state().released.notify_all();
}

void ClearScripts() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().scripts.clear();
}

void SetRobots(const std::vector<std::shared_ptr<ostrel::orva::Robot>>& robots) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().robots = robots;
}

std::vector<std::shared_ptr<ostrel::orva::Robot>> Robots() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().robots;
}

std::shared_ptr<ostrel::orva::Robot> RobotAt(std::size_t slot) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return slot < state().robots.size() ? state().robots[slot] : nullptr;
}

void HoldCommands(const void* owner, const std::vector<std::shared_ptr<MotionControlCmds>>& cmds) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().held.emplace_back(owner, cmds);
}

void DropCommands(const void* owner) {
  // Locals are destroyed in reverse order, so the guard unlocks before this vector drops its
  // references.
  std::vector<std::shared_ptr<MotionControlCmds>> dropped;  // released after unlocking
  std::lock_guard<std::mutex> lock(state().mutex);
  auto& held = state().held;
  for (auto it = held.begin(); it != held.end();) {
    if (it->first == owner) {
      dropped.insert(dropped.end(), it->second.begin(), it->second.end());
      it = held.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<std::shared_ptr<MotionControlCmds>> HeldCommands() {
  std::lock_guard<std::mutex> lock(state().mutex);
  std::vector<std::shared_ptr<MotionControlCmds>> out;
  for (const auto& entry : state().held) {
    out.insert(out.end(), entry.second.begin(), entry.second.end());
  }
  return out;
}

std::vector<bool> FlagList(const Reply& r, std::size_t count, bool fallback) {
  if (r.numbers.empty()) return std::vector<bool>(count, fallback);
  std::vector<bool> out;
  for (const double n : r.numbers) out.push_back(n != 0.0);
  return out;
}

TeleopStatus Status(const Reply& r) {
  TeleopStatus status;
  status.initialized = Flag(r, 0);
  status.started = Flag(r, 1);
  status.engaged = Flag(r, 2);
  // Only stopped defaults to true, so an empty reply reads as a stopped, unstarted session with
  // code 0 and no issues.
  status.stopped = Flag(r, 3, true);
  status.fault = Flag(r, 4);
  status.motion_restricted = Flag(r, 5);
  status.latency_ms = Number(r, 6);
  status.latency_threshold_ms = Number(r, 7);
  status.primary.code = static_cast<TeleopIssueCode>(static_cast<int>(Number(r, 8)));
  status.primary.level = GetTeleopIssueLevel(status.primary.code);
  status.primary.title = Text(r, 0);
  // Each text after the first becomes one follower issue built from its position: texts {"a", "b"}
  // give primary title "a" and one issue with code 1, joint_index 1, value 1.5 and title "b";
  // codes repeat every ten texts.
  for (std::size_t i = 1; i < r.texts.size(); ++i) {
    TeleopIssue issue;
    issue.code = static_cast<TeleopIssueCode>(static_cast<int>(i % 10));
    issue.level = GetTeleopIssueLevel(issue.code);
    issue.side = TeleopIssueSide::FOLLOWER;
    issue.joint_index = static_cast<int>(i);
    issue.active = true;
    issue.value = static_cast<double>(i) + 0.5;
    issue.title = r.texts[i];
    status.issues.push_back(issue);
  }
  return status;
}

}  // namespace standin
}  // namespace nilo
}  // namespace ostrel
