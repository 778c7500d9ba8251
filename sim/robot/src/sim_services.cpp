/*
 * Builds the two devices the simulator offers by default. The gripper carries six parameters, each
 * holding one float. The sensor's parameters put values in different initialiser positions,
 * including one with several values and one left empty. One of them also sets the trailing `true`
 * member.
 */
#include "ostrel/sim/sim_services.hpp"

namespace ostrel::sim {

std::vector<SimDevice> DefaultDevices() {
  // Puts the value in the third position of `SimDeviceParam`, the same slot that "gain" and
  // "offsets" use for float values.
  auto single = [](const char* name, float value) { return SimDeviceParam{name, {}, {value}, {}}; };
  SimDevice gripper{
      "Gripper-Sim",
      false,
      true,
      true,
      {single("minWidth", 0.0f), single("maxWidth", 0.1f), single("minVel", 0.01f),
       single("maxVel", 0.2f), single("minForce", -40.0f), single("maxForce", 40.0f)}};
  SimDevice sensor{"Sensor-Sim",
                   false,
                   true,
                   false,
                   {{"rate", {100}, {}, {}},
                    {"gain", {}, {0.5f}, {}},
                    {"model", {}, {}, {"S-1"}},
                    {"offsets", {}, {1.0f, 2.0f, 3.0f}, {}},
                    {"axes", {}, {}, {"x", "y", "z"}},
                    {"reserved", {}, {}, {}},
                    {"secret", {}, {}, {}, true}}};
  return {gripper, sensor};
}

}  // namespace ostrel::sim
