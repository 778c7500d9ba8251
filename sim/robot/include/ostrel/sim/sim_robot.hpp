// A stand-in for a robot controller's Orva and Bexa servers, for tests and the demo. It speaks
// every topic a client uses, keeps a scriptable state and logs what the client sends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/sim/motion_log.hpp"
#include "ostrel/sim/reply_script.hpp"
#include "ostrel/sim/sim_files.hpp"
#include "ostrel/sim/sim_state.hpp"
#include "ostrel/sim/wire.hpp"

namespace ostrel::sim {

using OrvaReplyScript = ReplyScript<orva_msgs::msg::RPCReply>;
using BexaReplyScript = ReplyScript<ostrel_bexa_msgs::msg::RPCReply>;

struct SimOptions {
  // The robot's serial number; its model prefix picks the joint limits the robot reports.
  std::string serial = "Talvo4s-SIM01";
  // Total joint count, external axes included.
  std::size_t dof = 7;
  std::size_t external_axes = 0;
  bool has_ft_sensor = true;
  std::string software_version = "v3.1.4";
  std::string orva_version = "v1.9.4";
  // The client compares the part after the first ':' with its data-server version.
  std::string bexa_version = "ostrel_bexa:v1.4";
  std::vector<std::string> whitelist{"127.0.0.1"};
  int domain = 10;
  double realtime_states_rate_hz = 1000.0;
  double stream_data_rate_hz = 1000.0;
  // Time constant of the joints' first-order follow of their target.
  double follow_time_constant_s = 0.05;
};

enum class Stream { kRealtimeStates, kBasicStreamData, kExtraStreamData };

struct SimEvent {
  std::uint16_t level = 1;
  std::uint32_t id = 0;
  std::string description;
  std::string consequences;
  std::string probable_causes;
  std::string recommended_actions;
};

struct HeartbeatRecord {
  std::chrono::steady_clock::time_point received;
  bool data = false;
};

class SimCore;

class SimRobot {
 public:
  // Creates the controller's participants and endpoints and starts streaming; about 200 ms.
  explicit SimRobot(SimOptions options = {});
  ~SimRobot();
  SimRobot(const SimRobot&) = delete;
  SimRobot& operator=(const SimRobot&) = delete;

  const SimOptions& options() const;
  // The serial with '-' written as '_', as in the topic names.
  std::string topic_suffix() const;

  // State: a copy, and an edit applied atomically. Setting q alone also moves the target, so
  // the joints stay where they were put.
  SimState state() const;
  void Update(const std::function<void(SimState&)>& edit);

  void Pause(Stream stream);
  void Resume(Stream stream);
  // Samples written on a stream since construction.
  std::uint64_t published(Stream stream) const;
  void PublishEvent(const SimEvent& event);

  // The controller's stored files: a copy, and an edit applied atomically.
  SimFiles files() const;
  void EditFiles(const std::function<void(SimFiles&)>& edit);

  // Replies, per command id: a standing script for every later request, and a queue of
  // one-shot scripts used first, in order. Clearing returns every id to normal answers.
  void ScriptOrva(std::uint16_t cmd_id, OrvaReplyScript script);
  void QueueOrva(std::uint16_t cmd_id, std::vector<OrvaReplyScript> scripts);
  void ScriptBexa(std::uint16_t cmd_id, BexaReplyScript script);
  void QueueBexa(std::uint16_t cmd_id, std::vector<BexaReplyScript> scripts);
  void ClearScripts();

  // Logs, oldest first. Requests are recorded as decoded on arrival, before any reply.
  std::vector<orva_msgs::msg::RPCRequest> orva_requests() const;
  std::vector<ostrel_bexa_msgs::msg::RPCRequest> bexa_requests() const;
  std::vector<orva_msgs::msg::MotionCommands> motion_commands() const;
  // Replies as written, every copy and late reply included.
  std::vector<orva_msgs::msg::RPCReply> orva_replies() const;
  std::vector<ostrel_bexa_msgs::msg::RPCReply> bexa_replies() const;
  // Requests of both servers whose answer is still to come: not yet handled, or a reply still
  // to be written. 0 once every late reply is out; clearing the logs does not change it.
  std::size_t unsettled_requests() const;
  std::vector<HeartbeatRecord> heartbeats() const;
  std::size_t orva_request_count() const;
  std::size_t bexa_request_count() const;
  std::size_t motion_command_count() const;
  // Sequence number, mode and reception time of every motion command in the log.
  std::vector<ReceivedCommand> received_commands() const;
  std::size_t heartbeat_count() const;
  void ClearLogs();

  // Polls `done` every 2 ms until it holds or the timeout passes; returns its last value.
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;

 private:
  std::unique_ptr<SimCore> core_;
};

}  // namespace ostrel::sim
