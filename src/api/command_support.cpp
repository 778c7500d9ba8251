/*
 * Implements the state guards and request sending shared by the Robot commands. RequireOperational
 * reads the impl's operational status, RequireMode and RequireIdle compare a raw mode code against
 * Mode values, and SendRequest forwards one command through the client's operations RPC. Each
 * throws with the method's tag only when its test fails.
 */
#include "api/command_support.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "api/command_checks.hpp"
#include "api/operational_status.hpp"

namespace ostrel {
namespace orva_impl {

using orva::kOperationalStatusNames;
using orva::Mode;
using orva::OperationalStatus;
using orva::Robot;

void RequireOperational(const Robot::Impl& impl, const char* method) {
  const OperationalStatus status = impl.operational_status();
  if (!orva_impl::IsOperational(status)) {
    // The status value indexes kOperationalStatusNames directly, so it has to lie within that
    // table's twelve entries.
    throw std::runtime_error(CommandTag(method) + " Robot is not operational: " +
                             kOperationalStatusNames[static_cast<std::size_t>(status)]);
  }
}

void RequireMode(std::int16_t mode, const char* method, std::initializer_list<Mode> accepted) {
  if (!ModeIsOneOf(mode, accepted)) {
    throw std::logic_error(CommandTag(method) + " Robot is not in an applicable control mode");
  }
}

void RequireIdle(const Robot::Impl& impl, const char* method) {
  // Compares the raw int16 code of the latest real-time sample, so any code other than IDLE's,
  // known or not, fails the test.
  if (CurrentMode(impl) != static_cast<std::int16_t>(Mode::IDLE)) {
    throw std::logic_error(CommandTag(method) + " Robot is not in IDLE mode");
  }
}

void SendRequest(Robot::Impl& impl, const char* method, std::uint16_t cmd_id,
                 const std::vector<std::int32_t>& ints, const std::vector<float>& floats,
                 const std::vector<std::string>& strings, const std::string& text,
                 const std::string& failure_text) {
  // A non-empty failure_text is thrown exactly as given, without the method tag; an empty one
  // selects the generic tagged text.
  if (!impl.client->operations_rpc.SendCommand(cmd_id, text, ints, floats, strings).ok) {
    throw std::runtime_error(failure_text.empty()
                                 ? CommandTag(method) + " Failed to deliver the request"
                                 : failure_text);
  }
}

void SleepMs(int ms) {
  // sleep_for resumes with the remaining time after an interruption.
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace orva_impl
}  // namespace ostrel
