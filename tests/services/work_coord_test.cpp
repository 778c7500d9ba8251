// WorkCoord against the simulated controller.
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostrel/orva/work_coord.hpp>

#include "service_session.hpp"

namespace ostrel::orva::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using WorkCoordTest = ServiceSession;

// ClientHolders() must read the same after the failing constructions as before them, and no
// request may have been sent, so a constructor that throws leaves no extra holder behind and
// reaches nothing on the wire.
TEST_F(WorkCoordTest, ConstructionFailures) {
  const long holders = ClientHolders();
  ExpectConstructionChecks("WorkCoord", [] { WorkCoord coords(robot()); });
  EXPECT_EQ(ClientHolders(), holders);
  EXPECT_THAT(SentIds(), IsEmpty());
}

TEST_F(WorkCoordTest, ChangesNeedIdleModeAndSendNothingOtherwise) {
  WorkCoord coords(robot());
  // Seeding "w" makes Add hit an existing name, so Add's error can only be the mode error if the
  // mode check runs before the existence check.
  sim().Update([](SimState& s) { s.services.work_coords.push_back({"w", {}}); });
  const std::array<double, 7> pose{0, 0, 0, 1, 0, 0, 0};
  const std::vector<std::pair<std::string, std::function<void()>>> changes{
      {"Add", [&] { coords.Add("w", pose); }},  // exists: the mode comes first
      {"Update", [&] { coords.Update("w", pose); }},
      {"Remove", [&] { coords.Remove("w"); }},
  };
  // Each non-idle mode must refuse all three changes with a logic_error whose text carries the
  // method's own name.
  for (const Mode mode : {Mode::NRT_PRIMITIVE_EXECUTION, Mode::RT_JOINT_POSITION}) {
    EnterMode(mode);
    for (const auto& [method, call] : changes) {
      EXPECT_EQ(ErrorOf<std::logic_error>(call),
                "[ostrel::orva::WorkCoord::" + method + "] Robot is not in IDLE mode");
    }
  }
  // Nothing was sent, so the mode check happens before the existence lookup or any change request;
  // the list and pose calls below send their own requests only after this check.
  EXPECT_THAT(SentIds(), IsEmpty());
  EXPECT_THAT(coords.list(), ElementsAre("w"));
  // The seeded pose was value-initialised, so reading 0.0 shows the refused Update did not change
  // it.
  EXPECT_EQ(coords.pose("w")[0], 0.0);
}

