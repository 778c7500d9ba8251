// Copying the robot's joint origins into URDF and kinematics YAML templates, with the robot's
// URDF handed in directly.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>
#include <yaml-cpp/yaml.h>

#include "model/model_file_sync.hpp"
#include "model/xml_attribute_count.hpp"
#include "read_to_end.hpp"
#include "sanitizers.hpp"
#include "scratch_dir.hpp"
#include "thrown.hpp"

namespace ostrel::orva_impl::model_files {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;
using testing::ElementsAre;

// j2 has no rpy, j4 no origin, j5 a short xyz, j6 the numbers that need care; one joint has no
// name.
constexpr char kRobotUrdf[] = R"(<robot name="robot">
  <link name="base"/>
  <joint name="j1" type="revolute"><origin xyz="0 0 0.155" rpy="0 0 1.5707963"/></joint>
  <joint name="j2"><origin xyz="1 2 3"/></joint>
  <joint name="j3"><origin xyz="0.1 0.2 0.3" rpy="0.4 0.5 0.6"/></joint>
  <joint name="j4"/>
  <joint><origin xyz="9 9 9" rpy="9 9 9"/></joint>
  <joint name="j5"><origin xyz="1 1" rpy="0 0 0"/></joint>
  <joint name="j6"><origin xyz="nan inf -inf" rpy="1e-300 -0 0.1"/></joint>
</robot>)";

UrdfSource Serving(const std::string& urdf) {
  return [urdf](std::string& out) {
    out = urdf;
    return true;
  };
}

const UrdfSource kUnreachable = [](std::string&) { return false; };

// Serves kRobotUrdf and counts the requests in `calls`.
UrdfSource Counting(int& calls) {
  return [&calls](std::string& urdf) {
    ++calls;
    urdf = kRobotUrdf;
    return true;
  };
}

// xyz and rpy of every template joint in order, "-" for a missing attribute or origin.
std::vector<std::string> Origins(const std::string& urdf) {
  tinyxml2::XMLDocument document;
  EXPECT_EQ(document.Parse(urdf.c_str()), tinyxml2::XML_SUCCESS);
  std::vector<std::string> origins;
  for (auto* joint = document.FirstChildElement("robot")->FirstChildElement("joint");
       joint != nullptr; joint = joint->NextSiblingElement("joint")) {
    const auto* origin = joint->FirstChildElement("origin");
    const auto text = [origin](const char* name) {
      const char* value = origin ? origin->Attribute(name) : nullptr;
      return std::string(value ? value : "-");
    };
    origins.push_back(std::string(joint->Attribute("name")) + " " + text("xyz") + " | " +
                      text("rpy"));
  }
  return origins;
}

TEST(SyncUrdfTemplate, CopiesEachRobotOriginIntoTheFirstJointOfItsName) {
  ScratchDir dir;
  WriteFile(dir / "t.urdf", R"(<?xml version="1.0"?>
<!-- the application's own notes -->
<robot name="template">
  <link name="kept"><visual/></link>
  <joint name="j1" type="revolute"><origin xyz="5 5 5"/><axis xyz="0 0 1"/></joint>
  <joint name="j2"><origin xyz="7 7 7" rpy="7 7 7"/></joint>
  <joint name="j3"/>
  <joint name="j1"><origin xyz="8 8 8" rpy="8 8 8"/></joint>
  <joint name="extra"><origin xyz="6 6 6" rpy="6 6 6"/></joint>
  <joint name="j4"><origin xyz="4 4 4" rpy="4 4 4"/></joint>
  <joint name="j6"><origin xyz="x" rpy="y" other="z"/></joint>
</robot>
)");
  SyncUrdfTemplate((dir / "t.urdf").string(), Serving(kRobotUrdf));
  const std::string result = ReadFile(dir / "t.urdf");
  EXPECT_THAT(Origins(result), ElementsAre("j1 0 0 0.155 | 0 0 1.5707963",  // rpy added
                                           "j2 7 7 7 | 7 7 7",  // the robot's has no rpy
                                           "j3 - | -",          // no origin is made
                                           "j1 8 8 8 | 8 8 8",  // only the first of a name
                                           "extra 6 6 6 | 6 6 6", "j4 4 4 4 | 4 4 4",
                                           "j6 nan inf -inf | 1e-300 -0 0.1"));
  EXPECT_NE(result.find("<!-- the application's own notes -->"), std::string::npos);
  EXPECT_NE(result.find("<axis xyz=\"0 0 1\"/>"), std::string::npos);
  EXPECT_NE(result.find("other=\"z\""), std::string::npos);
}

