#pragma once

// Stands in for a robot server behind a request layer: each call takes the next scripted
// outcome (a reply, or none for a time-out) and every request is kept.

#include <deque>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "client/rpc_channel.hpp"

namespace ostrel::orva_impl {

template <typename Request, typename Reply>
class ScriptedChannel : public RpcChannel<Request, Reply> {
 public:
  bool Call(const Request& request, Reply& reply, double timeout_sec) override {
    requests.push_back(request);
    timeouts.push_back(timeout_sec);
    if (script.empty()) return false;
    std::optional<Reply> next = std::move(script.front());
    script.pop_front();
    if (!next) return false;
    reply = *next;
    return true;
  }

  // Answers the next call with `reply`.
  ScriptedChannel& Then(Reply reply) {
    script.emplace_back(std::move(reply));
    return *this;
  }
  // Lets the next call time out.
  ScriptedChannel& ThenSilence() {
    script.emplace_back(std::nullopt);
    return *this;
  }

  std::deque<std::optional<Reply>> script;
  std::vector<Request> requests;
  std::vector<double> timeouts;
};

// A reply that passes the checks for `cmd_id` unless told otherwise.
template <typename Reply>
Reply MakeReply(std::uint32_t cmd_id, bool success = true) {
  Reply reply;
  reply.cmd_id(static_cast<std::decay_t<decltype(reply.cmd_id())>>(cmd_id));
  reply.success(success);
  return reply;
}

}  // namespace ostrel::orva_impl
