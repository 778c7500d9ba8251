/*
 * Owns the two middleware nodes and every publisher, subscriber and RPC layer of one robot
 * connection. Connect starts the services on topics suffixed with the serial. Unless lite, it then
 * starts two threads. One sends a heartbeat every 50 ms and judges the link by whether real-time
 * states keep arriving. The other counts missed commands over a one-second window. The destructor
 * sets stop and joins both threads before members are destroyed.
 */
#include "client/orva_client.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "client/topic_prefixes.hpp"
#include "logger/logger.hpp"
#include "middleware/creation_pause.hpp"

namespace ostrel {
namespace orva_impl {

using middleware2::Logger;

namespace {

constexpr int kDomainId = 10;
constexpr std::uint32_t kQuietLimitMs = 1000;
constexpr std::uint32_t kMonitorPeriodMs = 50;

}  // namespace

// Every '-' becomes '_' and other characters pass unchanged, so "AB-12-3", for example, gives
// "AB_12_3".
std::string TopicSuffix(const std::string& serial) {
  std::string suffix = serial;
  std::replace(suffix.begin(), suffix.end(), '-', '_');
  return suffix;
}

OrvaClient::OrvaClient(const std::vector<std::string>& whitelist, bool verbose_log)
    : default_node("ostrel_orva_default_node", 0, kDomainId, whitelist),
      rt_udp_node("ostrel_orva_rt_udp_node", kDomainId, whitelist),
      verbose(verbose_log) {}

OrvaClient::~OrvaClient() {
  // stop must be set before joining, because both monitor loops end only when they see it.
  stop = true;
  if (connection_monitor.joinable()) {
    connection_monitor.join();
    Logger::LogDebug("Connection monitor thread exited");
  }
  if (timeliness_monitor.joinable()) {
    timeliness_monitor.join();
    Logger::LogDebug("Timeliness monitor thread exited");
  }
  if (verbose) Logger::LogInfo(">>>>> Ostrel Orva exited <<<<<");
}

RpcResult OrvaClient::StartCommunication(const std::string& serial, bool lite) {
  const std::string suffix = TopicSuffix(serial);
  Logger::LogDebugFormat("[ostrel::orva::Robot] Middleware topic suffix: [{}]", suffix);
  Logger::LogDebug("[ostrel::orva::Robot] Starting communication services ...");
  // Lite mode skips the heartbeat, the motion publisher, the data stream and the log events. It
  // keeps the states subscriber, operations RPC and data RPC.
  if (!lite) {
    auto heartbeat = std::make_shared<middleware2::FastDDSPublisher<std_msgs::msg::BoolPubSubType>>(
        default_node.participant(), std::string(kHeartbeatTopicPrefix) + suffix);
    heartbeat->Init(10);
    middleware2::PauseAfterCreation();
    heartbeat_pub = std::move(heartbeat);
  }
  RpcResult result;
  // Setup stops at the first layer that fails and returns that layer's result. Layers already
  // started stay in place.
  if (!lite && !(result = motion_pub.Init(rt_udp_node, suffix)).ok) return result;
  if (!(result = rt_states_sub.Init(rt_udp_node, suffix)).ok) return result;
  if (!(result = operations_rpc.Init(default_node, suffix)).ok) return result;
  if (!lite) {
    if (!(result = bexa_data_stream.Init(rt_udp_node, suffix)).ok) return result;
    if (!(result = bexa_log_event.Init(default_node, suffix)).ok) return result;
  }
  if (!(result = bexa_data_rpc.Init(default_node, suffix)).ok) return result;
  Logger::LogDebug("[ostrel::orva::Robot] Communication services started");
  return Succeeded();
}

void OrvaClient::Connect(const std::string& serial, bool lite) {
  if (!StartCommunication(serial, lite).ok) {
    throw std::runtime_error("[ostrel::orva::Robot] Failed to start communication services");
  }
  // A lite client gets no monitor threads, so Connect returns here without waiting on connected.
  if (lite) return;
  connection_monitor = std::thread(&OrvaClient::ConnectionMonitor, this, std::cref(rt_states_sub));
  timeliness_monitor = std::thread(&OrvaClient::TimelinessMonitor, this, std::ref(rt_states_sub));
  if (verbose) Logger::LogInfoFormat("[ostrel::orva::Robot] Searching for [{}] ...", serial);
  // This waits for up to ten 200 ms sleeps, about 2 s, for the connection monitor to see states
  // arrive.
  for (int i = 0; i < 10 && !connected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (!connected) {
    throw std::runtime_error(
        "[ostrel::orva::Robot] Failed to connect to [" + serial +
        "]. Please check that: a) Remote mode (Ethernet) is enabled on the target robot; b) "
        "Ethernet connection with the target robot is established; c) The specified serial "
        "number of the target robot is correct; d) No firewall is active or this Orva program is "
        "whitelisted; e) Orva version is compatible with the target robot's software version");
  }
}

void OrvaClient::ConnectionMonitor(const RealtimeStatesSub& rt_states) {
  bool was_connected = false;
  std::uint32_t quiet_ms = kQuietLimitMs;
  std::uint64_t last_count = 0;
  std_msgs::msg::Bool heartbeat;
  while (!stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kMonitorPeriodMs));
    // A heartbeat goes out every period whether or not the robot answers. heartbeat_pub exists
    // here because this thread runs only when not lite.
    if (!heartbeat_pub->Publish(heartbeat) && verbose) {
      Logger::LogWarn("[ostrel::orva::Robot] Missed 1 heartbeat signal transmission");
    }
    bool now_connected = false;
    const std::uint64_t count = rt_states.receive_count;
    // A changed receive count means states arrived since the last period, so the quiet time
    // restarts.
    if (count != last_count) {
      last_count = count;
      quiet_ms = 0;
      now_connected = true;
    } else if (quiet_ms <= kQuietLimitMs) {
      quiet_ms += kMonitorPeriodMs;
      now_connected = quiet_ms <= kQuietLimitMs;
    }
    if (verbose && now_connected && !was_connected) {
      Logger::LogInfo("[ostrel::orva::Robot] Connected to the robot");
    } else if (verbose && !now_connected && was_connected) {
      Logger::LogWarn(
          "[ostrel::orva::Robot] Disconnected from the robot, waiting for reconnection ...");
    }
    connected = now_connected;
    was_connected = now_connected;
  }
}

void OrvaClient::TimelinessMonitor(RealtimeStatesSub& rt_states) {
  using std::chrono::nanoseconds;
  constexpr std::int64_t kWindowNs = 1000000000;
  while (!stop) {
    const std::int64_t now =
        std::chrono::duration_cast<nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // Each sample pairs the steady-clock time with the cumulative missed-command count.
    timeliness_window.emplace_back(now, rt_states.missed_cmd_count());
    while (timeliness_window.front().first < now - kWindowNs) timeliness_window.pop_front();
    // late is the count of commands missed within the last second. Counts of 120 at the oldest
    // sample and 125 at the newest, for example, give 5.
    const auto late = static_cast<std::uint32_t>(timeliness_window.back().second -
                                                 timeliness_window.front().second);
    // timeliness_failure is recomputed about every millisecond against timeliness_failure_limit.
    timeliness_failure = TimelinessFailed(timeliness_failure_limit, late);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace orva_impl
}  // namespace ostrel