// One failure case: what the template holds (nullopt: no file) and what the robot serves.
struct Failure {
  std::optional<std::string> template_text;
  UrdfSource robot;
  // The exception's type, and its text after the operation's tag with "{path}" standing for the
  // template's path; a yaml-cpp type alone (its texts are yaml-cpp's).
  std::string type;
  std::string text;
  bool asks_robot;
};

template <typename Sync>
void ExpectFailuresLeaveTheTemplate(const std::vector<Failure>& cases, Sync sync,
                                    const std::string& tag) {
  for (const Failure& c : cases) {
    ScratchDir dir;
    const auto path = dir / "template";
    if (c.template_text) WriteFile(path, *c.template_text);
    int calls = 0;
    const UrdfSource counted = [&](std::string& out) {
      ++calls;
      return c.robot(out);
    };
    std::string what = test::Outcome([&] { sync(path.string(), counted); });
    if (what.rfind("YAML::", 0) == 0) what = what.substr(0, what.find(':', 6));
    std::string expected = c.text.empty() ? c.type : c.type + ": " + tag + c.text;
    const auto at = expected.find("{path}");
    if (at != std::string::npos) expected.replace(at, 6, path.string());
    EXPECT_EQ(what, expected);
    EXPECT_EQ(calls, c.asks_robot ? 1 : 0) << c.text;
    if (c.template_text) {
      EXPECT_EQ(ReadFile(path), *c.template_text) << c.text;
    } else {
      EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
              c.template_text ? 1 : 0);
  }
}

TEST(SyncUrdfTemplate, FailuresLeaveTheTemplateByteIdentical) {
  const std::string good = "<robot name=\"t\"><joint name=\"j1\"><origin/></joint></robot>";
  const std::string not_loaded = "Failed to load template URDF at [{path}]";
  ExpectFailuresLeaveTheTemplate(
      {
          {std::nullopt, Serving(kRobotUrdf), "invalid_argument", not_loaded, false},
          {"<robot><joint>", Serving(kRobotUrdf), "invalid_argument", not_loaded, false},
          {"<model/>", Serving(kRobotUrdf), "invalid_argument", not_loaded, false},
          {good, kUnreachable, "runtime_error", "Failed to obtain URDF from server", true},
          {good, Serving("<robot><joint"), "runtime_error",
           "Failed to parse the URDF obtained from server", true},
          {good, Serving(""), "runtime_error", "Failed to parse the URDF obtained from server",
           true},
          {good, Serving("<model/>"), "runtime_error", "Failed to find <robot> element in URDF",
           true},
          // Out of memory after the load: the fetch stands for all that follows it.
          {good, [](std::string&) -> bool { throw std::bad_alloc(); }, "runtime_error",
           "Failed to save updated URDF to [{path}]", true},
      },
      SyncUrdfTemplate, "[ostrel::orva::Model::SyncURDF] ");
}

// Attributes a<from> to a<to - 1> with empty values and no space between them, as tinyxml2
// reads them too.
std::string Attributes(std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += "a" + std::to_string(i) + "=\"\"";
  return text;
}

