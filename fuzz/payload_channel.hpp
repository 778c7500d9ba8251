#pragma once

// A request/reply channel whose every reply is the fuzz input read as a reply payload, so the
// reply decoders behind a request run on whatever bytes a robot could send.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "client/rpc_channel.hpp"
#include "messages/payload.hpp"

namespace ostrel::fuzz {

template <class Request, class Reply>
class PayloadChannel : public orva_impl::RpcChannel<Request, Reply> {
 public:
  PayloadChannel(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Call(const Request&, Reply& reply, double) override {
    return messages::DecodePayload(data_, size_, reply);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Makes every reply `rpc` receives the given bytes.
template <class Rpc>
void AnswerWith(Rpc& rpc, const std::uint8_t* data, std::size_t size) {
  rpc.UseChannel(
      std::make_shared<PayloadChannel<typename Rpc::Request, typename Rpc::Reply>>(data, size));
}

}  // namespace ostrel::fuzz
