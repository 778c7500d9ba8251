#pragma once

// Topic prefix of each endpoint; the topic name adds the robot's serial number.

namespace ostrel {
namespace orva_impl {

inline constexpr char kDataServerRpcTopicPrefix[] = "ostrel_bexa/non_stream_rpc/";
inline constexpr char kOperationsRpcTopicPrefix[] = "ostrel_orva/RPC/";
inline constexpr char kBasicStreamDataTopicPrefix[] = "ostrel_bexa/basic_stream_data/";
inline constexpr char kExtraStreamDataTopicPrefix[] = "ostrel_bexa/extra_stream_data/";
inline constexpr char kRobotLogTopicPrefix[] = "ostrel_bexa/robot_log/";
inline constexpr char kRealtimeStatesTopicPrefix[] = "ostrel_orva/rt_states/";
inline constexpr char kMotionCommandsTopicPrefix[] = "ostrel_orva/motion_commands/";
inline constexpr char kHeartbeatTopicPrefix[] = "ostrel_orva/heartbeat/";

}  // namespace orva_impl
}  // namespace ostrel