// tinyxml2 takes time quadratic in the attributes of an element, so a template with more than
// kUrdfAttributeLimit on one element is refused with the load text, before the robot is asked.
// Only what tinyxml2 reads as attributes counts: attribute-like text elsewhere is not counted
// and, whatever quote, '>' or comment start it holds, hides no element after it.
TEST(SyncUrdfTemplate, RefusesAnElementWithMoreAttributesThanTheLimit) {
  const std::size_t limit = kUrdfAttributeLimit;
  const std::string head = "<robot><joint name=\"j1\"><origin xyz=\"5 5 5\"/></joint>";
  const std::string tag = "<x " + Attributes(0, limit + 1) + ">";
  struct Case {
    std::string what;
    std::string template_text;
    bool refused;
  };
  std::string filled = head + "<link a0=\"\"";
  for (std::size_t i = 1;; ++i) {
    const std::string next = "a" + std::to_string(i) + "=\"\"";
    if (filled.size() + next.size() + 10 > kUrdfTemplateLimit) break;
    filled += next;
  }
  filled += "/></robot>";
  filled.resize(kUrdfTemplateLimit, ' ');
  std::vector<Case> cases = {{"one element with as many as fit in the size limit", filled, true}};
  // The counted element is the one whose attributes go between `before` and `after`.
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } shapes[] = {
      {"an element", head + "<link a0=\"\"", "/></robot>"},
      {"an end tag", head + "<link></link a0=\"\"", "></robot>"},
      {"white space around '='", head + "<link\n a0 \t=\r\n''", "/></robot>"},
      {"a value holding '>' and the other quote", head + "<link a0='>\"'", "/></robot>"},
      {"after a comment", head + "<!-- " + tag + " \" ' <![CDATA[ --><link a0=\"\"", "/></robot>"},
      {"after CDATA", head + "<link><![CDATA[" + tag + " \" ' <!-- ]]></link><link a0=\"\"",
       "/></robot>"},
      {"after a declaration",
       "<?xml version=\"1.0\" " + tag + " ' <!-- ?>" + head + "<link a0=\"\"", "/></robot>"},
      {"after a DOCTYPE",
       "<!DOCTYPE robot [ " + Attributes(0, limit + 1) + " ' \" <!-- >" + head + "<link a0=\"\"",
       "/></robot>"},
      {"after text", head + "<link>" + Attributes(0, limit + 1) + " \" ' > </link><link a0=\"\"",
       "/></robot>"},
      {"after a value", head + "<link name='" + tag + " \" <!-- '/><link a0=\"\"", "/></robot>"},
  };
  for (const auto& shape : shapes) {
    cases.push_back({std::string(shape.what) + ", at the limit",
                     shape.before + Attributes(1, limit) + shape.after, false});
    cases.push_back({std::string(shape.what) + ", over the limit",
                     shape.before + Attributes(1, limit + 1) + shape.after, true});
  }
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string path = (dir / "t.urdf").string();
    WriteFile(path, c.template_text);
    int calls = 0;
    const UrdfSource counted = Counting(calls);
    const std::string outcome = test::Outcome([&] { SyncUrdfTemplate(path, counted); });
    if (c.refused) {
      EXPECT_EQ(outcome,
                "invalid_argument: [ostrel::orva::Model::SyncURDF] Failed to load template URDF "
                "at [" +
                    path + "]")
          << c.what;
      EXPECT_EQ(calls, 0) << c.what;
      EXPECT_TRUE(ReadFile(path) == c.template_text) << c.what << ": the template changed";
    } else {
      EXPECT_EQ(outcome, "ok") << c.what;
      EXPECT_EQ(calls, 1) << c.what;
      EXPECT_THAT(Origins(ReadFile(path)), ElementsAre("j1 0 0 0.155 | 0 0 1.5707963")) << c.what;
    }
  }
}

