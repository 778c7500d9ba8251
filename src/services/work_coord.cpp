/*
 * Keeps a list of named work coordinates on the robot and lets callers add, update and remove
 * entries through a shared operations client. WorkCoord passes each call to Impl, which holds a
 * client acquired under the "WorkCoord" tag and the address of the owning Robot. list, exist and
 * pose query the client directly. Add, Update and Remove go through Change, which checks in a
 * fixed order: first that the robot is idle, then that the name's presence matches what the
 * command needs, and only then sends the numbered command.
 */
#include <ostrel/orva/work_coord.hpp>

#include <stdexcept>

#include "service_base/service_support.hpp"

namespace ostrel {
namespace orva {

using orva_impl::services::Tagged;

namespace {

constexpr std::uint16_t kAddId = 50;
constexpr std::uint16_t kUpdateId = 51;
constexpr std::uint16_t kRemoveId = 52;

// One list definition serves both list() and exist(), so the two read the same remote list.
constexpr orva_impl::services::NameList kWorkCoords{54, "WorkCoord::list", "WorkCoord::exist"};

// Narrows each of the seven doubles to float, so digits beyond float precision are lost before
// sending.
std::vector<float> ToFloats(const std::array<double, 7>& pose) {
  return std::vector<float>(pose.begin(), pose.end());
}

// For example, NameText("A", "already exists") gives "The specified work coordinate [A] already
// exists".
std::string NameText(const std::string& name, const char* what) {
  return "The specified work coordinate [" + name + "] " + what;
}

}  // namespace

class WorkCoord::Impl {
 public:
  explicit Impl(const Robot& owner)
      : client(orva_impl::services::AcquireClient(owner, "WorkCoord")), robot(&owner) {}
  virtual ~Impl() = default;

  orva_impl::OperationsRPC& rpc() const { return client->operations_rpc; }

  bool exist(const std::string& name) const { return kWorkCoords.Contains(rpc(), name); }

  // Mode first, then existence (one list request), then the change.
  void Change(std::uint16_t cmd_id, std::string_view scope, const std::string& name,
              bool must_exist, const std::vector<float>& floats) {
    orva_impl::services::RequireIdle(*robot, scope);
    // Add passes must_exist false, while Update and Remove pass true. Adding a name that already
    // exists, or updating or removing a missing one, throws invalid_argument before anything is
    // sent.
    if (exist(name) != must_exist) {
      throw std::invalid_argument(
          Tagged(scope, NameText(name, must_exist ? "does not exist" : "already exists")));
    }
    // The name travels as the only string argument and the pose as floats. Remove sends an empty
    // float list, and a reply that is not ok throws instead of returning quietly.
    if (!rpc().SendCommand(cmd_id, "", {}, floats, {name}).ok)
      orva_impl::services::ThrowNotDelivered(scope);
  }

  void Add(const std::string& name, const std::array<double, 7>& pose) {
    Change(kAddId, "WorkCoord::Add", name, false, ToFloats(pose));
  }
  void Update(const std::string& name, const std::array<double, 7>& pose) {
    Change(kUpdateId, "WorkCoord::Update", name, true, ToFloats(pose));
  }
  void Remove(const std::string& name) { Change(kRemoveId, "WorkCoord::Remove", name, true, {}); }

  std::shared_ptr<orva_impl::OrvaClient> client;
  // Only the address is kept, so the Robot must outlive this object.
  const Robot* robot;
};

WorkCoord::WorkCoord(const Robot& robot) : pimpl(std::make_unique<Impl>(robot)) {}

WorkCoord::~WorkCoord() = default;

std::vector<std::string> WorkCoord::list() const { return kWorkCoords.Fetch(pimpl->rpc()); }

bool WorkCoord::exist(const std::string& name) const { return pimpl->exist(name); }

std::array<double, 7> WorkCoord::pose(const std::string& name) const {
  // Zero-filled before the query, but a failed query throws, so callers never receive these zeros
  // as a pose.
  std::array<double, 7> pose{};
  if (!pimpl->rpc().GetWorkCoordPose(name, pose).ok)
    orva_impl::services::ThrowNoReply("WorkCoord::pose");
  return pose;
}

void WorkCoord::Add(const std::string& name, const std::array<double, 7>& pose) {
  pimpl->Add(name, pose);
}

void WorkCoord::Update(const std::string& name, const std::array<double, 7>& pose) {
  pimpl->Update(name, pose);
}

void WorkCoord::Remove(const std::string& name) { pimpl->Remove(name); }

}  // namespace orva
}  // namespace ostrel
