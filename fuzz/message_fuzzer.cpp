// Message payloads come off the network: any bytes must decode or be refused without crashing,
// and whatever decodes must encode again to a payload that decodes and encodes to the same bytes.
// Built once per message type; OSTREL_FUZZ_MESSAGE names it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "messages/orva_msgs/motion_commands.hpp"
#include "messages/orva_msgs/realtime_states.hpp"
#include "messages/orva_msgs/rpc.hpp"
#include "messages/ostrel_bexa_msgs/basic_stream_data.hpp"
#include "messages/ostrel_bexa_msgs/event_log.hpp"
#include "messages/ostrel_bexa_msgs/extra_stream_data.hpp"
#include "messages/ostrel_bexa_msgs/rpc.hpp"
#include "messages/payload.hpp"
#include "messages/std_msgs/bool.hpp"

namespace {

using Message = OSTREL_FUZZ_MESSAGE;

std::vector<std::uint8_t> Encode(const Message& message) {
  std::vector<std::uint8_t> bytes(Message::getCdrSerializedSize(message) + 4);
  std::size_t length = 0;
  // A decoded message always fits the size it reports.
  if (!ostrel::messages::EncodePayload(message, bytes.data(), bytes.size(), &length)) std::abort();
  bytes.resize(length);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Message decoded;
  if (!ostrel::messages::DecodePayload(data, size, decoded)) return 0;
  const std::vector<std::uint8_t> encoded = Encode(decoded);
  Message again;
  if (!ostrel::messages::DecodePayload(encoded, again)) std::abort();
  if (Encode(again) != encoded) std::abort();
  return 0;
}
