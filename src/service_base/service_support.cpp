/*
 * Implements the helpers that every service class shares: the tagged message format, taking the
 * shared client out of a Robot, the IDLE check, the two request-failure throws, and fetching or
 * searching a name list kept on the robot. Every failure is thrown with its text built by Tagged,
 * so the scope passed in decides which class and method the message names.
 */
#include "service_base/service_support.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "api/robot_access.hpp"

namespace ostrel {
namespace orva_impl {
namespace services {

using orva::Mode;
using orva::Robot;
using orva::RobotAccess;

std::string Tagged(std::string_view scope, std::string_view what) {
  std::string text = "[ostrel::orva::";
  text.append(scope).append("] ").append(what);
  return text;
}

std::shared_ptr<orva_impl::OrvaClient> AcquireClient(const Robot& robot, std::string_view scope) {
  if (!RobotAccess::HasImpl(robot)) {
    // HasImpl is checked before Client, so a Robot with no implementation gets its own text rather
    // than the client failure.
    throw std::runtime_error(Tagged(scope, "pimpl of Robot instance is empty"));
  }
  std::shared_ptr<orva_impl::OrvaClient> client = RobotAccess::Client(robot);
  if (!client) throw std::runtime_error(Tagged(scope, "Failed to access Robot instance"));
  return client;
}

void RequireIdle(const Robot& robot, std::string_view scope) {
  if (robot.mode() != Mode::IDLE)
    throw std::logic_error(Tagged(scope, "Robot is not in IDLE mode"));
}

void ThrowNoReply(std::string_view scope) {
  throw std::runtime_error(Tagged(scope, "No reply from the robot"));
}

void ThrowNotDelivered(std::string_view scope) {
  throw std::runtime_error(Tagged(scope, "Failed to deliver the request"));
}

std::vector<std::string> NameList::Fetch(orva_impl::OperationsRPC& rpc) const {
  std::vector<std::string> names;
  // A reply that is not ok throws under the list's own scope; otherwise names is returned as the
  // RPC filled it, possibly empty.
  if (!rpc.GetStringList(cmd_id, names).ok) ThrowNoReply(list_scope);
  return names;
}

bool NameList::Contains(orva_impl::OperationsRPC& rpc, const std::string& name) const {
  std::vector<std::string> names;
  try {
    names = Fetch(rpc);
  } catch (const std::exception&) {
    // Any exception from Fetch, including the list scope's runtime_error, is replaced by one under
    // exist_scope, so a caller of the existence test sees only that scope's text.
    ThrowNoReply(exist_scope);
  }
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
