// The running plan's state arrives as a data-server reply: any reply must fill a PlanInfo, be
// refused with a failed result, or fail to convert a number with std::invalid_argument or
// std::out_of_range; nothing else.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "client/bexa_data_rpc.hpp"
#include "payload_channel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostrel::orva_impl::BexaDataRpc rpc;
  ostrel::fuzz::AnswerWith(rpc, data, size);
  ostrel::orva::PlanInfo info;
  try {
    rpc.GetPlanInfo(info);
  } catch (const std::invalid_argument&) {
  } catch (const std::out_of_range&) {
  }
  return 0;
}