// Both syncs refuse each template with their load texts, before the robot is asked.
void ExpectLoadRefusedUnasked(const std::vector<fs::path>& templates) {
  int calls = 0;
  const UrdfSource counted = Counting(calls);
  for (const fs::path& template_path : templates) {
    const std::string path = template_path.string();
    EXPECT_EQ(
        test::Outcome([&] { SyncUrdfTemplate(path, counted); }),
        "invalid_argument: [ostrel::orva::Model::SyncURDF] Failed to load template URDF at [" +
            path + "]");
    EXPECT_EQ(test::Outcome([&] { SyncKinematicsYaml(path, counted); }),
              "invalid_argument: [ostrel::orva::Model::SyncKinematicsYAML] Failed to load template "
              "YAML at [" +
                  path + "]");
  }
  EXPECT_EQ(calls, 0);
}

// A template that is no regular file is refused with the load text before the robot is asked,
// and without waiting: opening a FIFO for reading would wait for a writer.
TEST(ModelFileSync, RefusesATemplateThatIsNoFileWithoutWaiting) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", dir / "link_to_fifo");
  fs::create_directories(dir / "a_directory");
  ExpectLoadRefusedUnasked({dir / "fifo", dir / "link_to_fifo", dir / "a_directory"});
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

// A template above the limit is refused with the load text, before the robot is asked and
// without reading it: a sparse file can claim terabytes.
TEST(ModelFileSync, RefusesATemplateAboveTheLimitUnread) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::uintmax_t size;
  } templates[] = {{"terabyte", std::uintmax_t{1} << 40},
                   {"just_over", std::max(kUrdfTemplateLimit, kYamlTemplateLimit) + 1}};
  for (const auto& t : templates) {
    WriteFile(dir / t.name, "<robot/>");
    std::error_code error;
    fs::resize_file(dir / t.name, t.size, error);
    if (error) GTEST_SKIP() << "the file system refuses a sparse file: " << error.message();
  }
  ExpectLoadRefusedUnasked({dir / "terabyte", dir / "just_over"});
  for (const auto& t : templates) EXPECT_EQ(fs::file_size(dir / t.name), t.size) << t.name;
}

// Lets this process write no file past a few bytes while it lives, so that a save fails.
class FileSizeCap {
 public:
  FileSizeCap() : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    const rlimit capped{8, saved_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
  }
  ~FileSizeCap() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  FileSizeCap(const FileSizeCap&) = delete;
  FileSizeCap& operator=(const FileSizeCap&) = delete;

 private:
  void (*handler_)(int);
  rlimit saved_{};
};

