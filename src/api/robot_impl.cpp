/*
 * Builds the state behind one Robot. The constructor normalises the serial number and derives the
 * model from its prefix. It then connects a new client and refuses to go on unless both servers
 * report the expected versions. Last, it fills the robot description through InitRobotInfo. Each
 * failure along the way throws, so a constructed Impl holds a client whose versions matched and an
 * info filled for a model the switch accepts. operational_status and stopped read the client's
 * latest streamed data, and mode switching and commands test them before acting.
 */
#include "api/robot_impl.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "api/operational_status.hpp"
#include "api/robot_model.hpp"
#include "logger/logger.hpp"

namespace ostrel {
namespace orva {

using middleware2::Logger;

namespace {

const char* const kFullClientVersion = "v1.9.4.1";
constexpr double kStoppedVelocity = 0.017;

// Indexes kNominalJointStiffness; several models share one family's values, as the switch in
// InitRobotInfo maps them.
enum Family { kTalvo4Family = 0, kTalvo10Family = 1, kOmbrineFamily = 2, kCorvaneLFamily = 3 };

// Only the text after the first ':' is compared, or the whole string when there is none: 'a:b' is
// checked as 'b', and 'a:b:c' as 'b:c'.
bool DataServerVersionMatches(const std::string& version) {
  const auto colon = version.find(':');
  const std::string tail = colon == std::string::npos ? version : version.substr(colon + 1);
  return tail == kDataServerVersion;
}

}  // namespace

Robot::Impl::Impl(const std::string& serial_num,
                  const std::vector<std::string>& network_interface_whitelist, bool verbose_log,
                  bool lite_connection)
    : model_names(orva_impl::kRobotModelNames), verbose(verbose_log), lite(lite_connection) {
  if (verbose) {
    Logger::Instance().SetShowDate(true);
    Logger::LogInfoFormat("| | | | | | | | | |  Ostrel Orva {}  | | | | | | | | | |",
                          kFullClientVersion);
    Logger::Instance().SetShowDate(false);
  }
  if (lite) Logger::LogWarn("[ostrel::orva::Robot] This lite instance has limited functionalities");

  // Normalising first lets RobotModelOf read the prefix up to '-'; both calls throw before any
  // connection is made for a malformed serial or an unknown model.
  const std::string serial = orva_impl::NormalizeSerial(serial_num);
  model = static_cast<RobotModel>(orva_impl::RobotModelOf(serial));

  // The client is held through a shared pointer so RobotAccess can hand copies to the service
  // classes; Connect is told whether this is a lite instance.
  client = std::make_shared<orva_impl::OrvaClient>(network_interface_whitelist, verbose);
  client->Connect(serial, lite);

  const std::string incompatible =
      "[ostrel::orva::Robot] Version of this client is incompatible with robot [" + serial + "]";
  std::string version;
  // One string receives both servers' versions in turn; the operations server must equal
  // kClientVersion exactly, while the data server goes through DataServerVersionMatches.
  if (!client->operations_rpc.GetServerVersion(version).ok) {
    throw std::runtime_error("[ostrel::orva::Robot] Failed to sync Orva server version");
  }
  if (version != kClientVersion) throw std::logic_error(incompatible);
  if (!client->bexa_data_rpc.GetServerVersion(version).ok) {
    throw std::runtime_error("[ostrel::orva::Robot] Failed to sync Bexa server version");
  }
  if (!DataServerVersionMatches(version)) throw std::logic_error(incompatible);

  InitRobotInfo(model, serial, info);
  // The publisher's DoF comes from the fetched description, so this has to follow InitRobotInfo;
  // lite instances skip it.
  if (!lite) client->motion_pub.SetDoF(info.DoF);
  if (verbose) Logger::LogInfo("[ostrel::orva::Robot] Initialization complete");
}

void Robot::Impl::InitRobotInfo(const RobotModel& robot_model, const std::string& serial,
                                RobotInfo& robot_info) {
  if (!client->operations_rpc.GetRobotInfo(robot_info).ok) {
    throw std::runtime_error("[ostrel::orva::Robot] Failed to obtain robot information");
  }
  robot_info.serial_num = serial;
  robot_info.model_name = model_names[robot_model];
  // External axes come first with infinite nominal stiffness: DoF_e = 2 and a family of 7 values
  // gives 9 entries, two infinities then the family's values.
  robot_info.K_q_nom.assign(robot_info.DoF_e, std::numeric_limits<double>::infinity());
  const auto append_family = [&robot_info](Family family) {
    const auto& values = kNominalJointStiffness[family];
    robot_info.K_q_nom.insert(robot_info.K_q_nom.end(), values.begin(), values.end());
  };
  switch (robot_model) {
    case kTalvo4:
    case kTalvo4s:
    case kTalvo4R:
    case kTalvo4sR:
    case kTalvo4M:
      robot_info.K_x_nom = {10000, 10000, 10000, 1500, 1500, 1500};
      append_family(kTalvo4Family);
      break;
    case kTalvo10:
    case kTalvo10s:
    case kTalvo10R:
      robot_info.K_x_nom = {20000, 20000, 20000, 3000, 3000, 3000};
      append_family(kTalvo10Family);
      break;
    case kOmbrine:
      // Ombrine's rotational nominal Cartesian stiffness is zero.
      robot_info.K_x_nom = {15000, 15000, 15000, 0, 0, 0};
      append_family(kOmbrineFamily);
      break;
    case kCorvaneL:
      robot_info.K_x_nom = {10000, 10000, 10000, 1500, 1500, 1500};
      // CorvaneL replaces the whole vector, so the external-axis infinities written above are
      // dropped.
      robot_info.K_q_nom = kNominalJointStiffness[kCorvaneLFamily];
      break;
    // kUnknown and kCorvaneH land here and throw std::logic_error.
    default:
      throw std::logic_error("[ostrel::orva::Robot] Unsupported robot model");
  }
}

OperationalStatus Robot::Impl::operational_status() const {
  // One read, so the three fields come from the same sample.
  const auto words = client->bexa_data_stream.status_words();
  // The third argument is true only when safety_state is 72 and safety input 7 is set in this same
  // sample.
  return orva_impl::ToOperationalStatus(words.safety_state, words.system_state,
                                        words.safety_state == 72 && words.safety_inputs[7]);
}

bool Robot::Impl::stopped() const {
  for (const double v : client->bexa_data_stream.robot_states().dtheta) {
    // Written as a negated <= so a NaN velocity counts as moving; with the 0.017 threshold a joint
    // at 0.017 counts as stopped and one at -0.018 does not. An empty dtheta gives true.
    if (!(std::fabs(v) <= kStoppedVelocity)) return false;
  }
  return true;
}

}  // namespace orva
}  // namespace ostrel
