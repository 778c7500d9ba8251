// The server side of one request/reply protocol: logs each request as it arrives, answers it on
// a worker thread through the command's handler, shaped by the test's script for that id, and
// logs each reply as it is written.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <fastdds/dds/domain/DomainParticipant.hpp>

#include "middleware/fastdds_publisher.hpp"
#include "ostrel/sim/reply_script.hpp"
#include "protocols.hpp"
#include "sample_reader.hpp"

namespace ostrel::sim {

// Requests go from the DDS reader callback through incoming_ to one worker thread, which runs the
// handler and queues timed replies in outgoing_. The same thread later writes each reply when it
// is due. One mutex guards all queues, scripts and logs. unsettled_ counts requests that are not
// finished, so a test can wait for it to reach zero.
template <typename Protocol>
class Responder {
 public:
  using Request = typename Protocol::Request;
  using Reply = typename Protocol::Reply;
  using Script = ReplyScript<Reply>;

  Responder(SimCore& core, eprosima::fastdds::dds::DomainParticipant* participant,
            const std::string& suffix, const HandlerTable<Protocol>& handlers)
      : core_(core), handlers_(handlers) {
    const std::string base = std::string(Protocol::kTopicPrefix) + suffix;
    // The publisher is created before the worker starts because Run writes through publisher_. The
    // reader comes last, so no callback can arrive before the publisher and the worker exist.
    publisher_ =
        std::make_shared<middleware2::FastDDSPublisher<typename Protocol::ReplyPubSubType>>(
            participant, base + "_reply");
    publisher_->Init(10);
    worker_ = std::thread([this] { Run(); });
    reader_ = std::make_unique<SampleReader<typename Protocol::RequestPubSubType>>(
        participant, base + "_request", ReliableQos,
        [this](const Request& request) { OnRequest(request); });
  }

  ~Responder() {
    // The reader goes first so that no OnRequest callback touches this object after the worker is
    // gone. Replies still waiting in outgoing_ when stop_ is set are not written.
    reader_.reset();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }

  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // A standing script answers every request with this id until ClearScripts runs. Queued scripts
  // for the same id take precedence while any remain.
  void SetScript(std::uint16_t cmd_id, Script script) {
    std::lock_guard<std::mutex> lock(mutex_);
    standing_[cmd_id] = std::move(script);
  }

  // Queued scripts are used one per request, in order. For example, queuing two scripts for an id
  // shapes that id's next two requests, then its standing script applies again.
  void Queue(std::uint16_t cmd_id, std::vector<Script> scripts) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& queue = queued_[cmd_id];
    for (auto& s : scripts) queue.push_back(std::move(s));
  }

  void ClearScripts() {
    std::lock_guard<std::mutex> lock(mutex_);
    standing_.clear();
    queued_.clear();
  }

  std::vector<Request> log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }

  std::size_t log_size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.size();
  }

  std::vector<Reply> replies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return replies_;
  }

  // Requests whose answer is not settled yet: not handled, or a reply (late ones included)
  // still to be written.
  std::size_t unsettled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unsettled_;
  }

  void ClearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
    replies_.clear();
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Outgoing {
    Reply reply;
    bool last;  // the request's answer is settled once this copy is written
  };
  using ReplyId =
      std::remove_cv_t<std::remove_reference_t<decltype(std::declval<Reply&>().cmd_id())>>;

  void OnRequest(const Request& request) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back(request);
      incoming_.push_back(request);
      // The count goes up here and comes down in Run after the last copy is written, or in Answer
      // when no copy is sent.
      ++unsettled_;
    }
    wake_.notify_all();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      // New requests are answered before any due reply is written. The lock is dropped around
      // Answer and Publish so OnRequest and the accessors never wait on a handler or on DDS.
      if (!incoming_.empty()) {
        Request request = std::move(incoming_.front());
        incoming_.pop_front();
        bool scripted = false;
        Script script = TakeScript(request.cmd_id(), scripted);
        lock.unlock();
        Answer(request, script, scripted);
        lock.lock();
        continue;
      }
      // outgoing_ is ordered by due time. Equal times keep their insertion order in a multimap, so
      // the copies of one reply go out in order and the one marked last goes last.
      if (!outgoing_.empty() && outgoing_.begin()->first <= Clock::now()) {
        Outgoing out = std::move(outgoing_.begin()->second);
        outgoing_.erase(outgoing_.begin());
        lock.unlock();
        publisher_->Publish(out.reply);
        lock.lock();
        replies_.push_back(std::move(out.reply));
        if (out.last) --unsettled_;
        continue;
      }
      if (outgoing_.empty()) {
        // With nothing scheduled the worker sleeps until notified. Otherwise it wakes at the
        // earliest due time or on a new request.
        wake_.wait(lock);
      } else {
        wake_.wait_until(lock, outgoing_.begin()->first);
      }
    }
  }

  // Called with the mutex held.
  Script TakeScript(std::uint16_t cmd_id, bool& scripted) {
    // The script is chosen when the worker takes the request, not when the request arrives. A
    // script set in between therefore still applies.
    auto queue = queued_.find(cmd_id);
    if (queue != queued_.end() && !queue->second.empty()) {
      Script script = std::move(queue->second.front());
      queue->second.pop_front();
      scripted = true;
      return script;
    }
    auto standing = standing_.find(cmd_id);
    scripted = standing != standing_.end();
    return scripted ? standing->second : Script{};
  }

  void Answer(const Request& request, const Script& script, bool scripted) {
    Reply reply;
    bool ok = false;
    // When the script denies success, the handler never runs and the reply reports failure.
    if (script.success) {
      const auto handler = handlers_.find(request.cmd_id());
      // An id without a handler is unknown to the controller unless a test scripted it.
      ok = handler != handlers_.end() ? handler->second(core_, request, reply) : scripted;
    }
    // A scripted body replaces everything the handler put in the reply. cmd_id and success are
    // then set on top of that body.
    if (script.body) reply = *script.body;
    reply.cmd_id(static_cast<ReplyId>(script.cmd_id.value_or(request.cmd_id())));
    reply.success(ok);
    const auto due = Clock::now() + script.delay;
    // A script that is not sent yields no copies. For example, copies 3 queues three identical
    // replies at one due time, and only the third one settles the request.
    const int copies = script.sent ? script.copies : 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int i = 0; i < copies; ++i) outgoing_.emplace(due, Outgoing{reply, i + 1 == copies});
      // With no copy to write, the request is settled right away.
      if (copies <= 0) --unsettled_;
    }
    wake_.notify_all();
  }

  SimCore& core_;
  const HandlerTable<Protocol>& handlers_;
  std::shared_ptr<middleware2::FastDDSPublisher<typename Protocol::ReplyPubSubType>> publisher_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::deque<Request> incoming_;
  std::multimap<Clock::time_point, Outgoing> outgoing_;
  std::map<std::uint16_t, Script> standing_;
  std::map<std::uint16_t, std::deque<Script>> queued_;
  std::vector<Request> log_;
  std::vector<Reply> replies_;
  std::size_t unsettled_ = 0;
  std::thread worker_;
  std::unique_ptr<SampleReader<typename Protocol::RequestPubSubType>> reader_;
};

}  // namespace ostrel::sim