TEST(ModelFileSync, ASaveThatFailsSaysSoAndLeavesTheTemplate) {
  const struct {
    std::string template_text;
    std::function<void(const std::string&)> sync;
    std::string text;
  } cases[] = {
      {"<robot name=\"t\"><joint name=\"j1\"><origin/></joint></robot>",
       [](const std::string& path) { SyncUrdfTemplate(path, Serving(kRobotUrdf)); },
       "[ostrel::orva::Model::SyncURDF] Failed to save updated URDF to [{path}]"},
      {"kinematics:\n  j1: {x: 1}\n",
       [](const std::string& path) { SyncKinematicsYaml(path, Serving(kRobotUrdf)); },
       "[ostrel::orva::Model::SyncKinematicsYAML] Failed to save updated YAML to [{path}]"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string path = (dir / "template").string();
    WriteFile(path, c.template_text);
    std::string what;
    {
      FileSizeCap cap;
      what = test::ErrorOf<std::runtime_error>([&] { c.sync(path); });
    }
    std::string expected = c.text;
    expected.replace(expected.find("{path}"), 6, path);
    EXPECT_EQ(what, expected);
    EXPECT_EQ(ReadFile(path), c.template_text) << c.text;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << c.text;
  }
}

TEST(SyncKinematicsYaml, SetsTheOriginsOfListedJointsAndCountsThem) {
  ScratchDir dir;
  WriteFile(dir / "k.yaml", R"(# the application's comment
robot: talvo
kinematics:
  j1: {x: 9, y: 9, z: 9, roll: 9, pitch: 9, yaw: 9, extra: keep}
  j2: {a: 1}
  j4: {x: 4}
  j5: {x: 5}
  j6: {}
  j3:
  absent: {x: 3}
other: [1, 2]
)");
  EXPECT_EQ(SyncKinematicsYaml((dir / "k.yaml").string(), Serving(kRobotUrdf)), 4U);
  const std::string text = ReadFile(dir / "k.yaml");
  EXPECT_EQ(text.find('#'), std::string::npos);  // comments are not kept
  const YAML::Node result = YAML::Load(text);
  const YAML::Node kinematics = result["kinematics"];
  const auto keys = [](const YAML::Node& map) {
    std::vector<std::string> names;
    for (const auto& entry : map) names.push_back(entry.first.as<std::string>());
    return names;
  };
  EXPECT_THAT(keys(result), ElementsAre("robot", "kinematics", "other"));
  EXPECT_THAT(keys(kinematics), ElementsAre("j1", "j2", "j4", "j5", "j6", "j3", "absent"));
  EXPECT_THAT(keys(kinematics["j1"]), ElementsAre("x", "y", "z", "roll", "pitch", "yaw", "extra"));
  EXPECT_THAT(keys(kinematics["j2"]), ElementsAre("a", "x", "y", "z"));  // appended, no rpy
  EXPECT_EQ(kinematics["j1"]["z"].as<double>(), 0.155);
  EXPECT_EQ(kinematics["j1"]["x"].as<std::string>(), "0");
  EXPECT_EQ(kinematics["j1"]["yaw"].as<double>(), 1.5707963);
  EXPECT_EQ(kinematics["j1"]["extra"].as<std::string>(), "keep");
  EXPECT_EQ(kinematics["j2"]["z"].as<double>(), 3.0);
  EXPECT_THAT(keys(kinematics["j3"]), ElementsAre("x", "y", "z", "roll", "pitch", "yaw"));  // empty
  EXPECT_EQ(kinematics["j3"]["pitch"].as<double>(), 0.5);
  EXPECT_EQ(kinematics["j4"]["x"].as<int>(), 4);  // no origin on the robot
  EXPECT_EQ(kinematics["j5"]["x"].as<int>(), 5);  // short xyz: skipped, not garbage
  EXPECT_EQ(kinematics["absent"]["x"].as<int>(), 3);
  EXPECT_EQ(kinematics["j6"]["x"].as<std::string>(), ".nan");
  EXPECT_EQ(kinematics["j6"]["y"].as<std::string>(), ".inf");
  EXPECT_EQ(kinematics["j6"]["z"].as<std::string>(), "-.inf");
  EXPECT_EQ(kinematics["j6"]["roll"].as<double>(), 1e-300);
  EXPECT_EQ(kinematics["j6"]["pitch"].as<std::string>(), "-0");
  EXPECT_EQ(kinematics["j6"]["yaw"].as<std::string>(), "0.10000000000000001");
  EXPECT_THAT(result["other"].as<std::vector<int>>(), ElementsAre(1, 2));
}

TEST(SyncKinematicsYaml, RewritesTheFileAlsoWhenNothingMatched) {
  ScratchDir dir;
  WriteFile(dir / "k.yaml", "# gone\nkinematics:\n  nothing: {x: 1}\n");
  EXPECT_EQ(SyncKinematicsYaml((dir / "k.yaml").string(), Serving(kRobotUrdf)), 0U);
  EXPECT_EQ(ReadFile(dir / "k.yaml"), "kinematics:\n  nothing: {x: 1}");
}

TEST(SyncKinematicsYaml, FailuresLeaveTheTemplateByteIdentical) {
  const std::string good = "kinematics:\n  j1: {x: 1}\n";
  ExpectFailuresLeaveTheTemplate(
      {
          {std::nullopt, Serving(kRobotUrdf), "invalid_argument",
           "Failed to load template YAML at [{path}]", false},
          {"kinematics: [1, \n", Serving(kRobotUrdf), "invalid_argument",
           "Failed to load template YAML at [{path}]", false},
          // A noncharacter, and bytes that are no UTF-8, which yaml-cpp's emitter would replace
          // by U+FFFD.
          {"kinematics:\n  j1: {x: 1}\nbad: \"\\uFFFE\"\n", Serving(kRobotUrdf), "invalid_argument",
           "Failed to load template YAML at [{path}]", false},
          {"kinematics:\n  j1: {x: 1}\nbad: \"\xD6\xD6 \xC0\x80\"\n", Serving(kRobotUrdf),
           "invalid_argument", "Failed to load template YAML at [{path}]", false},
          // yaml-cpp's loader would never return: it starts empty documents at the "," forever.
          {"kinematics:\n  j1: {x: 1}\n---\n , x]\n", Serving(kRobotUrdf), "invalid_argument",
           "Failed to load template YAML at [{path}]", false},
          {"robot: x\n", Serving(kRobotUrdf), "invalid_argument",
           "Missing <kinematics> root node in the template YAML", false},
          {"", Serving(kRobotUrdf), "invalid_argument",
           "Missing <kinematics> root node in the template YAML", false},
          {"- kinematics\n", Serving(kRobotUrdf), "invalid_argument",
           "Missing <kinematics> root node in the template YAML", false},
          // A template of the wrong shape: yaml-cpp's exception, as Model's header says.
          {"just a scalar\n", Serving(kRobotUrdf), "YAML::BadSubscript", "", false},
          {good, kUnreachable, "runtime_error", "Failed to obtain URDF from server", true},
          {good, Serving("<robot"), "runtime_error",
           "Failed to parse the URDF obtained from server", true},
          {good, Serving("<model/>"), "runtime_error", "Failed to find <robot> element in URDF",
           true},
          // Out of memory after the load: the fetch stands for all that follows it.
          {good, [](std::string&) -> bool { throw std::bad_alloc(); }, "runtime_error",
           "Failed to save updated YAML to [{path}]", true},
          {"kinematics: 3\n", Serving(kRobotUrdf), "YAML::BadSubscript", "", true},
          {"kinematics:\n  j1: 3\n", Serving(kRobotUrdf), "YAML::BadSubscript", "", true},
          // Setting keys would turn a sequence into a map of its indices.
          {"kinematics: [j1, j2]\n", Serving(kRobotUrdf), "YAML::BadSubscript", "", true},
          {"kinematics:\n  - j1: {x: 1}\n", Serving(kRobotUrdf), "YAML::BadSubscript", "", true},
          {"kinematics:\n  j2: [1, 2]\n", Serving(kRobotUrdf), "YAML::BadSubscript", "", true},
          // Also for a joint the robot gives no origin, and after a joint already set.
          {"kinematics:\n  j4: [1]\n", Serving(kRobotUrdf), "YAML::BadSubscript", "", true},
          {"kinematics:\n  j1: {x: 1}\n  j3: [1]\n", Serving(kRobotUrdf), "YAML::BadSubscript", "",
           true},
      },
      SyncKinematicsYaml, "[ostrel::orva::Model::SyncKinematicsYAML] ");
}

// A template of `size` bytes: `head`, then `unit` repeated, then `tail`, padded with spaces.
std::string Filled(const std::string& head, const std::string& unit, const std::string& tail,
                   std::uintmax_t size) {
  std::string text = head;
  while (text.size() + unit.size() + tail.size() <= size) text += unit;
  text += tail;
  text.resize(size, ' ');
  return text;
}

// What the file holds after the sync, or the outcome when it throws (the file then unchanged):
// each listed joint gets its own values and every node it shared keeps its own.
TEST(SyncKinematicsYaml, GivesEachJointItsOwnValuesAndKeepsTheRest) {
  const std::string over_limit =
      Filled("kinematics: {j1: {x: 9}}\n#", "#", "\n", kYamlTemplateLimit + 1);
  const struct {
    const char* what;
    std::string template_text;
    std::string outcome;  // "ok", or the load text with "{path}"
    std::string file;     // afterwards; empty: unchanged
  } cases[] = {
      {"an aliased entry",
       "shared: &o {x: 0, y: 0, z: 0, roll: 0, pitch: 0, yaw: 0}\n"
       "kinematics: {j1: *o, j3: *o}\n",
       "ok",
       "shared: {x: 0, y: 0, z: 0, roll: 0, pitch: 0, yaw: 0}\n"
       "kinematics: {j1: {x: 0, y: 0, z: 0.155, roll: 0, pitch: 0, yaw: 1.5707963}, j3: {x: "
       "0.10000000000000001, y: 0.20000000000000001, z: 0.29999999999999999, roll: "
       "0.40000000000000002, pitch: 0.5, yaw: 0.59999999999999998}}"},
      {"aliased values in an entry",
       "zero: &z 0\nkinematics:\n  j2: {x: *z, y: *z, z: *z, roll: *z}\n", "ok",
       "zero: &1 0\nkinematics:\n  j2: {x: 1, y: 2, z: 3, roll: *1}"},
      {"an aliased kinematics",
       "defaults: &d\n  j1: {x: 9, y: 9, z: 9, roll: 9, pitch: 9, yaw: 9}\n  tool: {x: 5}\n"
       "kinematics: *d\n",
       "ok",
       "defaults:\n  j1: {x: 9, y: 9, z: 9, roll: 9, pitch: 9, yaw: 9}\n  tool: &1 {x: 5}\n"
       "kinematics:\n  j1: {x: 0, y: 0, z: 0.155, roll: 0, pitch: 0, yaw: 1.5707963}\n"
       "  tool: *1"},
      {"a merge key",
       "kinematics:\n"
       "  j1: &arm {x: 0, y: 0, z: 0, roll: 0, pitch: 0, yaw: 0, mass: 2}\n"
       "  tool: {<<: *arm, mass: 1}\n"
       "  j2: {<<: *arm, z: 7}\n",
       "ok",
       "kinematics:\n"
       "  j1: {x: 0, y: 0, z: 0.155, roll: 0, pitch: 0, yaw: 1.5707963, mass: &1 2}\n"
       "  tool: {<<: &2 {x: 0, y: 0, z: 0, roll: 0, pitch: 0, yaw: 0, mass: *1}, mass: 1}\n"
       "  j2: {<<: *2, z: 3, x: 1, y: 2}"},
      {"two documents", "kinematics: {j1: {x: 9}}\n---\nkinematics: {j1: {x: 8}}\n", "ok",
       "kinematics: {j1: {x: 0, y: 0, z: 0.155, roll: 0, pitch: 0, yaw: 1.5707963}}\n---\n"
       "kinematics: {j1: {x: 8}}"},
      // Each alias of an entry is copied: two copies of an entry that is most of the template
      // would hold more than the template does.
      {"an entry shared by more joints than the template holds",
       Filled("e: &e {", "a,", "a}\nkinematics: {j1: *e, j3: *e}\n", 16 * 1024),
       "invalid_argument: [ostrel::orva::Model::SyncKinematicsYAML] Failed to load template YAML "
       "at [{path}]",
       ""},
      {"just over the limit", over_limit,
       "invalid_argument: [ostrel::orva::Model::SyncKinematicsYAML] Failed to load template YAML "
       "at [{path}]",
       ""},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string path = (dir / "k.yaml").string();
    WriteFile(path, c.template_text);
    int calls = 0;
    const UrdfSource counted = Counting(calls);
    std::string expected = c.outcome;
    const auto at = expected.find("{path}");
    if (at != std::string::npos) expected.replace(at, 6, path);
    EXPECT_EQ(test::Outcome([&] { SyncKinematicsYaml(path, counted); }), expected) << c.what;
    EXPECT_EQ(calls, c.outcome == "ok" ? 1 : 0) << c.what;
    EXPECT_EQ(ReadFile(path), c.file.empty() ? c.template_text : c.file) << c.what;
  }
}

// Runs `body` in a forked child whose address space may grow by `headroom` bytes only, and
// returns the text it produced.
std::string InChildWithHeadroom(std::uintmax_t headroom, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::uintmax_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;  // the address space's size first
    const auto used = pages * static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE));
    const rlimit limit{used + headroom, RLIM_INFINITY};
    const std::string out = pages > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0 ? body() : "setup";
    const bool written =
        ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out = test::ReadToEnd(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return out;
}

