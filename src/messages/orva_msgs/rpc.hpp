/*
 * Declares the request and reply messages of the operations protocol, with ToolRecord as the tool
 * parameters that either one can carry. A request carries a 16-bit cmd_id and the reply echoes it
 * in a 32-bit field. Both messages hold typed containers for arguments or results. The byte
 * containers are the only fields visited with an explicit bound, and the request's text is a
 * fixed_string limited to kRequestTextBound.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "messages/accessors.hpp"
#include "messages/pub_sub_type.hpp"

namespace orva_msgs::msg {

// Bound of the raw byte containers; it enters the maximum size only.
inline constexpr std::size_t kByteContainerBound = 1000000;
// Bound of the request's single text argument.
inline constexpr std::size_t kRequestTextBound = 10000;

// Wire form of a tool's parameters.
class ToolRecord : public ostrel::messages::Record<ToolRecord> {
  // name is an unbounded std::string, unlike the request's text.
  OSTREL_MSG_OBJECT(name, std::string)
  OSTREL_MSG_VALUE(mass, float)
  OSTREL_MSG_OBJECT(com, std::array<float, 3>)
  OSTREL_MSG_OBJECT(inertia, std::array<float, 6>)
  OSTREL_MSG_OBJECT(tcp_location, std::array<float, 7>)

 public:
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&ToolRecord::name_);
    visit(&ToolRecord::mass_);
    visit(&ToolRecord::com_);
    visit(&ToolRecord::inertia_);
    visit(&ToolRecord::tcp_location_);
  }
};

// Request of the operations protocol.
class RPCRequest : public ostrel::messages::Record<RPCRequest> {
  // Because this field is 16-bit, every request id fits the reply's wider cmd_id field.
  OSTREL_MSG_VALUE(cmd_id, std::uint16_t)
  OSTREL_MSG_OBJECT(int_container, std::vector<std::int32_t>)
  OSTREL_MSG_OBJECT(float_container, std::vector<float>)
  OSTREL_MSG_OBJECT(string_container, std::vector<std::string>)
  OSTREL_MSG_OBJECT(text, ostrel::messages::fixed_string<kRequestTextBound>)
  OSTREL_MSG_OBJECT(byte_container, std::vector<std::uint8_t>)
  OSTREL_MSG_OBJECT(tool, ToolRecord)

 public:
  static constexpr const char* kTypeName = "orva_msgs::msg::dds_::RPCRequest_";
  static constexpr bool kIsPlain = false;

  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&RPCRequest::cmd_id_);
    visit(&RPCRequest::int_container_);
    visit(&RPCRequest::float_container_);
    visit(&RPCRequest::string_container_);
    visit(&RPCRequest::text_);
    // kByteContainerBound is passed as a second argument here, the only bounded container in the
    // request. The other vectors are visited without one.
    visit(&RPCRequest::byte_container_, kByteContainerBound);
    visit(&RPCRequest::tool_);
  }
};

// Reply of the operations protocol.
class RPCReply : public ostrel::messages::Record<RPCReply> {
  // This field is 32-bit while the request's is 16-bit. Accepted casts both to uint32 before
  // comparing them.
  OSTREL_MSG_VALUE(cmd_id, std::uint32_t)
  OSTREL_MSG_VALUE(success, bool)
  OSTREL_MSG_OBJECT(int_container, std::vector<std::int32_t>)
  OSTREL_MSG_OBJECT(float_container, std::vector<float>)
  OSTREL_MSG_OBJECT(string_container, std::vector<std::string>)
  OSTREL_MSG_OBJECT(byte_container, std::vector<std::uint8_t>)
  OSTREL_MSG_OBJECT(tool, ToolRecord)

 public:
  static constexpr const char* kTypeName = "orva_msgs::msg::dds_::RPCReply_";
  static constexpr bool kIsPlain = false;

  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&RPCReply::cmd_id_);
    visit(&RPCReply::success_);
    visit(&RPCReply::int_container_);
    visit(&RPCReply::float_container_);
    visit(&RPCReply::string_container_);
    // The reply's byte container takes the same bound as the request's.
    visit(&RPCReply::byte_container_, kByteContainerBound);
    visit(&RPCReply::tool_);
  }
};

using RPCRequestPubSubType = ostrel::messages::PubSubType<RPCRequest>;
using RPCReplyPubSubType = ostrel::messages::PubSubType<RPCReply>;

}  // namespace orva_msgs::msg