TEST_F(WorkCoordTest, WorkCoordinates) {
  WorkCoord coords(robot());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The quaternion part (2, 0, 0, NaN) is not normalised either; Add forwards all seven values as
  // they are.
  const std::array<double, 7> pose{0.1, -0.2, 0.3, 2, 0, 0, nan};  // passed through unchecked
  coords.Add("Table", pose);
  const auto add = LastRequest(50);
  // An add request carries nothing in text or ints, only the name in the strings and the seven
  // values in the floats.
  EXPECT_STREQ(add.text().c_str(), "");
  EXPECT_THAT(add.int_container(), IsEmpty());
  EXPECT_THAT(add.string_container(), ElementsAre("Table"));
  ASSERT_EQ(add.float_container().size(), 7u);
  // The request holds floats, so the first value compares equal to 0.1f, not to the double 0.1.
  EXPECT_EQ(add.float_container()[0], 0.1f);
  EXPECT_TRUE(std::isnan(add.float_container()[6]));
  // Add first sends 54, the lookup that list and exist answer from, and then 50 with the new
  // coordinate.
  EXPECT_THAT(SentIds(), ElementsAre(54, 50));

  const std::array<double, 7> read = coords.pose("Table");
  // The pose comes back widened from float, so it equals static_cast<double>(0.1f), which differs
  // from 0.1 in the low bits.
  EXPECT_EQ(read[0], static_cast<double>(0.1f));
  EXPECT_EQ(read[1], static_cast<double>(-0.2f));
  EXPECT_TRUE(std::isnan(read[6]));
  EXPECT_THAT(LastRequest(53).string_container(), ElementsAre("Table"));

  // exist compares names exactly: a change of case or a trailing space gives false.
  EXPECT_TRUE(coords.exist("Table"));
  EXPECT_FALSE(coords.exist("table"));
  EXPECT_FALSE(coords.exist("Table "));

  coords.Update("Table", {1, 2, 3, 1, 0, 0, 0});
  EXPECT_THAT(LastRequest(51).float_container(), ElementsAre(1, 2, 3, 1, 0, 0, 0));
  // 3 is exact in float, so the widened read equals 3.0 with no cast.
  EXPECT_EQ(coords.pose("Table")[2], 3.0);

  // With the logs cleared, SentIds below shows only what the three failing calls send.
  sim().ClearLogs();
  EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { coords.Add("Table", pose); }),
            "[ostrel::orva::WorkCoord::Add] The specified work coordinate [Table] already exists");
  EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { coords.Update("", pose); }),
            "[ostrel::orva::WorkCoord::Update] The specified work coordinate [] does not exist");
  EXPECT_EQ(
      ErrorOf<std::invalid_argument>([&] { coords.Remove("table"); }),
      "[ostrel::orva::WorkCoord::Remove] The specified work coordinate [table] does not exist");
  // Each rejected call sends just the 54 lookup and stops there; no 50, 51 or 52 request follows
  // an existence error.
  EXPECT_THAT(SentIds(), ElementsAre(54, 54, 54));

  coords.Remove("Table");
  const auto remove = LastRequest(52);
  EXPECT_THAT(remove.string_container(), ElementsAre("Table"));
  // A remove request carries the name and no pose values.
  EXPECT_THAT(remove.float_container(), IsEmpty());
  EXPECT_THAT(coords.list(), IsEmpty());
  // After removal a pose read fails as a runtime_error with the no-reply message, not as an
  // invalid_argument.
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { coords.pose("Table"); }),
            "[ostrel::orva::WorkCoord::pose] No reply from the robot");
}

TEST_F(WorkCoordTest, WorkCoordRequestFailures) {
  WorkCoord coords(robot());
  sim().Update([](SimState& s) { s.services.work_coords.push_back({"Table", {}}); });
  // A reply with six floats instead of seven is queued for 53, the pose request.
  orva_msgs::msg::RPCReply six_values;
  six_values.float_container() = {1, 2, 3, 4, 5, 6};
  sim().QueueOrva(53, {OrvaReplyScript::Carrying(six_values)});
  // A short reply is reported the same way as no reply at all.
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { coords.pose("Table"); }),
            "[ostrel::orva::WorkCoord::pose] No reply from the robot");

  // Delivery fails for 50, 51 and 52 only; the 54 lookup still works, so "New" passes Add's
  // existence check and "Table" passes Update's and Remove's.
  for (const int id : {50, 51, 52}) sim().ScriptOrva(id, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { coords.Add("New", {}); }),
            "[ostrel::orva::WorkCoord::Add] Failed to deliver the request");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { coords.Update("Table", {}); }),
            "[ostrel::orva::WorkCoord::Update] Failed to deliver the request");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { coords.Remove("Table"); }),
            "[ostrel::orva::WorkCoord::Remove] Failed to deliver the request");

  // Once 54 fails, list fails, and exist and all three changes fail with exist's own message,
  // which shows each change calls exist before sending anything else.
  sim().ScriptOrva(54, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { coords.list(); }),
            "[ostrel::orva::WorkCoord::list] No reply from the robot");
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { coords.exist("Table"); }, [&] { coords.Add("New", {}); },
           [&] { coords.Update("Table", {}); }, [&] { coords.Remove("Table"); }}) {
    EXPECT_EQ(ErrorOf<std::runtime_error>(call),
              "[ostrel::orva::WorkCoord::exist] No reply from the robot");
  }
}

}  // namespace
}  // namespace ostrel::orva::testing