// A template at the limit, of a shape that takes its parser far more than 16 MiB, is refused
// with the load text when that memory cannot be had; the robot is not asked.
TEST(ModelFileSync, RunningOutOfMemoryWhileLoadingGetsTheLoadText) {
  if (test::kUnderAddressOrThreadSanitizer) {
    GTEST_SKIP() << "the sanitizer runtime reserves more address space than the limit leaves";
  }
  ScratchDir dir;
  const std::string urdf = (dir / "t.urdf").string();
  const std::string yaml = (dir / "k.yaml").string();
  const std::string urdf_text = Filled("<robot>", "x<a/>", "</robot>", kUrdfTemplateLimit);
  const std::string yaml_text =
      Filled("kinematics: {j1: {}}\nbulk: [", ":,", "]\n", kYamlTemplateLimit);
  WriteFile(urdf, urdf_text);
  WriteFile(yaml, yaml_text);
  const std::string out = InChildWithHeadroom(16 * 1024 * 1024, [&] {
    int calls = 0;
    const UrdfSource counted = Counting(calls);
    return test::Outcome([&] { SyncUrdfTemplate(urdf, counted); }) + "\n" +
           test::Outcome([&] { SyncKinematicsYaml(yaml, counted); }) + "\n" + std::to_string(calls);
  });
  EXPECT_EQ(out,
            "invalid_argument: [ostrel::orva::Model::SyncURDF] Failed to load template URDF at [" +
                urdf +
                "]\n"
                "invalid_argument: [ostrel::orva::Model::SyncKinematicsYAML] Failed to load "
                "template YAML at [" +
                yaml + "]\n0");
  EXPECT_EQ(ReadFile(urdf), urdf_text);
  EXPECT_EQ(ReadFile(yaml), yaml_text);
}

