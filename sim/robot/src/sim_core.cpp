/*
 * Runs the simulated controller: the constructor creates two middleware nodes, the stream and
 * event writers, the two protocol responders and the two readers, and starts the streaming thread
 * last. The streaming thread advances `state_` (`FollowTarget`, `ApplyTimedChanges`) and publishes
 * the real-time states sample and the basic and extra stream samples, each on its own period.
 * Reader callbacks apply motion commands to the same state and append to the logs. `state_mutex_`
 * guards the state, `log_mutex_` guards the logs, and the paused and published counters are
 * atomics any thread may touch. The destructor stops and joins the thread before it drops the
 * readers and responders.
 */
#include "sim_core.hpp"

#include <algorithm>
#include <utility>

#include "command_handlers.hpp"
#include "motion.hpp"
#include "robot_description.hpp"
#include "state_messages.hpp"

namespace ostrel::sim {
namespace {

// Replaces every '-' with '_', so "AB-12-3" becomes "AB_12_3"; the result ends every topic name
// this object creates.
std::string SuffixOf(std::string serial) {
  std::replace(serial.begin(), serial.end(), '-', '_');
  return serial;
}

// The enumerator's value indexes the three-element `paused_` and `published_` arrays.
std::size_t IndexOf(Stream stream) { return static_cast<std::size_t>(stream); }

// Writers on the real-time node are set up through `InitRealtime`, while the event writer below
// uses `Init` instead.
template <typename PubSubType>
std::shared_ptr<middleware2::FastDDSPublisher<PubSubType>> MakeRealtimeWriter(
    middleware2::RealtimeUdpNode& node, const std::string& topic) {
  auto writer =
      std::make_shared<middleware2::FastDDSPublisher<PubSubType>>(node.participant(), topic);
  writer->InitRealtime(true);
  return writer;
}

std::chrono::steady_clock::duration PeriodOf(double rate_hz) {
  // The negated test also catches NaN, so a zero, negative or NaN rate all get a one-year period
  // whose deadline never comes during a run. For example, 500 Hz gives 2 ms.
  if (!(rate_hz > 0.0)) return std::chrono::hours(24 * 365);  // a stream that never runs
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / rate_hz));
}

}  // namespace

// Members initialise in header declaration order, so `options_` is already moved in when `suffix_`
// and `state_` read from it. `last_step_` starts at construction time, so the first follow step
// covers the time until the thread's first pass.
SimCore::SimCore(SimOptions options)
    : options_(std::move(options)),
      suffix_(SuffixOf(options_.serial)),
      state_(InitialState(options_)),
      last_step_(Clock::now()),
      default_node_("ostrel_sim_robot_default_node", 0, options_.domain, options_.whitelist),
      realtime_node_("ostrel_sim_robot_rt_udp_node", options_.domain, options_.whitelist) {
  realtime_states_pub_ = MakeRealtimeWriter<orva_msgs::msg::RealtimeStatesPubSubType>(
      realtime_node_, "ostrel_orva/rt_states/" + suffix_);
  basic_pub_ = MakeRealtimeWriter<ostrel_bexa_msgs::msg::AllBasicStreamDataPubSubType>(
      realtime_node_, "ostrel_bexa/basic_stream_data/" + suffix_);
  extra_pub_ = MakeRealtimeWriter<ostrel_bexa_msgs::msg::AllExtraStreamDataPubSubType>(
      realtime_node_, "ostrel_bexa/extra_stream_data/" + suffix_);
  event_pub_ =
      std::make_shared<middleware2::FastDDSPublisher<ostrel_bexa_msgs::msg::EventLogPubSubType>>(
          default_node_.participant(), "ostrel_bexa/robot_log/" + suffix_);
  event_pub_->Init(10);

  // Both responders receive `*this` and their handler table, and both share the default node's
  // participant.
  orva_ = std::make_unique<Responder<OrvaProtocol>>(*this, default_node_.participant(), suffix_,
                                                    OrvaHandlers());
  bexa_ = std::make_unique<Responder<BexaProtocol>>(*this, default_node_.participant(), suffix_,
                                                    BexaHandlers());
  // Deep enough for every command of a burst at the client's real-time rate.
  motion_reader_ = std::make_unique<SampleReader<orva_msgs::msg::MotionCommandsPubSubType>>(
      realtime_node_.participant(), "ostrel_orva/motion_commands/" + suffix_,
      [](const ReaderQos& base) { return DeepBestEffortQos(base, 1000); },
      [this](const orva_msgs::msg::MotionCommands& c) { OnMotionCommand(c); });
  heartbeat_reader_ = std::make_unique<SampleReader<std_msgs::msg::BoolPubSubType>>(
      default_node_.participant(), "ostrel_orva/heartbeat/" + suffix_, ReliableQos,
      [this](const std_msgs::msg::Bool& b) { OnHeartbeat(b); });

  // Started only after every writer, reader and responder exists, because `StreamLoop` publishes
  // through them from its first pass.
  streamer_ = std::thread([this] { StreamLoop(); });
}

