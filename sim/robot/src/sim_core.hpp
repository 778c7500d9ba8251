// The simulated controller: its participants, endpoints, state and streaming thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "file_store.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/nodes.hpp"
#include "ostrel/sim/sim_robot.hpp"
#include "protocols.hpp"
#include "responder.hpp"
#include "sample_reader.hpp"

namespace ostrel::sim {

// Copying is deleted because the streaming thread and the reader callbacks hold `this`.
class SimCore {
 public:
  explicit SimCore(SimOptions options);
  ~SimCore();
  SimCore(const SimCore&) = delete;
  SimCore& operator=(const SimCore&) = delete;

  const SimOptions& options() const { return options_; }
  const std::string& topic_suffix() const { return suffix_; }

  SimState state() const;
  // Runs `edit` under the state mutex and snaps `q_target` to `q` when only `q` changed.
  void Update(const std::function<void(SimState&)>& edit);
  // Writes one real-time states sample now, unless that stream is paused; a handler uses it so
  // that the client sees a state change before the reply.
  void PublishRealtimeStates();

  // Per-stream flag read by the publish functions; it does not stop the state from advancing.
  void Pause(Stream stream, bool paused);
  // Counts only samples whose `Publish` call succeeded.
  std::uint64_t published(Stream stream) const;
  void PublishEvent(const SimEvent& event);

  Responder<OrvaProtocol>& orva() { return *orva_; }
  Responder<BexaProtocol>& bexa() { return *bexa_; }
  const Responder<OrvaProtocol>& orva() const { return *orva_; }
  const Responder<BexaProtocol>& bexa() const { return *bexa_; }

  // Returned by reference; `SimCore` adds no locking of its own around it.
  FileStore& files() { return files_; }

  std::vector<orva_msgs::msg::MotionCommands> motion_commands() const;
  std::size_t motion_command_count() const;
  std::vector<ReceivedCommand> received_commands() const;
  std::vector<HeartbeatRecord> heartbeats() const;
  std::size_t heartbeat_count() const;
  void ClearLogs();

 private:
  using Clock = std::chrono::steady_clock;

  void StreamLoop();
  void PublishStreamData();
  void OnMotionCommand(const orva_msgs::msg::MotionCommands& command);
  void OnHeartbeat(const std_msgs::msg::Bool& heartbeat);

  // Declared before `state_` and the nodes because their initialisers read `options_`.
  const SimOptions options_;
  const std::string suffix_;

  // Guards `state_` and `last_step_`, which the streaming thread, reader callbacks and `Update`
  // all change.
  mutable std::mutex state_mutex_;
  SimState state_;
  Clock::time_point last_step_;

  FileStore files_;

  // Guards the three logs below, which the reader callbacks fill and the accessors copy.
  mutable std::mutex log_mutex_;
  std::vector<orva_msgs::msg::MotionCommands> motion_log_;
  std::vector<ReceivedCommand> received_;
  std::vector<HeartbeatRecord> heartbeat_log_;

  // One entry per `Stream`, indexed through `IndexOf`; atomics, so `Pause` and `published` need no
  // mutex.
  std::array<std::atomic<bool>, 3> paused_{};
  std::array<std::atomic<std::uint64_t>, 3> published_{};

  // The nodes outlive every endpoint made on them.
  middleware2::DefaultNode default_node_;
  // Declared before every endpoint, so under reverse destruction order they are destroyed after
  // the endpoints.
  middleware2::RealtimeUdpNode realtime_node_;

  std::shared_ptr<middleware2::FastDDSPublisher<orva_msgs::msg::RealtimeStatesPubSubType>>
      realtime_states_pub_;
  std::shared_ptr<
      middleware2::FastDDSPublisher<ostrel_bexa_msgs::msg::AllBasicStreamDataPubSubType>>
      basic_pub_;
  std::shared_ptr<
      middleware2::FastDDSPublisher<ostrel_bexa_msgs::msg::AllExtraStreamDataPubSubType>>
      extra_pub_;
  std::shared_ptr<middleware2::FastDDSPublisher<ostrel_bexa_msgs::msg::EventLogPubSubType>>
      event_pub_;
  // `event_mutex_` serialises `PublishEvent`; `realtime_write_mutex_` serialises the two callers
  // of `PublishRealtimeStates` over `realtime_msg_`.
  std::mutex event_mutex_;
  std::mutex realtime_write_mutex_;

  // Messages reused by the streaming thread.
  orva_msgs::msg::RealtimeStates realtime_msg_;
  ostrel_bexa_msgs::msg::AllBasicStreamData basic_msg_;
  ostrel_bexa_msgs::msg::AllExtraStreamData extra_msg_;

  // Reset explicitly in the destructor after the streaming thread is joined.
  std::unique_ptr<Responder<OrvaProtocol>> orva_;
  std::unique_ptr<Responder<BexaProtocol>> bexa_;
  std::unique_ptr<SampleReader<orva_msgs::msg::MotionCommandsPubSubType>> motion_reader_;
  std::unique_ptr<SampleReader<std_msgs::msg::BoolPubSubType>> heartbeat_reader_;

  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  // Read and written only under `stop_mutex_`, and signalled through `stop_cv_`.
  bool stop_ = false;
  // Declared last and started at the end of the constructor, once everything it uses exists.
  std::thread streamer_;
};

}  // namespace ostrel::sim
