#pragma once

// Maintenance records: the control box's clock-synchronisation settings.

#include <cstdint>
#include <string>

namespace ostrel {
namespace orva {

/** Network port of the control box used for clock synchronisation. */
enum class NetworkPort : std::int32_t {
  PORT_0 = 0,
  PORT_1 = 1,
  PORT_2 = 2,
};

/** Clock-synchronisation (PTP) settings of the control box. */
struct PtpConfig {
  bool flag_a = false;
  NetworkPort network_port = NetworkPort::PORT_0;
  std::string time_zone = "UTC-8";
  bool flag_b = true;
};

}  // namespace orva
}  // namespace ostrel