// `stop_` is set under `stop_mutex_` so the wait predicate in `StreamLoop` cannot miss it. The
// join comes before the resets because the thread uses these endpoints. The readers, whose
// callbacks capture `this`, go first.
SimCore::~SimCore() {
  {
    std::lock_guard<std::mutex> lock(stop_mutex_);
    stop_ = true;
  }
  stop_cv_.notify_all();
  streamer_.join();
  heartbeat_reader_.reset();
  motion_reader_.reset();
  bexa_.reset();
  orva_.reset();
}

// Returns a copy taken under the lock, so the caller never sees a half-applied edit.
SimState SimCore::state() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return state_;
}

// `edit` runs with `state_mutex_` held, so it must not call `state()` or `Update`; the mutex is
// not recursive and the call would deadlock.
void SimCore::Update(const std::function<void(SimState&)>& edit) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  const std::vector<double> q = state_.q;
  const std::vector<double> target = state_.q_target;
  edit(state_);
  // If the edit moved `q` but left `q_target` as it was, the target snaps to the new position. For
  // example, with `q` {0,0} and target {0,0}, setting `q` to {1,1} also makes the target {1,1`}`.
  // If the edit sets both, both are kept.
  if (state_.q != q && state_.q_target == target) state_.q_target = state_.q;
}

// Both the streaming thread and handlers call this. `realtime_write_mutex_` serialises them over
// the shared `realtime_msg_` and writer. The state lock is held only while filling, not while
// publishing.
void SimCore::PublishRealtimeStates() {
  if (paused_[IndexOf(Stream::kRealtimeStates)]) return;
  std::lock_guard<std::mutex> write_lock(realtime_write_mutex_);
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    FillRealtimeStates(state_, realtime_msg_);
  }
  // The counter only grows when `Publish` reports success.
  if (realtime_states_pub_->Publish(realtime_msg_)) ++published_[IndexOf(Stream::kRealtimeStates)];
}

// Only the streaming thread calls this, so the reused messages need no write lock. Each paused
// flag is read once so that filling and publishing agree even if `Pause` runs in between.
void SimCore::PublishStreamData() {
  const bool basic = !paused_[IndexOf(Stream::kBasicStreamData)];
  const bool extra = !paused_[IndexOf(Stream::kExtraStreamData)];
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (basic) FillBasicStreamData(state_, std::chrono::system_clock::now(), basic_msg_);
    if (extra) FillExtraStreamData(state_, extra_msg_);
  }
  if (basic && basic_pub_->Publish(basic_msg_)) ++published_[IndexOf(Stream::kBasicStreamData)];
  if (extra && extra_pub_->Publish(extra_msg_)) ++published_[IndexOf(Stream::kExtraStreamData)];
}

