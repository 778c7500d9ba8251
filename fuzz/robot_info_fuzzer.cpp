// The robot's description arrives as an operations reply: any reply must fill a consistent
// RobotInfo or be refused with a failed result, never crash or throw.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "client/operations_rpc.hpp"
#include "payload_channel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostrel::orva_impl::OperationsRPC rpc;
  ostrel::fuzz::AnswerWith(rpc, data, size);
  ostrel::orva::RobotInfo info;
  if (!rpc.GetRobotInfo(info).ok) return 0;
  const std::size_t dof = info.DoF;
  if (info.DoF_e + info.DoF_m != dof || info.q_min.size() != dof || info.q_max.size() != dof ||
      info.dq_max.size() != dof || info.tau_max.size() != dof) {
    std::abort();
  }
  return 0;
}
