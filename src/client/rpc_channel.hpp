#pragma once

#include <cstdint>

#include "client/rpc_result.hpp"
#include "logger/logger.hpp"

namespace ostrel {
namespace orva_impl {

// One request/reply exchange with a robot server. The request layers talk to the robot only
// through this, so their retry and reply rules can run against a scripted stand-in.
template <typename Request, typename Reply>
class RpcChannel {
 public:
  virtual ~RpcChannel() = default;
  // True when a reply arrived within the time-out and was copied into `reply`.
  virtual bool Call(const Request& request, Reply& reply, double timeout_sec) = 0;
};

constexpr double kRpcTimeoutSec = 2.0;

inline const char* const kRpcTimeoutText = "Failed to send remote call or server reply timeout";
inline const char* const kRpcFailedText = "Remote procedure failed";

// Sends `request` up to `attempts` times until a reply arrives; false when none did. A new
// attempt repeats the same request, so a late reply to an earlier one can complete it.
template <typename Request, typename Reply>
bool CallWithAttempts(RpcChannel<Request, Reply>& channel, const Request& request, Reply& reply,
                      int attempts) {
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (channel.Call(request, reply, kRpcTimeoutSec)) return true;
  }
  return false;
}

// A reply answers a request only when it reports success and echoes the command id; the reply
// id is compared at its own width, so an operations reply id of 65536 or more never matches.
template <typename Request, typename Reply>
bool Accepted(const Request& request, const Reply& reply) {
  return reply.success() &&
         static_cast<std::uint32_t>(reply.cmd_id()) == static_cast<std::uint32_t>(request.cmd_id());
}

inline RpcResult FailedWithDebugLog(const char* text) {
  middleware2::Logger::LogDebug(text);
  return Failed(text);
}

// One whole exchange: the attempts, then the reply checks. A refused reply is not retried.
template <typename Request, typename Reply>
RpcResult Exchange(RpcChannel<Request, Reply>& channel, const Request& request, Reply& reply,
                   int attempts) {
  if (!CallWithAttempts(channel, request, reply, attempts)) {
    return FailedWithDebugLog(kRpcTimeoutText);
  }
  if (!Accepted(request, reply)) return FailedWithDebugLog(kRpcFailedText);
  return Succeeded();
}

}  // namespace orva_impl
}  // namespace ostrel
