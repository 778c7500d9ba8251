/*
 * Forwards each call of the public simulator type to a `SimCore` it owns through a `unique_ptr`,
 * adding no state or locking of its own. `Pause` and `Resume` both map onto one `Pause(stream,
 * bool)`. Scripts, request logs and replies for the two protocols go to their own responders, and
 * the combined counts add the two together.
 */
#include "ostrel/sim/sim_robot.hpp"

#include <thread>
#include <utility>

#include "sim_core.hpp"

namespace ostrel::sim {

SimRobot::SimRobot(SimOptions options) : core_(std::make_unique<SimCore>(std::move(options))) {}

// Defaulted here, where `SimCore` is a complete type, because `unique_ptr` needs the full type to
// delete it.
SimRobot::~SimRobot() = default;

const SimOptions& SimRobot::options() const { return core_->options(); }

// Returns a copy of the core's suffix.
std::string SimRobot::topic_suffix() const { return core_->topic_suffix(); }

SimState SimRobot::state() const { return core_->state(); }

void SimRobot::Update(const std::function<void(SimState&)>& edit) { core_->Update(edit); }

void SimRobot::Pause(Stream stream) { core_->Pause(stream, true); }

void SimRobot::Resume(Stream stream) { core_->Pause(stream, false); }

std::uint64_t SimRobot::published(Stream stream) const { return core_->published(stream); }

void SimRobot::PublishEvent(const SimEvent& event) { core_->PublishEvent(event); }

SimFiles SimRobot::files() const { return core_->files().files(); }

void SimRobot::EditFiles(const std::function<void(SimFiles&)>& edit) { core_->files().Edit(edit); }

void SimRobot::ScriptOrva(std::uint16_t cmd_id, OrvaReplyScript script) {
  core_->orva().SetScript(cmd_id, std::move(script));
}

void SimRobot::QueueOrva(std::uint16_t cmd_id, std::vector<OrvaReplyScript> scripts) {
  core_->orva().Queue(cmd_id, std::move(scripts));
}

void SimRobot::ScriptBexa(std::uint16_t cmd_id, BexaReplyScript script) {
  core_->bexa().SetScript(cmd_id, std::move(script));
}

void SimRobot::QueueBexa(std::uint16_t cmd_id, std::vector<BexaReplyScript> scripts) {
  core_->bexa().Queue(cmd_id, std::move(scripts));
}

// Clears the scripts of both responders, Orva first and then Bexa, as two separate calls.
void SimRobot::ClearScripts() {
  core_->orva().ClearScripts();
  core_->bexa().ClearScripts();
}

std::vector<orva_msgs::msg::RPCRequest> SimRobot::orva_requests() const {
  return core_->orva().log();
}

std::vector<ostrel_bexa_msgs::msg::RPCRequest> SimRobot::bexa_requests() const {
  return core_->bexa().log();
}

std::vector<orva_msgs::msg::MotionCommands> SimRobot::motion_commands() const {
  return core_->motion_commands();
}

std::vector<HeartbeatRecord> SimRobot::heartbeats() const { return core_->heartbeats(); }

std::vector<orva_msgs::msg::RPCReply> SimRobot::orva_replies() const {
  return core_->orva().replies();
}

std::vector<ostrel_bexa_msgs::msg::RPCReply> SimRobot::bexa_replies() const {
  return core_->bexa().replies();
}

// Sums the two responders' counts, which are read one after the other rather than at a single
// instant.
std::size_t SimRobot::unsettled_requests() const {
  return core_->orva().unsettled() + core_->bexa().unsettled();
}

std::size_t SimRobot::orva_request_count() const { return core_->orva().log_size(); }

std::size_t SimRobot::bexa_request_count() const { return core_->bexa().log_size(); }

std::size_t SimRobot::motion_command_count() const { return core_->motion_command_count(); }

std::vector<ReceivedCommand> SimRobot::received_commands() const {
  return core_->received_commands();
}

std::size_t SimRobot::heartbeat_count() const { return core_->heartbeat_count(); }

// Clears the motion, received and heartbeat logs and both responders' request logs.
void SimRobot::ClearLogs() { core_->ClearLogs(); }

// Polls `done` on the caller's thread every 2 ms, so it may run many times and must be cheap and
// thread-safe. At the deadline it evaluates `done` once more, so a condition that became true
// during the last sleep still returns true. With a zero timeout it checks `done` twice and never
// sleeps.
bool SimRobot::WaitUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace ostrel::sim