// A "%TAG" directive that makes each of the tags filling the template stand for 8,000 bytes would
// have yaml-cpp hold and write hundreds of megabytes. Synced in a process that may not map
// 512 MiB, such a template is refused with the load text, unchanged; whatever it holds, it never
// runs out of memory.
TEST(ModelFileSync, ATagDirectiveCannotMakeTheSyncOutgrowItsMemory) {
  if (test::kUnderAddressOrThreadSanitizer) {
    GTEST_SKIP() << "the sanitizer runtime reserves more address space than the limit leaves";
  }
  ScratchDir dir;
  const std::string path = (dir / "k.yaml").string();
  const std::string text =
      Filled("%TAG !e! tag:" + std::string(8000, 'x') + "\n---\nkinematics: {j1: {}}\nbulk: [",
             "!e!a,", "!e!a]\n", kYamlTemplateLimit);
  WriteFile(path, text);
  const std::string out = InChildWithHeadroom(0, [&] {
    const rlimit limit{512 * 1024 * 1024, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit failed");
    int calls = 0;
    const UrdfSource counted = Counting(calls);
    return test::Outcome([&] { SyncKinematicsYaml(path, counted); }) + "\n" + std::to_string(calls);
  });
  EXPECT_EQ(out,
            "invalid_argument: [ostrel::orva::Model::SyncKinematicsYAML] Failed to load template "
            "YAML at [" +
                path + "]\n0");
  EXPECT_TRUE(ReadFile(path) == text) << "the template changed";
}

}  // namespace
}  // namespace ostrel::orva_impl::model_files
