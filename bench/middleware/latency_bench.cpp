// One-way and round-trip latency between two processes, library endpoints side by side with
// the same exchange written directly on Fast-DDS (raw_stack.hpp):
//   - a 7-joint MotionCommands on the real-time profile, echoed back by the peer;
//   - a request/reply on the reliable profile.
// The peer stamps its receive time (steady clock, shared by both processes) into the echo.
//
// Run inside a private network namespace:
//   scripts/netns-run build/bench/middleware/middleware_latency_bench [samples] [rounds]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fastdds/dds/core/status/PublicationMatchedStatus.hpp>

#include "messages/orva_msgs/motion_commands.hpp"
#include "messages/orva_msgs/rpc.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/fastdds_rpc_client.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "middleware/nodes.hpp"
#include "raw_stack.hpp"

// Declared for posix_spawn in Peer, so each spawned peer receives this process's environment.
extern char** environ;

namespace bench {
namespace {

using namespace ostrel::middleware2;
using orva_msgs::msg::MotionCommands;
using orva_msgs::msg::MotionCommandsPubSubType;
using orva_msgs::msg::RPCReply;
using orva_msgs::msg::RPCReplyPubSubType;
using orva_msgs::msg::RPCRequest;
using orva_msgs::msg::RPCRequestPubSubType;

// Every timestamp in this file, including those the peers write into their echoes, comes from this
// function.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

const std::vector<std::string> kLoopback{"127.0.0.1"};

// The library's endpoints behind the interface the harness uses for both stacks.
struct Library {
  // kName labels the printed rows; kTag is appended to every topic name, so library and raw
  // endpoints never share a topic.
  static constexpr const char* kName = "library";
  static constexpr const char* kTag = "library";
  struct Node {
    // Exactly one of plain and rt is created, chosen by realtime, and participant() returns
    // whichever exists.
    explicit Node(bool realtime) {
      if (realtime) {
        rt = std::make_unique<RealtimeUdpNode>("bench_rt", 10, kLoopback);
      } else {
        plain = std::make_unique<DefaultNode>("bench_default", 0, 10, kLoopback);
      }
    }
    dds::DomainParticipant* participant() const {
      return rt ? rt->participant() : plain->participant();
    }
    std::unique_ptr<DefaultNode> plain;
    std::unique_ptr<RealtimeUdpNode> rt;
  };
  template <typename T>
  static auto Writer(dds::DomainParticipant* p, const std::string& topic, bool realtime) {
    auto writer = std::make_unique<FastDDSPublisher<T>>(p, topic);
    // Real-time writers use InitRealtime(true) and the others Init(10), the library's counterparts
    // of the two branches of RawProfile.
    realtime ? writer->InitRealtime(true) : writer->Init(10);
    return writer;
  }
  template <typename T>
  static auto Reader(dds::DomainParticipant* p, const std::string& topic, bool realtime,
                     std::function<void()> on_sample, typename T::type* message) {
    auto reader = std::make_unique<FastDDSSubscriber<T>>(p, topic, on_sample, message, 1);
    realtime ? reader->InitRealtime() : reader->Init(10);
    return reader;
  }
  using RpcClient = FastDDSRpcClient<RPCRequestPubSubType, RPCReplyPubSubType>;
};

// Offers the same static interface as Library, so every template below accepts either as Stack and
// only the endpoint types change.
struct Raw {
  static constexpr const char* kName = "raw Fast-DDS";
  static constexpr const char* kTag = "raw";
  using Node = RawParticipant;
  template <typename T>
  static auto Writer(dds::DomainParticipant* p, const std::string& topic, bool realtime) {
    return std::make_unique<RawWriter<T>>(p, topic, realtime);
  }
  template <typename T>
  static auto Reader(dds::DomainParticipant* p, const std::string& topic, bool realtime,
                     std::function<void()> on_sample, typename T::type* message) {
    return std::make_unique<RawReader<T>>(p, topic, realtime, on_sample, message);
  }
  using RpcClient = RawRpcClient<RPCRequestPubSubType, RPCReplyPubSubType>;
};

// Blocks until the parent closes the pipe on this process's stdin; the endpoints built before the
// call keep serving from Fast-DDS's own threads meanwhile.
void ServeUntilStdinCloses() {
  char c;
  while (read(STDIN_FILENO, &c, 1) > 0) {
  }
}

// Polls the writer's matched count every 10 ms for up to 1000 tries, about 10 s, and returns false
// if no reader has matched by then.
template <typename Writer>
bool WaitMatched(Writer& writer) {
  for (int i = 0; i < 1000; ++i) {
    dds::PublicationMatchedStatus status;
    writer.writer()->get_publication_matched_status(status);
    if (status.current_count > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Peer of the motion exchange: stamps seq_num with its receive time and sends the sample back.
template <typename Stack>
void EchoMotion() {
  typename Stack::Node node(true);
  // The pong writer exists before the ping reader, so it is ready when the first ping's callback
  // publishes on it.
  auto pong = Stack::template Writer<MotionCommandsPubSubType>(
      node.participant(), std::string("bench_pong_") + Stack::kTag, true);
  MotionCommands ping;
  auto pings = Stack::template Reader<MotionCommandsPubSubType>(
      node.participant(), std::string("bench_ping_") + Stack::kTag, true,
      [&] {
        // Overwrites seq_num with the receive time and leaves mode, which carries the ping's id,
        // untouched before sending the same sample back.
        ping.seq_num(static_cast<std::uint64_t>(NowNs()));
        pong->Publish(ping);
      },
      &ping);
  ServeUntilStdinCloses();
}

// Peer of the request/reply exchange: echoes the id and its receive time.
template <typename Stack>
void ServeRequests() {
  typename Stack::Node node(false);
  const std::string base = std::string("bench_rpc_") + Stack::kTag;
  auto replies =
      Stack::template Writer<RPCReplyPubSubType>(node.participant(), base + "_reply", false);
  RPCRequest request;
  RPCReply reply;
  reply.success(true);
  reply.int_container().resize(2);
  auto requests = Stack::template Reader<RPCRequestPubSubType>(
      node.participant(), base + "_request", false,
      [&] {
        // Packs the 64-bit receive time into the two int32 slots of int_container, [0] the upper
        // half and [1] the lower, and copies cmd_id so the caller can pair reply and request.
        const auto now = NowNs();
        reply.int_container()[0] = static_cast<std::int32_t>(now >> 32);
        reply.int_container()[1] = static_cast<std::int32_t>(now & 0xffffffff);
        reply.cmd_id(request.cmd_id());
        replies->Publish(reply);
      },
      &request);
  ServeUntilStdinCloses();
}

struct Samples {
  std::vector<double> one_way_us;
  std::vector<double> round_trip_us;
  int lost = 0;

  // Both figures count from sent: one-way is the peer's receive stamp minus the send time,
  // round-trip the local receive time minus it, each in microseconds.
  void Add(std::int64_t sent, std::int64_t peer, std::int64_t back) {
    one_way_us.push_back(static_cast<double>(peer - sent) / 1000.0);
    round_trip_us.push_back(static_cast<double>(back - sent) / 1000.0);
  }
};

// The pinging side of the motion exchange; Run adds one block of samples.
template <typename Stack>
class MotionSession {
 public:
  MotionSession() : node_(true) {
    // The pong reader is set up before the ping writer, and the constructor then waits up to about
    // 10 s for the ping writer to match before any ping is sent.
    pongs_ = Stack::template Reader<MotionCommandsPubSubType>(
        node_.participant(), std::string("bench_pong_") + Stack::kTag, true,
        [this] {
          // Runs on the reader's callback thread; mode carries back the ping's id and seq_num the
          // peer's receive stamp, both copied under the mutex Run waits on.
          const auto now = NowNs();
          std::lock_guard<std::mutex> lock(mutex_);
          echoed_id_ = echo_.mode();
          peer_ns_ = static_cast<std::int64_t>(echo_.seq_num());
          back_ns_ = now;
          cv_.notify_one();
        },
        &echo_);
    pings_ = Stack::template Writer<MotionCommandsPubSubType>(
        node_.participant(), std::string("bench_ping_") + Stack::kTag, true);
    WaitMatched(*pings_);
    ping_.joint_cmd().torques().assign(7, 0.25f);
    ping_.joint_cmd().positions().assign(7, 0.5f);
    ping_.joint_cmd().velocities().assign(7, 0.0f);
  }

  // Each ping carries a fresh id in both mode and seq_num. The wait ends only when the echoed id
  // equals this one, so a late echo of an earlier, timed-out ping cannot complete it; after 50 ms
  // the ping counts as lost. The lock is still held when peer_ns_ and back_ns_ are read. With
  // samples null the exchanges run but nothing is recorded, which serves the warm-up.
  void Run(int count, Samples* samples) {
    for (int n = 0; n < count; ++n) {
      const auto id = ++next_id_;
      ping_.mode(id);
      ping_.seq_num(id);
      const auto sent = NowNs();
      pings_->Publish(ping_);
      std::unique_lock<std::mutex> lock(mutex_);
      const bool back =
          cv_.wait_for(lock, std::chrono::milliseconds(50), [&] { return echoed_id_ == id; });
      if (!samples) continue;
      if (back) {
        samples->Add(sent, peer_ns_, back_ns_);
      } else {
        ++samples->lost;
      }
    }
  }

 private:
  typename Stack::Node node_;
  std::mutex mutex_;
  std::condition_variable cv_;
  MotionCommands echo_;
  MotionCommands ping_;
  // Pre-incremented from 0, so the first id is 1 and never equals echoed_id_'s initial 0.
  std::uint32_t next_id_ = 0;
  std::uint32_t echoed_id_ = 0;
  std::int64_t peer_ns_ = 0;
  std::int64_t back_ns_ = 0;
  // The endpoint types are taken from the Stack's factory return types, so each stack's own reader
  // and writer types are held without naming them.
  decltype(Stack::template Reader<MotionCommandsPubSubType>(nullptr, "", true, nullptr,
                                                            nullptr)) pongs_;
  decltype(Stack::template Writer<MotionCommandsPubSubType>(nullptr, "", true)) pings_;
};

// The calling side of the request/reply exchange.
template <typename Stack>
class RpcSession {
 public:
  // Retries with a 0.1 s timeout, up to 100 calls or about 10 s, until one is answered, so
  // measured calls start only once both endpoints have matched.
  RpcSession()
      : node_(false), client_(node_.participant(), std::string("bench_rpc_") + Stack::kTag) {
    // Calls before the peer has matched go unanswered.
    for (int i = 0; i < 100 && !client_.Call(request_, reply_, 0.1); ++i) {
    }
  }

  void Run(int count, Samples* samples) {
    for (int n = 0; n < count; ++n) {
      // cmd_id is 16 bits, so ids wrap: next_id_ 65537 is sent as 1. The comparison below uses the
      // truncated request value, so it still pairs each reply with its request.
      request_.cmd_id(static_cast<std::uint16_t>(++next_id_));
      const auto sent = NowNs();
      const bool ok = client_.Call(request_, reply_, 1.0);
      const auto back = NowNs();
      if (!samples) continue;
      // A call counts as lost if it times out or the reply's id or int_container layout does not
      // match.
      if (ok && reply_.cmd_id() == request_.cmd_id() && reply_.int_container().size() == 2) {
        // The lower half goes through uint32_t so a negative int32 does not sign-extend over the
        // upper bits; e.g. a lower half stored as -2147483648 becomes 0x80000000 before the OR.
        const auto peer = (static_cast<std::int64_t>(reply_.int_container()[0]) << 32) |
                          static_cast<std::uint32_t>(reply_.int_container()[1]);
        samples->Add(sent, peer, back);
      } else {
        ++samples->lost;
      }
    }
  }

 private:
  typename Stack::Node node_;
  typename Stack::RpcClient client_;
  RPCRequest request_;
  RPCReply reply_;
  std::uint32_t next_id_ = 0;
};

struct Summary {
  double p50 = 0, p99 = 0, max = 0;
};

// Sorts a copy and reads each percentile at index q*(n-1), truncated: with 10000 samples p50 is
// index 4999 and p99 index 9899. An empty vector gives all zeros.
Summary Summarise(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  auto at = [&](double q) {
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
  };
  return {at(0.50), at(0.99), v.back()};
}

class Peer {
 public:
  // Re-executes this binary through /proc/self/exe with "--peer role" and the pipe's read end as
  // its stdin. The child closes its copy of the write end, so only the parent holds it and closing
  // it in the destructor gives the child end-of-file.
  Peer(const char* self, const char* role) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string peer_flag = "--peer";
    std::string role_arg = role;
    std::string path = self;
    char* argv[] = {path.data(), peer_flag.data(), role_arg.data(), nullptr};
    if (posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv, environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    stdin_ = fds[1];
  }
  // Closing the write end ends the peer's ServeUntilStdinCloses; waitpid then blocks until the
  // peer has exited and reaps it.
  ~Peer() {
    close(stdin_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
};

struct Row {
  std::string exchange;
  std::string stack;
  Summary one_way, round_trip;
  std::size_t n;
  int lost;
};

// n counts only the samples that came back; the others appear in lost.
Row MakeRow(const char* exchange, const char* stack, const Samples& s) {
  return {exchange, stack, Summarise(s.one_way_us), Summarise(s.round_trip_us), s.one_way_us.size(),
          s.lost};
}

// Library and raw sessions run side by side and take turns in blocks, each going first every
// other time, so that a change of machine load hits both alike.
template <template <typename> class Session>
std::pair<Samples, Samples> Alternate(int count, int warmup, int block) {
  // Both sessions exist at once, each talking to its own peer; the warm-up exchanges run without a
  // Samples target and so are not recorded.
  Session<Library> library;
  Session<Raw> raw;
  library.Run(warmup, nullptr);
  raw.Run(warmup, nullptr);
  Samples lib_samples, raw_samples;
  // Blocks have size block, the last one shorter: count 1200 with block 500 gives 500, 500, 200,
  // the library going first on turns 0 and 2 and the raw stack on turn 1.
  for (int done = 0, turn = 0; done < count; done += block, ++turn) {
    const int n = std::min(block, count - done);
    if (turn % 2 == 0) {
      library.Run(n, &lib_samples);
      raw.Run(n, &raw_samples);
    } else {
      raw.Run(n, &raw_samples);
      library.Run(n, &lib_samples);
    }
  }
  return {lib_samples, raw_samples};
}

void Print(const Row& r) {
  std::printf("%-28s %-13s %8.1f %8.1f %9.1f   %8.1f %8.1f %9.1f %7zu %5d\n", r.exchange.c_str(),
              r.stack.c_str(), r.one_way.p50, r.one_way.p99, r.one_way.max, r.round_trip.p50,
              r.round_trip.p99, r.round_trip.max, r.n, r.lost);
}

void PrintRatio(const Row& lib, const Row& raw) {
  // Ratios are library over raw; a raw value of 0, as from an empty row, prints 0 instead of
  // dividing.
  auto q = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf("%-28s %-13s %7.2fx %7.2fx %8.2fx   %7.2fx %7.2fx %8.2fx\n", "", "ratio",
              q(lib.one_way.p50, raw.one_way.p50), q(lib.one_way.p99, raw.one_way.p99),
              q(lib.one_way.max, raw.one_way.max), q(lib.round_trip.p50, raw.round_trip.p50),
              q(lib.round_trip.p99, raw.round_trip.p99), q(lib.round_trip.max, raw.round_trip.max));
}

// Starts both peers of one exchange, measures library and raw side by side, prints the rows.
template <template <typename> class Session>
void Compare(const char* self, const std::string& role, const char* exchange, int count,
             int warmup) {
  // The peers are spawned before Alternate builds the sessions and destroyed after it returns, so
  // both echo sides outlive the measuring endpoints; these role names are the ones RunPeer
  // dispatches on.
  Peer library_peer(self, (role + "-library").c_str());
  Peer raw_peer(self, (role + "-raw").c_str());
  const auto [lib, raw] = Alternate<Session>(count, warmup, 500);
  const Row lib_row = MakeRow(exchange, Library::kName, lib);
  const Row raw_row = MakeRow(exchange, Raw::kName, raw);
  Print(lib_row);
  Print(raw_row);
  PrintRatio(lib_row, raw_row);
  // Flushes so each round's rows appear as soon as they are done, even when stdout is a pipe.
  std::fflush(stdout);
}

// Runs in the spawned child; an unknown role returns 2 at once, any known one returns 0 after the
// parent closes stdin.
int RunPeer(const std::string& role) {
  if (role == "motion-library")
    EchoMotion<Library>();
  else if (role == "motion-raw")
    EchoMotion<Raw>();
  else if (role == "rpc-library")
    ServeRequests<Library>();
  else if (role == "rpc-raw")
    ServeRequests<Raw>();
  else
    return 2;
  return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  // The peer branch needs exactly two arguments; any other invocation measures, with count and
  // rounds from argv. A non-numeric count parses as 0, which leaves every row empty with zeros.
  if (argc == 3 && std::strcmp(argv[1], "--peer") == 0) return RunPeer(argv[2]);
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
  const int warmup = 500;

  std::printf("%d samples per row after %d warm-up exchanges, times in microseconds\n", count,
              warmup);
  std::printf("%-28s %-13s %8s %8s %9s   %8s %8s %9s %7s %5s\n", "exchange", "stack", "1way p50",
              "p99", "max", "rtt p50", "p99", "max", "n", "lost");
  // Each round spawns fresh peers and sessions for both exchanges.
  for (int round = 0; round < rounds; ++round) {
    Compare<MotionSession>(argv[0], "motion", "MotionCommands, real-time", count, warmup);
    Compare<RpcSession>(argv[0], "rpc", "request/reply, reliable", count, warmup);
  }
  return 0;
}
