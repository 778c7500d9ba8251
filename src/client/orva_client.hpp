#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/bexa_data_rpc.hpp"
#include "client/bexa_data_stream.hpp"
#include "client/bexa_log_event.hpp"
#include "client/motion_commands_pub.hpp"
#include "client/operations_rpc.hpp"
#include "client/realtime_states_sub.hpp"
#include "client/rpc_result.hpp"
#include "messages/std_msgs/bool.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/nodes.hpp"

namespace ostrel {
namespace orva_impl {

// The serial number as it appears in topic names: '-' written as '_'.
std::string TopicSuffix(const std::string& serial);

// Late commands in the timeliness window above this many set the timeliness failure flag.
inline bool TimelinessFailed(double limit_percent, std::uint32_t late_commands) {
  return limit_percent * 1000 * 0.01 < static_cast<double>(late_commands);
}

// One robot connection: both participants, every endpoint, the heartbeat and the connection
// and timeliness monitors. The Robot and the service objects share it; the library reaches its
// members directly.
class OrvaClient {
 public:
  OrvaClient(const std::vector<std::string>& whitelist, bool verbose);
  virtual ~OrvaClient();
  OrvaClient(const OrvaClient&) = delete;
  OrvaClient& operator=(const OrvaClient&) = delete;

  RpcResult StartCommunication(const std::string& serial, bool lite);
  // Starts the endpoints and, unless lite, the monitors, then waits up to 2 s for the robot.
  void Connect(const std::string& serial, bool lite);

  void ConnectionMonitor(const RealtimeStatesSub& rt_states);
  void TimelinessMonitor(RealtimeStatesSub& rt_states);

  // Declaration order is teardown order reversed: endpoints go before their participants.
  middleware2::DefaultNode default_node;
  middleware2::RealtimeUdpNode rt_udp_node;
  BexaDataRpc bexa_data_rpc;
  BexaDataStream bexa_data_stream;
  BexaLogEvent bexa_log_event;
  RealtimeStatesSub rt_states_sub;
  MotionCommandsPub motion_pub;
  OperationsRPC operations_rpc;
  std::thread connection_monitor;
  std::thread timeliness_monitor;
  std::atomic<bool> connected{false};
  std::atomic<bool> timeliness_failure{false};
  std::atomic<bool> stop{false};
  std::shared_ptr<middleware2::FastDDSPublisher<std_msgs::msg::BoolPubSubType>> heartbeat_pub;
  bool verbose;
  std::atomic<double> timeliness_failure_limit{2.0};
  // {steady-clock time in ns, late-command count}; touched only by the timeliness monitor.
  std::deque<std::pair<std::int64_t, std::uint64_t>> timeliness_window;
};

}  // namespace orva_impl
}  // namespace ostrel
