/*
 * These are fixed 16-bit command ids that OperationsRPC writes into a request's cmd_id to choose
 * the operation the robot runs. A separate set serves the data server's protocol. The values must
 * match the peer exactly. The two sets overlap in value, so an id has meaning only within its own
 * protocol.
 */
#pragma once

#include <cstdint>

namespace ostrel {
namespace orva_impl {

// Command ids of the robot's operations protocol (OperationsRPC).
namespace orva_cmd {
// The values are the wire contract, so renumbering any constant makes the robot run a different
// operation or refuse the request.
constexpr std::uint16_t kEnable = 1;
constexpr std::uint16_t kClearFault = 2;
// GetServerVersion sends this id alone and reads the first string of the reply.
constexpr std::uint16_t kServerVersion = 3;
constexpr std::uint16_t kDownloadUrdf = 5;
constexpr std::uint16_t kRobotInfo = 6;
constexpr std::uint16_t kSwitchMode = 7;
constexpr std::uint16_t kSetDigitalOutputs = 8;
constexpr std::uint16_t kBrake = 9;
constexpr std::uint16_t kCheckReachable = 10;
constexpr std::uint16_t kGetGlobalVariables = 11;
constexpr std::uint16_t kSetGlobalVariables = 12;
constexpr std::uint16_t kLockExternalAxes = 13;
constexpr std::uint16_t kSyncWithPositioner = 14;
constexpr std::uint16_t kSetVelocityScale = 20;
// Ids 21 to 28 drive primitives and plans, including pausing, resuming, stopping and breakpoint
// stepping.
constexpr std::uint16_t kExecutePrimitive = 21;
constexpr std::uint16_t kExecutePlan = 22;
constexpr std::uint16_t kPlanList = 23;
constexpr std::uint16_t kPausePlan = 24;
constexpr std::uint16_t kResumePlan = 25;
constexpr std::uint16_t kStopPlan = 26;
constexpr std::uint16_t kSetBreakpointMode = 27;
constexpr std::uint16_t kStepBreakpoint = 28;
constexpr std::uint16_t kAddTool = 30;
constexpr std::uint16_t kUpdateTool = 31;
constexpr std::uint16_t kRemoveTool = 32;
constexpr std::uint16_t kSwitchTool = 33;
// GetToolParams picks kCurrentToolParams for an empty tool name. Otherwise it picks
// kNamedToolParams and puts the name in the request's tool.
constexpr std::uint16_t kCurrentToolParams = 34;
constexpr std::uint16_t kNamedToolParams = 35;
constexpr std::uint16_t kToolList = 36;
// For this id, GetCalibratedPayload reads mass, centre of mass and inertia from the reply's tool,
// but not the TCP location.
constexpr std::uint16_t kCalibratedPayload = 37;
constexpr std::uint16_t kDeviceList = 40;
constexpr std::uint16_t kEnableDevice = 41;
constexpr std::uint16_t kDeviceCommand = 42;
// GetDeviceParams first asks for the names with kDeviceParamNames. It then sends one
// kDeviceParamValue request per name.
constexpr std::uint16_t kDeviceParamNames = 43;
constexpr std::uint16_t kDeviceParamValue = 44;
constexpr std::uint16_t kDeviceState = 45;
constexpr std::uint16_t kAddWorkCoord = 50;
constexpr std::uint16_t kUpdateWorkCoord = 51;
constexpr std::uint16_t kRemoveWorkCoord = 52;
constexpr std::uint16_t kWorkCoordPose = 53;
constexpr std::uint16_t kWorkCoordList = 54;
constexpr std::uint16_t kTrajFileList = 60;
constexpr std::uint16_t kUploadTrajFile = 61;
constexpr std::uint16_t kDownloadTrajFile = 62;
constexpr std::uint16_t kProjectList = 63;
constexpr std::uint16_t kUploadProject = 64;
constexpr std::uint16_t kDownloadProject = 65;
constexpr std::uint16_t kDownloadCollisionMesh = 66;
constexpr std::uint16_t kSetCartesianImpedance = 70;
constexpr std::uint16_t kSetJointImpedance = 71;
constexpr std::uint16_t kSetMaxContactWrench = 72;
constexpr std::uint16_t kSetNullSpacePosture = 73;
constexpr std::uint16_t kSetNullSpaceObjectives = 74;
constexpr std::uint16_t kSetJointInertiaScale = 75;
constexpr std::uint16_t kSetMaxContactTorque = 76;
constexpr std::uint16_t kSetForceControlAxis = 80;
constexpr std::uint16_t kSetForceControlFrame = 81;
constexpr std::uint16_t kSetPassiveForceControl = 82;
constexpr std::uint16_t kSetJointPositionLimits = 100;
constexpr std::uint16_t kSetJointVelocityNormalLimits = 101;
constexpr std::uint16_t kSetJointVelocityReducedLimits = 102;
constexpr std::uint16_t kSetJointOutputTorqueRegulator = 103;
constexpr std::uint16_t kCalibrateJointTorqueSensors = 110;
// GetPtpConfig expects exactly three ints and one string back, and SetPtpConfig sends the same
// layout.
constexpr std::uint16_t kGetPtpConfig = 111;
constexpr std::uint16_t kSetPtpConfig = 112;
}  // namespace orva_cmd

// Command ids of the data server's protocol (BexaDataRpc).
namespace bexa_cmd {
// This shares its name with orva_cmd::kServerVersion but has a different value, because it belongs
// to the other protocol.
constexpr std::uint16_t kServerVersion = 1;
constexpr std::uint16_t kPrimitiveStates = 2;
constexpr std::uint16_t kPlanInfo = 3;
constexpr std::uint16_t kConfigurationScore = 8;
}  // namespace bexa_cmd

}  // namespace orva_impl
}  // namespace ostrel
