#pragma once

// A blocking call over a pair of DDS topics: the request is written on "<base>_request" and the
// caller waits, for a bounded time, for a sample on "<base>_reply". Matching a reply to its
// request is the caller's duty: any reply that arrives while a call waits completes it, so a
// late reply to an earlier, timed-out request completes the next call.

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "middleware/creation_pause.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/fastdds_subscriber.hpp"

namespace ostrel::middleware2 {

template <typename RequestPubSubType, typename ReplyPubSubType>
class FastDDSRpcClient {
 public:
  using Request = MessageOf<RequestPubSubType>;
  using Reply = MessageOf<ReplyPubSubType>;

  // Both endpoints use the reliable profile at depth 10, each followed by a 100 ms pause.
  // Throws what their set-up throws (std::runtime_error).
  FastDDSRpcClient(eprosima::fastdds::dds::DomainParticipant* participant,
                   const std::string& topic_name) {
    request_publisher_ =
        std::make_shared<FastDDSPublisher<RequestPubSubType>>(participant, topic_name + "_request");
    request_publisher_->Init(10);
    PauseAfterCreation();
    reply_subscriber_ = std::make_shared<FastDDSSubscriber<ReplyPubSubType>>(
        participant, topic_name + "_reply", [this] { OnReply(); }, &incoming_, 1);
    reply_subscriber_->Init(10);
    PauseAfterCreation();
  }

  // The members are declared so that the reply subscriber goes first (no sample is taken and
  // no OnReply runs any more), then the request publisher, then the buffers.
  virtual ~FastDDSRpcClient() = default;

  FastDDSRpcClient(const FastDDSRpcClient&) = delete;
  FastDDSRpcClient& operator=(const FastDDSRpcClient&) = delete;

  // True when a reply arrived within `timeout_sec` and was copied into `reply`; false when the
  // request could not be written or no reply came in time. An infinite time-out waits for ever.
  // Calls on one client run one after another.
  bool Call(const Request& request, Reply& reply, double timeout_sec) {
    std::lock_guard<std::mutex> call_lock(call_mutex_);
    // Written as a negation so that NaN is refused as well.
    if (!(timeout_sec >= DBL_EPSILON)) {
      throw std::invalid_argument("timeout_sec must be greater than 0");
    }
    std::future<bool> done;
    {
      std::lock_guard<std::mutex> lock(reply_mutex_);
      pending_ = std::promise<bool>();
      done = pending_.get_future();
    }
    waiting_ = true;
    if (!request_publisher_->Publish(request)) {
      waiting_ = false;
      return false;
    }
    const bool arrived = Wait(done, timeout_sec);
    if (arrived) {
      std::lock_guard<std::mutex> lock(reply_mutex_);
      reply = reply_buffer_;
    }
    waiting_ = false;
    return arrived;
  }

 private:
  static bool Wait(std::future<bool>& done, double timeout_sec) {
    if (std::fabs(timeout_sec) > DBL_MAX) {
      done.wait();
      return true;
    }
    if (done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return true;
    const double ms = timeout_sec * 1000.0;
    const std::uint32_t count = ms >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(ms);
    if (count == 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(count);
    return done.wait_until(deadline) == std::future_status::ready;
  }

  // Runs on the DDS listener thread right after a reply was taken into `incoming_`. The reply
  // is swapped into the buffer and the call completed under `reply_mutex_`, so a caller never
  // copies a buffer that is being written.
  void OnReply() {
    std::lock_guard<std::mutex> lock(reply_mutex_);
    std::swap(incoming_, reply_buffer_);
    if (!waiting_) return;
    try {
      pending_.set_value(true);
    } catch (const std::future_error&) {
      // A second reply during the same wait: the call is already complete.
    }
  }

  std::mutex reply_mutex_;  // hand-over of a reply: buffer swap, promise set and replaced, copy
  Reply incoming_;          // the reply subscriber takes each sample into this
  Reply reply_buffer_;      // the latest reply
  std::promise<bool> pending_;
  std::atomic<bool> waiting_{false};
  std::mutex call_mutex_;  // held for a whole call, its wait included
  std::shared_ptr<FastDDSPublisher<RequestPubSubType>> request_publisher_;
  std::shared_ptr<FastDDSSubscriber<ReplyPubSubType>> reply_subscriber_;
};

}  // namespace ostrel::middleware2