// `stop_` is only read with `stop_mutex_` held. The lock is dropped for the step and the
// publishing so the destructor can take it meanwhile.
void SimCore::StreamLoop() {
  const auto realtime_period = PeriodOf(options_.realtime_states_rate_hz);
  const auto stream_period = PeriodOf(options_.stream_data_rate_hz);
  auto next_realtime = Clock::now();
  auto next_stream = next_realtime;
  std::unique_lock<std::mutex> stop_lock(stop_mutex_);
  while (!stop_) {
    stop_lock.unlock();
    const auto now = Clock::now();
    {
      std::lock_guard<std::mutex> lock(state_mutex_);
      // The step length is the wall time since the previous pass, so an irregular wake-up gives a
      // longer or shorter step rather than a fixed one.
      FollowTarget(std::chrono::duration<double>(now - last_step_).count(),
                   options_.follow_time_constant_s, state_);
      ApplyTimedChanges(now, state_);
      last_step_ = now;
    }
    // A late wake-up skips the samples it missed rather than sending a burst.
    if (now >= next_realtime) {
      PublishRealtimeStates();
      // With a 2 ms period, a deadline at 10 ms and a wake at 15 ms, the next deadline becomes 15
      // ms rather than 12 ms, so the 12 and 14 ms samples are never sent.
      next_realtime = std::max(next_realtime + realtime_period, now);
    }
    if (now >= next_stream) {
      PublishStreamData();
      next_stream = std::max(next_stream + stream_period, now);
    }
    stop_lock.lock();
    // Sleeps until the earlier of the two deadlines; the predicate ends the wait at once on stop
    // and absorbs spurious wake-ups.
    stop_cv_.wait_until(stop_lock, std::min(next_realtime, next_stream), [this] { return stop_; });
  }
}

// The flag is atomic and takes effect at the next publish of that stream; a sample already being
// filled still goes out.
void SimCore::Pause(Stream stream, bool paused) { paused_[IndexOf(stream)] = paused; }

std::uint64_t SimCore::published(Stream stream) const { return published_[IndexOf(stream)]; }

// The message is built outside the lock; `event_mutex_` only serialises callers on the shared
// event writer, so any thread may call this.
void SimCore::PublishEvent(const SimEvent& event) {
  ostrel_bexa_msgs::msg::EventLog msg;
  msg.level(event.level);
  msg.id(event.id);
  msg.description(event.description);
  msg.consequences(event.consequences);
  msg.probable_causes(event.probable_causes);
  msg.recommended_actions(event.recommended_actions);
  std::lock_guard<std::mutex> lock(event_mutex_);
  event_pub_->Publish(msg);
}

void SimCore::OnMotionCommand(const orva_msgs::msg::MotionCommands& command) {
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    // Lateness is judged against the receipt time before the command changes the state.
    CountLateCommand(command, Clock::now(), state_);
    ApplyMotionCommand(command, state_);
  }
  // The state lock is released before the log lock is taken, so this callback never holds both.
  std::lock_guard<std::mutex> lock(log_mutex_);
  motion_log_.push_back(command);
  // The receipt time is read again here, after the state update, so it is slightly later than the
  // time used for the lateness count.
  received_.push_back({command.seq_num(), command.mode(), SteadyNs(Clock::now())});
}

void SimCore::OnHeartbeat(const std_msgs::msg::Bool& heartbeat) {
  std::lock_guard<std::mutex> lock(log_mutex_);
  heartbeat_log_.push_back({Clock::now(), heartbeat.data()});
}

// Each log accessor returns a copy or a size taken under `log_mutex_`.
std::vector<orva_msgs::msg::MotionCommands> SimCore::motion_commands() const {
  std::lock_guard<std::mutex> lock(log_mutex_);
  return motion_log_;
}

std::vector<ReceivedCommand> SimCore::received_commands() const {
  std::lock_guard<std::mutex> lock(log_mutex_);
  return received_;
}

std::size_t SimCore::motion_command_count() const {
  std::lock_guard<std::mutex> lock(log_mutex_);
  return motion_log_.size();
}

std::vector<HeartbeatRecord> SimCore::heartbeats() const {
  std::lock_guard<std::mutex> lock(log_mutex_);
  return heartbeat_log_;
}

std::size_t SimCore::heartbeat_count() const {
  std::lock_guard<std::mutex> lock(log_mutex_);
  return heartbeat_log_.size();
}

// The three local logs are cleared together under one lock. The responder logs are cleared
// afterwards, not atomically with them. Publish counters and the state are left as they are.
void SimCore::ClearLogs() {
  {
    std::lock_guard<std::mutex> lock(log_mutex_);
    motion_log_.clear();
    received_.clear();
    heartbeat_log_.clear();
  }
  orva_->ClearLog();
  bexa_->ClearLog();
}

}  // namespace ostrel::sim
