#pragma once

// Maintenance records: the control box's clock-synchronisation settings.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/export.hpp>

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

class Robot;

/** Joint torque sensor calibration and the control box's clock-synchronisation settings. The
 * Robot must outlive the Maintenance. */
class OSTREL_ORVA_API Maintenance {
 public:
  explicit Maintenance(const Robot& robot);
  virtual ~Maintenance();
  Maintenance(const Maintenance&) = delete;
  Maintenance& operator=(const Maintenance&) = delete;

  /** Moves to the posture [rad] (empty: the model's default), calibrates, saves and returns to
   * IDLE. Needs IDLE mode; blocks for the whole sequence. */
  void CalibrateJointTorqueSensors(const std::vector<double>& cali_posture);
  PtpConfig ptp_config() const;
  /** Takes effect after the control box is rebooted. */
  void SetPtpConfig(const PtpConfig& config);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
