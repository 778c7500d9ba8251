/*
 * Drives BexaDataRpc over a ScriptedChannel that records each request and answers with the next
 * queued reply, or with none once ThenSilence is queued or nothing is left. Each test queues
 * replies, calls one method, and checks the status message, what the method wrote to its output,
 * and that a rejected reply leaves that output as it was.
 */
#include "client/bexa_data_rpc.hpp"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "scripted_channel.hpp"

namespace ostrel::orva_impl {
namespace {

using Reply = BexaDataRpc::Reply;
using Channel = ScriptedChannel<BexaDataRpc::Request, Reply>;

class BexaDataRpcTest : public testing::Test {
 protected:
  // The channel is handed over before any test body runs, so every call goes through the script.
  BexaDataRpcTest() { rpc_.UseChannel(channel_); }

  Reply Strings(std::uint16_t id, std::vector<std::string> texts) {
    Reply reply = MakeReply<Reply>(id);
    reply.string_container(std::move(texts));
    return reply;
  }

  std::shared_ptr<Channel> channel_ = std::make_shared<Channel>();
  BexaDataRpc rpc_;
};

TEST_F(BexaDataRpcTest, OneAttemptAndTheReplyChecks) {
  std::vector<std::string> out = {"old"};
  // Nothing is queued, so no reply comes; the request count shows the call was sent once and not
  // retried.
  EXPECT_EQ(rpc_.RequestStrings(2, out).message,
            "Failed to send remote call or server reply timeout");
  EXPECT_EQ(channel_->requests.size(), 1U);
  // A reply numbered 3 to a call numbered 2 is rejected, and out keeps its old entry.
  channel_->Then(MakeReply<Reply>(3));
  EXPECT_EQ(rpc_.RequestStrings(2, out).message, "Remote procedure failed");
  EXPECT_EQ(out, std::vector<std::string>{"old"});
  channel_->Then(MakeReply<Reply>(2));
  ASSERT_TRUE(rpc_.GetPrimitiveStates(out).ok);
  EXPECT_TRUE(out.empty());
}

TEST_F(BexaDataRpcTest, ServerVersionIsTheFirstText) {
  std::string version;
  channel_->Then(MakeReply<Reply>(1)).Then(Strings(1, {"Bexa:v1.4"}));
  EXPECT_EQ(rpc_.GetServerVersion(version).message, "Failed to request Bexa server version");
  ASSERT_TRUE(rpc_.GetServerVersion(version).ok);
  EXPECT_EQ(version, "Bexa:v1.4");
}

TEST_F(BexaDataRpcTest, PlanInfoNeedsEightTexts) {
  // Entry 0 becomes pt_name, 5 assigned_plan_name, 6 velocity_scale (a leading plus is accepted)
  // and 7 waiting_for_step, which is true for 2 and false for 0.
  const std::vector<std::string> good = {"pt", "node", "path", "0.5", "3", "plan", "+80.5", "2"};
  const char* const kWrongSize = "[ostrel::orva::Robot] Size of plan info container is incorrect";
  orva::PlanInfo info;
  info.pt_name = "untouched";
  for (std::size_t n : {7U, 9U}) {
    std::vector<std::string> texts = good;
    texts.resize(n, "x");
    channel_->Then(Strings(3, texts));
    EXPECT_EQ(rpc_.GetPlanInfo(info).message, kWrongSize);
    EXPECT_EQ(info.pt_name, "untouched");
  }
  channel_->ThenSilence();
  EXPECT_EQ(rpc_.GetPlanInfo(info).message, "Failed to request plan info");

  channel_->Then(Strings(3, good));
  ASSERT_TRUE(rpc_.GetPlanInfo(info).ok);
  EXPECT_EQ(info.pt_name, "pt");
  EXPECT_EQ(info.assigned_plan_name, "plan");
  EXPECT_EQ(info.velocity_scale, 80.5);
  EXPECT_TRUE(info.waiting_for_step);

  std::vector<std::string> zero = good;
  zero[7] = "0";
  channel_->Then(Strings(3, zero));
  ASSERT_TRUE(rpc_.GetPlanInfo(info).ok);
  EXPECT_FALSE(info.waiting_for_step);

  std::vector<std::string> letters = good;
  letters[6] = "fast";
  channel_->Then(Strings(3, letters));
  // Number parse errors are thrown out of GetPlanInfo rather than turned into a status.
  EXPECT_THROW(rpc_.GetPlanInfo(info), std::invalid_argument);
  std::vector<std::string> huge = good;
  huge[7] = "99999999999";
  channel_->Then(Strings(3, huge));
  EXPECT_THROW(rpc_.GetPlanInfo(info), std::out_of_range);
}

TEST_F(BexaDataRpcTest, ConfigurationScoreReadsEntriesTwoToSeven) {
  Reply seven = MakeReply<Reply>(8);
  seven.float_container(std::vector<float>(7, 1.0F));
  Reply good = MakeReply<Reply>(8);
  // Entries 0 and 1 are skipped; 2 to 4 fill the first array and 5 to 7 the second, so seven
  // floats are too few.
  good.float_container({9, 9, 1, 2, 3, 4, 5, 6.5F});
  channel_->Then(seven).Then(good);
  std::array<double, 3> first{}, second{};
  EXPECT_FALSE(rpc_.GetConfigurationScore(first, second).ok);
  ASSERT_TRUE(rpc_.GetConfigurationScore(first, second).ok);
  EXPECT_EQ(first, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(second, (std::array<double, 3>{4, 5, 6.5}));
}

}  // namespace
}  // namespace ostrel::orva_impl
