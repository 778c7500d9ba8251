/*
 * Request and reply of a command protocol, each with its own DDS type name and type support,
 * encoded in the order their VisitMembers lists.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "messages/accessors.hpp"
#include "messages/pub_sub_type.hpp"

namespace ostrel_bexa_msgs::msg {

// Request of the data-server protocol.
class RPCRequest : public ostrel::messages::Record<RPCRequest> {
  OSTREL_MSG_VALUE(cmd_id, std::uint16_t)

 public:
  static constexpr const char* kTypeName = "ostrel_bexa_msgs::msg::dds_::RPCRequest_";
  // A lone uint16 has a fixed layout. Its maximum size of 2 rounds to 4, and the 4-byte header
  // brings TypeSize to 8.
  static constexpr bool kIsPlain = true;

  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&RPCRequest::cmd_id_);
  }
};

// Reply of the data-server protocol.
class RPCReply : public ostrel::messages::Record<RPCReply> {
  OSTREL_MSG_VALUE(cmd_id, std::uint16_t)
  OSTREL_MSG_VALUE(success, bool)
  OSTREL_MSG_OBJECT(string_container, std::vector<std::string>)
  OSTREL_MSG_OBJECT(float_container, std::vector<float>)

 public:
  static constexpr const char* kTypeName = "ostrel_bexa_msgs::msg::dds_::RPCReply_";
  // Not plain: the reply holds a sequence of texts and a sequence of floats whose lengths vary per
  // sample.
  static constexpr bool kIsPlain = false;

  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    // Byte layout: cmd_id at 0–1 and success at 2, then the text sequence count is aligned up to
    // offset 4.
    visit(&RPCReply::cmd_id_);
    visit(&RPCReply::success_);
    visit(&RPCReply::string_container_);
    visit(&RPCReply::float_container_);
  }
};

using RPCRequestPubSubType = ostrel::messages::PubSubType<RPCRequest>;
using RPCReplyPubSubType = ostrel::messages::PubSubType<RPCReply>;

}  // namespace ostrel_bexa_msgs::msg
