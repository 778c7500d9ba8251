#include <ostrel/orva/robot.hpp>

#include <stdexcept>

namespace ostrel {
namespace orva {

// Placeholder until the client core lands: the type exists and links, but cannot connect yet.
class Robot::Impl {};

Robot::Robot(const std::string&, const std::vector<std::string>&, bool, bool) {
  throw std::runtime_error("[ostrel::orva::Robot] Not available yet");
}
Robot::~Robot() = default;

bool Robot::connected() const { return false; }
bool Robot::lite() const { return false; }
bool Robot::stopped() const { return false; }
bool Robot::operational() const { return false; }
bool Robot::busy() const { return false; }
bool Robot::fault() const { return false; }
bool Robot::reduced() const { return false; }
bool Robot::recovery() const { return false; }
bool Robot::estop_released() const { return false; }
bool Robot::enabling_button_pressed() const { return false; }
bool Robot::reached_timeliness_failure_limit() const { return false; }
void Robot::SetTimelinessFailureLimit(double) {}

}  // namespace orva
}  // namespace ostrel
