/*
 * Talks to the data server over a request/reply channel: each call sends only a command id,
 * Exchange makes the round trip, and the reply's string or float container is checked and unpacked
 * into the caller's output. Init or UseChannel must run before any request, since every request
 * dereferences client.
 */
#include "client/bexa_data_rpc.hpp"

#include "base/number_text.hpp"
#include "client/command_ids.hpp"
#include "client/dds_rpc_channel.hpp"
#include "client/topic_prefixes.hpp"
#include "logger/logger.hpp"
#include "middleware/nodes.hpp"

namespace ostrel {
namespace orva_impl {

using middleware2::Logger;

namespace {

// A failed exchange is not retried.
constexpr int kAttempts = 1;

}  // namespace

RpcResult BexaDataRpc::Init(middleware2::DefaultNode& node, const std::string& suffix) {
  client = MakeDdsRpcChannel<ostrel_bexa_msgs::msg::RPCRequestPubSubType,
                             ostrel_bexa_msgs::msg::RPCReplyPubSubType>(
      node, kDataServerRpcTopicPrefix, suffix);
  return Succeeded();
}

RpcResult BexaDataRpc::RequestStrings(std::uint16_t cmd_id, std::vector<std::string>& out) {
  Request request;
  request.cmd_id(cmd_id);
  Reply reply;
  RpcResult result = Exchange(*client, request, reply, kAttempts);
  // On failure, out is left as the caller passed it.
  if (result.ok) out = std::move(reply.string_container());
  return result;
}

RpcResult BexaDataRpc::GetServerVersion(std::string& out) {
  std::vector<std::string> list;
  // An empty reply fails too; the version is the first text.
  if (!RequestStrings(bexa_cmd::kServerVersion, list).ok || list.empty()) {
    return Failed("Failed to request Bexa server version");
  }
  out = list.front();
  return Succeeded();
}

RpcResult BexaDataRpc::GetPrimitiveStates(std::vector<std::string>& out) {
  return RequestStrings(bexa_cmd::kPrimitiveStates, out);
}

RpcResult BexaDataRpc::GetPlanInfo(orva::PlanInfo& out) {
  std::vector<std::string> texts;
  if (!RequestStrings(bexa_cmd::kPlanInfo, texts).ok) return Failed("Failed to request plan info");
  // Exactly eight texts are accepted, and each field is taken by its position.
  if (texts.size() != 8) {
    const char* const text = "[ostrel::orva::Robot] Size of plan info container is incorrect";
    Logger::LogError(text);
    return Failed(text);
  }
  out.pt_name = texts[0];
  out.node_name = texts[1];
  out.node_path = texts[2];
  out.node_path_time_period = texts[3];
  out.node_path_number = texts[4];
  out.assigned_plan_name = texts[5];
  // A conversion exception here reaches the caller after fields 0 to 5 of out have already been
  // written.
  out.velocity_scale = base::StodClassic(texts[6]);
  // Any nonzero integer counts as waiting.
  out.waiting_for_step = base::StoiClassic(texts[7]) != 0;
  return Succeeded();
}

RpcResult BexaDataRpc::GetConfigurationScore(std::array<double, 3>& first,
                                             std::array<double, 3>& second) {
  Request request;
  request.cmd_id(bexa_cmd::kConfigurationScore);
  Reply reply;
  RpcResult result = Exchange(*client, request, reply, kAttempts);
  if (!result.ok) return result;
  const auto& floats = reply.float_container();
  // At least eight floats are needed, but only indices 2 to 7 are used.
  if (floats.size() < 8) return FailedWithDebugLog(kRpcFailedText);
  // For example, with ten floats, first gets floats[2..4], second gets floats[5..7], and the rest
  // are ignored.
  for (std::size_t i = 0; i < 3; ++i) {
    first[i] = floats[2 + i];
    second[i] = floats[5 + i];
  }
  return result;
}

}  // namespace orva_impl
}  // namespace ostrel
