#pragma once

// What every service class shares: taking the client from a Robot, the IDLE precondition, the
// texts of a failed request and the name lists kept on the robot.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/orva/robot.hpp>

#include "client/orva_client.hpp"

namespace ostrel {
namespace orva_impl {
namespace services {

using orva::Robot;

// "[ostrel::orva::<scope>] <what>", the opening of every text of the service classes; the scope
// is the class name, or class and method joined by "::".
std::string Tagged(std::string_view scope, std::string_view what);

// The construction checks: the Robot must have its implementation and that its client. Returns
// the client, shared.
std::shared_ptr<orva_impl::OrvaClient> AcquireClient(const Robot& robot, std::string_view scope);

// Operations that change configuration stored on the robot run only in IDLE mode.
void RequireIdle(const Robot& robot, std::string_view scope);

[[noreturn]] void ThrowNoReply(std::string_view scope);
[[noreturn]] void ThrowNotDelivered(std::string_view scope);

// A list of names kept on the robot (tools, work coordinates), with the list query's own scope
// and the scope an existence test reports a failed list under.
struct NameList {
  std::uint16_t cmd_id;
  std::string_view list_scope;
  std::string_view exist_scope;

  std::vector<std::string> Fetch(orva_impl::OperationsRPC& rpc) const;
  // Exact, case-sensitive comparison; any failure to fetch becomes the existence test's text.
  bool Contains(orva_impl::OperationsRPC& rpc, const std::string& name) const;
};

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
