/*
 * Defines the name tables and fixed values exported by the orva API. These are status and mode
 * names in arrays, maps from numeric system-state and safety-controller codes to names, the client
 * and data-server version strings, and nominal joint stiffness vectors per robot family.
 * RequireOperational reads the status array by the enum's numeric value, so its entries must stay
 * in enum order.
 */
#include <ostrel/orva/data.hpp>

namespace ostrel {
namespace orva {

// Indexed by OperationalStatus value, so reordering these texts would print the wrong status in
// "not operational" errors.
const std::array<std::string, 12> kOperationalStatusNames = {
    "Unknown status",       "Ready",
    "System booting",       "E-Stop not released",
    "Not enabled",          "Releasing brakes",
    "Minor fault occurred", "Critical fault occurred",
    "In reduced state",     "In recovery state",
    "In Manual mode",       "In regular Auto mode",
};

const std::array<std::string, 13> kModeNames = {
    "UNKNOWN",
    "IDLE",
    "RT_JOINT_TORQUE",
    "RT_JOINT_IMPEDANCE",
    "NRT_JOINT_IMPEDANCE",
    "RT_JOINT_POSITION",
    "NRT_JOINT_POSITION",
    "NRT_PLAN_EXECUTION",
    "NRT_PRIMITIVE_EXECUTION",
    "RT_CARTESIAN_MOTION_FORCE",
    "NRT_CARTESIAN_MOTION_FORCE",
    "NRT_SUPER_PRIMITIVE",
    "AUTO_RECOVERY",
};

const std::unordered_map<int, std::string> kSystemStateNames = {
    {0, "UNKNOWN"},
    {1, "INIT"},
    {2, "STOPPED_MANUAL"},
    {3, "STOPPED_AUTO"},
    {4, "STOPPED_EXTERNAL_AUTO"},
    {5, "WORKING_EXTERNAL_AUTO"},
    {6, "WORKING_MANUAL_EXECUTE"},
    {7, "WORKING_AUTO_EXECUTE"},
    {8, "REWIND_EXTERNAL_AUTO"},
    {9, "REWIND_MANUAL"},
    {10, "REWIND_AUTO"},
    {11, "FREEDRIVE_MANUAL"},
    {12, "FREEDRIVE_AUTO"},
    {13, "FAULT_MANUAL"},
    {14, "FAULT_AUTO"},
    {15, "FAULT_EXTERNAL_AUTO"},
    {16, "RECOVERY_MANUAL"},
    {17, "RECOVERY_AUTO"},
    {18, "RECOVERY_EXTERNAL_AUTO"},
};

// Safety-controller codes are sparse, so a map keyed by code is used rather than an array.
// ToOperationalStatus switches on the same numbers, for example 72 for CAT_1_STOP and 136 for
// CAT_2_STOP.
const std::map<int, std::string> kSafetyControllerStateNames = {
    {-1, "UNKNOWN"},    {0, "STARTUP"},     {8, "SYNC"},         {9, "RECOVERY"},
    {10, "REDUCED"},    {12, "NORMAL"},     {14, "TRANSITION"},  {24, "RELEASE_BRAKE"},
    {40, "CAT_0_STOP"}, {72, "CAT_1_STOP"}, {136, "CAT_2_STOP"},
};

const std::string kClientVersion = "v1.9.4";

const std::string kDataServerVersion = "v1.4";

namespace {
// Used for both the first and the fourth entry of kNominalJointStiffness; each entry holds its own
// copy, so changing one does not change the other.
const std::vector<double> kTalvo4Stiffness = {6000, 6000, 4200, 4200, 1500, 1500, 1500};
}  // namespace

// The CorvaneL vector is its own entry, starting as a copy of the Talvo4 family's.
const std::array<std::vector<double>, 4> kNominalJointStiffness = {
    kTalvo4Stiffness,
    std::vector<double>{12000, 12000, 10000, 10000, 5000, 5000, 5000},
    std::vector<double>{6000, 6000, 6000},
    kTalvo4Stiffness,
};

}  // namespace orva
}  // namespace ostrel
