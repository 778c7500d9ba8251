// Replies that never come, come late, twice, with a wrong id or a failure flag, while eight
// callers share the robot's two request/reply clients. Every call must end within its bound
// with either its own reply or one of the two failure texts; none may hang.
//
// The run lasts OSTREL_FAULTS_RPC_SECONDS seconds (default 8; the full run is 30).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "connected_robot.hpp"

namespace ostrel::faults {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kTimeoutText = "Failed to send remote call or server reply timeout";
const std::string kFailedText = "Remote procedure failed";

enum class Protocol { kOperations, kDataServer };

struct Scripted {
  Protocol protocol;
  std::uint16_t id;
  const char* behaviour;
  bool may_succeed;  // some reply of this id reports success
};

// Every id's reply, when one comes, carries a text naming the id, so a call that accepted a
// reply of another id would return the wrong text.
const std::vector<Scripted> kScripted = {
    {Protocol::kOperations, 11, "normal", true},    {Protocol::kOperations, 23, "late 2.5 s", true},
    {Protocol::kOperations, 36, "twice", true},     {Protocol::kOperations, 63, "late 0.7 s", true},
    {Protocol::kOperations, 40, "wrong id", false}, {Protocol::kOperations, 54, "failure", false},
    {Protocol::kOperations, 60, "never", false},    {Protocol::kDataServer, 2, "normal", true},
    {Protocol::kDataServer, 4, "late 2.5 s", true}, {Protocol::kDataServer, 5, "twice", true},
    {Protocol::kDataServer, 6, "wrong id", false},  {Protocol::kDataServer, 9, "never", false},
    {Protocol::kDataServer, 10, "failure", false},
};

std::string BodyText(Protocol protocol, std::uint16_t id) {
  return (protocol == Protocol::kOperations ? "orva " : "bexa ") + std::to_string(id);
}

template <typename Script>
Script MakeScript(const Scripted& s) {
  const std::string behaviour = s.behaviour;
  Script script;
  if (behaviour == "late 2.5 s") script = Script::Late(2500ms);
  if (behaviour == "late 0.7 s") script = Script::Late(700ms);
  if (behaviour == "twice") script = Script::Twice();
  if (behaviour == "wrong id") script = Script::WrongId(s.id + 1U);
  if (behaviour == "failure") script = Script::Fail();
  if (behaviour == "never") script = Script::Never();
  typename decltype(script.body)::value_type body;
  body.string_container() = {BodyText(s.protocol, s.id)};
  script.body = body;
  return script;
}

struct CallRecord {
  const Scripted* scripted;
  orva_impl::RpcResult result;
  std::vector<std::string> out;
  Clock::duration took;
};

std::chrono::seconds RunTime() {
  const char* text = std::getenv("OSTREL_FAULTS_RPC_SECONDS");
  return std::chrono::seconds(text != nullptr ? std::max(1, std::atoi(text)) : 8);
}

constexpr int kCallers = 8;
// Asks for the server's version until its own reply comes back. Requests and replies are each
// delivered in the order written, so by then every request written before it has reached the
// controller and every reply written before its own has landed; a stale reply answers one of
// these calls instead of a later one.
bool Fence(const std::function<orva_impl::RpcResult(std::string&)>& version_call) {
  std::string version;
  for (int call = 0; call < 100; ++call) {
    if (version_call(version).ok) return true;
  }
  return false;
}

constexpr test::RobotSetup kSetup{"Talvo4s-FLT01"};

class RpcFaultsTest : public test::ConnectedRobotTest<kSetup> {};

TEST_F(RpcFaultsTest, EightCallersGetTheirOwnReplyOrAFailureText) {
  for (const Scripted& s : kScripted) {
    if (s.protocol == Protocol::kOperations) {
      sim_->ScriptOrva(s.id, MakeScript<sim::OrvaReplyScript>(s));
    } else {
      sim_->ScriptBexa(s.id, MakeScript<sim::BexaReplyScript>(s));
    }
  }
  sim_->ClearLogs();

  std::mutex mutex;
  std::vector<CallRecord> records;
  const auto end = Clock::now() + RunTime();
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      for (std::size_t n = caller; Clock::now() < end; ++n) {
        const Scripted& s = kScripted[(n * 5) % kScripted.size()];
        CallRecord record{&s, {}, {"untouched"}, {}};
        const auto start = Clock::now();
        record.result = s.protocol == Protocol::kOperations
                            ? Client().operations_rpc.GetStringList(s.id, record.out)
                            : Client().bexa_data_rpc.RequestStrings(s.id, record.out);
        record.took = Clock::now() - start;
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(std::move(record));
      }
    });
  }
  for (auto& c : callers) c.join();

  // Bounds: a caller waits for its own attempts (2 s each; three for operations) and for the
  // attempts of the other callers on the same client, which hold it one at a time.
  const auto hang_bound = [](Protocol p) {
    return (p == Protocol::kOperations ? 3 : 1) * 2s * kCallers + 10s;
  };
  std::map<const Scripted*, int> calls;
  std::map<std::string, int> outcomes;
  for (const CallRecord& r : records) {
    const Scripted& s = *r.scripted;
    const std::string what = BodyText(s.protocol, s.id) + " (" + s.behaviour + ")";
    ++calls[&s];
    ++outcomes[what + ": " + (r.result.ok ? "ok" : r.result.message)];
    EXPECT_LE(r.took, hang_bound(s.protocol)) << what;
    if (r.result.ok) {
      EXPECT_TRUE(s.may_succeed) << what;
      EXPECT_EQ(r.result.message, "") << what;
      EXPECT_EQ(r.out, std::vector<std::string>{BodyText(s.protocol, s.id)}) << what;
      continue;
    }
    EXPECT_TRUE(r.result.message == kTimeoutText || r.result.message == kFailedText)
        << what << ": " << r.result.message;
    EXPECT_EQ(r.out, std::vector<std::string>{"untouched"}) << what;
    if (r.result.message == kTimeoutText) {
      // Every attempt waited its full 2 s.
      EXPECT_GE(r.took, (s.protocol == Protocol::kOperations ? 3 : 1) * 1990ms) << what;
    }
  }

  // Each call wrote its request once per attempt: three at most for operations, one for the
  // data server.
  // A call can be completed by a late reply to an earlier request of the same id while its
  // own request is still on its way, so give the controller time to log every write.
  std::map<std::uint16_t, std::size_t> orva_writes;
  std::map<std::uint16_t, std::size_t> bexa_writes;
  const auto count_writes = [&] {
    orva_writes.clear();
    bexa_writes.clear();
    for (const auto& request : sim_->orva_requests()) ++orva_writes[request.cmd_id()];
    for (const auto& request : sim_->bexa_requests()) ++bexa_writes[request.cmd_id()];
    for (const auto& [s, n] : calls) {
      const auto& writes = s->protocol == Protocol::kOperations ? orva_writes : bexa_writes;
      const auto it = writes.find(s->id);
      if (it == writes.end() || it->second < static_cast<std::size_t>(n)) return false;
    }
    return true;
  };
  sim_->WaitUntil(count_writes, 10s);
  count_writes();
  for (const auto& [s, n] : calls) {
    const std::size_t count = static_cast<std::size_t>(n);
    if (s->protocol == Protocol::kOperations) {
      EXPECT_GE(orva_writes[s->id], count) << s->id;
      EXPECT_LE(orva_writes[s->id], 3 * count) << s->id;
    } else {
      EXPECT_EQ(bexa_writes[s->id], count) << s->id;
    }
  }
  // The run exercised both sides: replies accepted and replies refused. Which failures a
  // given id meets depends on the interleaving, so no single outcome is required.
  int accepted = 0;
  for (const CallRecord& r : records) accepted += r.result.ok ? 1 : 0;
  EXPECT_GT(accepted, 0);
  EXPECT_LT(accepted, static_cast<int>(records.size()));
  for (const auto& [outcome, count] : outcomes) {
    testing::Test::RecordProperty(outcome, count);
    std::printf("%4d x %s\n", count, outcome.c_str());
  }

  // Once the scripts are gone and the last late replies have landed, requests work again. A
  // first fence lets the requests still on their way reach the controller and their prompt
  // replies land; then the controller writes the late replies it holds, and a second fence lets
  // those land.
  const auto orva_version = [](std::string& out) {
    return Client().operations_rpc.GetServerVersion(out);
  };
  const auto bexa_version = [](std::string& out) {
    return Client().bexa_data_rpc.GetServerVersion(out);
  };
  sim_->ClearScripts();
  ASSERT_TRUE(Fence(orva_version));
  ASSERT_TRUE(Fence(bexa_version));
  ASSERT_TRUE(WaitFor([] { return sim_->unsettled_requests() == 0; }, 10s));
  ASSERT_TRUE(Fence(orva_version));
  ASSERT_TRUE(Fence(bexa_version));
  std::string version;
  EXPECT_TRUE(Client().operations_rpc.GetServerVersion(version).ok);
  EXPECT_TRUE(Client().bexa_data_rpc.GetServerVersion(version).ok);
}

}  // namespace
}  // namespace ostrel::faults
