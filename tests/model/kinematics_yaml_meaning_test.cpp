// A synced kinematics template means to every YAML reader what the template meant, but for the
// synced values, which are the robot's numbers: read back with yaml-cpp and with PyYAML (a
// YAML 1.1 reader, as most robot software uses).
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "model/model_file_sync.hpp"
#include "model/yaml_writer.hpp"
#include "read_to_end.hpp"
#include "scratch_dir.hpp"
#include "thrown.hpp"

namespace ostrel::orva_impl::model_files {
namespace {

using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

constexpr char kRobotUrdf[] = R"(<robot name="robot">
  <joint name="j1"><origin xyz="0 0 0.155" rpy="0 0 1.5707963"/></joint>
  <joint name="j3"><origin xyz="0.1 0.2 -0.3" rpy="-0 0.5 1e-300"/></joint>
</robot>)";

// What the sync sets, as yaml-cpp reads it back: the texts, plain.
const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
    kSynced = {
        {"j1",
         {{"x", "0"},
          {"y", "0"},
          {"z", "0.155"},
          {"roll", "0"},
          {"pitch", "0"},
          {"yaw", "1.5707963"}}},
        {"j3",
         {{"x", "0.10000000000000001"},
          {"y", "0.20000000000000001"},
          {"z", "-0.29999999999999999"},
          {"roll", "-0"},
          {"pitch", "0.5"},
          {"yaw", "1.0e-300"}}},
};

// The same as JSON numbers, for PyYAML.
constexpr char kSyncedJson[] =
    R"({"j1": {"x": 0, "y": 0, "z": 0.155, "roll": 0, "pitch": 0, "yaw": 1.5707963},)"
    R"( "j3": {"x": 0.1, "y": 0.2, "z": -0.3, "roll": -0.0, "pitch": 0.5, "yaw": 1e-300}})";

const UrdfSource kRobot = [](std::string& urdf) {
  urdf = kRobotUrdf;
  return true;
};

// A node as yaml-cpp gives it to a reader: kind, tag, text, in document order. "" and "?" are
// one tag (a plain scalar), as a node made in memory has "" and the same one read back "?".
std::string Described(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Null:
      return "~";
    case YAML::NodeType::Scalar: {
      const std::string tag = node.Tag().empty() ? "?" : node.Tag();
      return tag + "'" + node.Scalar() + "'";
    }
    case YAML::NodeType::Sequence: {
      std::string text = node.Tag() + "[";
      for (const YAML::Node& element : node) text += Described(element) + ",";
      return text + "]";
    }
    case YAML::NodeType::Map: {
      std::string text = node.Tag() + "{";
      for (const auto& pair : node) {
        text += Described(pair.first) + ":" + Described(pair.second) + ",";
      }
      return text + "}";
    }
    default:
      return "undefined";
  }
}

// The template's documents as yaml-cpp reads them, the synced values set as the sync sets them
// (the rows share no kinematics entry through aliases, so setting them in place is the same).
std::vector<std::string> ExpectedInYamlCpp(const std::string& template_text) {
  std::vector<YAML::Node> documents = YAML::LoadAll(template_text);
  YAML::Node kinematics = documents.front()["kinematics"];
  for (const auto& [joint, values] : kSynced) {
    if (!kinematics[joint]) continue;
    YAML::Node entry = kinematics[joint];
    for (const auto& [key, text] : values) entry[key] = YAML::Node(text);
  }
  std::vector<std::string> described;
  for (const YAML::Node& document : documents) described.push_back(Described(document));
  return described;
}

std::vector<std::string> InYamlCpp(const std::string& text) {
  std::vector<std::string> described;
  for (const YAML::Node& document : YAML::LoadAll(text)) described.push_back(Described(document));
  return described;
}

// What the PyYAML comparison prints: "ok", or the first difference.
std::string InPyYaml(const std::string& template_path, const std::string& saved_path) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl("/usr/bin/python3", "python3", OSTREL_SAME_IN_PYYAML, template_path.c_str(),
            saved_path.c_str(), kSyncedJson, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string out = test::ReadToEnd(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    out += "python3 ended with " + std::to_string(status);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

const std::string kLongKey(1100, 'k');

// Rows beside a kinematics section of two synced joints, each read by both readers before and
// after the sync, and after a second sync of the saved file, which must save it unchanged.
TEST(SyncKinematicsYaml, TheSavedFileMeansWhatTheTemplateMeant) {
  const std::string kinematics =
      "kinematics:\n  j1: {x: 9, y: 9, z: 9, roll: 9, pitch: 9, yaw: 9}\n  j3:\n    x: 9\n";
  const struct {
    const char* what;
    std::string rest;
    std::string own_kinematics = "";  // in place of the one above
  } rows[] = {
      {"quoted numbers",
       "version: \"1.0\"\nhash: \"12345\"\nsci: '1e3'\nhex: \"0x1F\"\nhalf: '-.5'\n"
       "sexagesimal: \"1:30\"\nthousand: '1_000'\ninf: '.inf'\nlist: [\"1\", '2.5', plain, 3]\n"},
      {"YAML 1.1 booleans",
       "enabled: \"yes\"\nlights: 'off'\nflags: [\"on\", 'n', \"Y\", 'true', \"False\"]\n"
       "\"no\": 'NO'\n"},
      {"octals", "mode: '0755'\nmode_1_2: \"0o17\"\n"},
      {"quoted nulls", "a: \"null\"\nb: '~'\nc: \"\"\nd: 'Null'\ne: [\"NULL\", '']\n"},
      {"non-specific tags",
       "a: ! 1\nb: ! yes\nc: ! null\nd: !\ne: [! 0755, ! ~]\n! 7: seven\nf: !<!> 1\n"
       "g: ! [1]\nh: &h ! {i: 1}\nj: ! &j \"k\"\n"},
      {"a quoted \"<<\" key and a merge key",
       "base: &b {p: 1, q: 1}\nquoted: {\"<<\": *b, q: 2}\nsingle: {'<<': 3}\n"
       "merged: {<<: *b, q: 2}\n"},
      {"long keys", "first: {? " + kLongKey + ": 1, b: 2}\nlater: {b: 2, ? \"" + kLongKey +
                        "\": 3}\ntagged: {? !!str " + kLongKey + ": 4}\nnested: [[{? " + kLongKey +
                        ": 5}], 6]\nblock:\n  ? " + kLongKey + "\n  : 7\n"},
      {"characters a YAML 1.1 reader folds or refuses",
       "ls: \"a \\u2028 b\"\nps: \"x\\u2029\"\ndel: \"\\x7f\"\n"
       "nel: \"c \\x85 d\"\ntagged: !!str \"e \\u2028 f\"\n"},
      {"quoted and tagged old values of the synced keys", "other: {x: !!str 0, y: \"0\"}\n",
       "kinematics: !\n"
       "  j1: {x: !!str 0, y: \"0\", z: '0', roll: ! 0, pitch: !!float 1, yaw: !!int \"2\"}\n"
       "  j3: ! {x: \"a\", \"y\": !!bool \"true\", z: 'yes', '<<': {roll: 1}}\n"},
      {"later documents", "---\nversion: \"1.0\"\nflag: 'on'\n--- ! yes\n--- !!str 1\n"},
  };
  for (const auto& row : rows) {
    ScratchDir dir;
    const std::string template_text =
        (row.own_kinematics.empty() ? kinematics : row.own_kinematics) + row.rest;
    WriteFile(dir / "template.yaml", template_text);
    WriteFile(dir / "k.yaml", template_text);
    const std::string path = (dir / "k.yaml").string();
    ASSERT_EQ(test::Outcome([&] { SyncKinematicsYaml(path, kRobot); }), "ok") << row.what;
    const std::string saved = ReadFile(path);
    EXPECT_EQ(InYamlCpp(saved), ExpectedInYamlCpp(template_text)) << row.what << "\n" << saved;
    EXPECT_EQ(InPyYaml((dir / "template.yaml").string(), path), "ok") << row.what << "\n" << saved;
    EXPECT_EQ(test::Outcome([&] { SyncKinematicsYaml(path, kRobot); }), "ok") << row.what;
    EXPECT_EQ(ReadFile(path), saved) << row.what;
  }
}

// An old value of a synced key, whatever its tag or quotes, gives way to a plain number.
TEST(SyncKinematicsYaml, ASyncedValueIsAPlainNumberWhateverTheOldOneWas) {
  ScratchDir dir;
  const std::string template_text =
      "kinematics:\n"
      "  j1: {x: !!str 0, y: \"0\", z: '0', roll: ! 0, pitch: !!float 1, yaw: !!int \"2\"}\n"
      "  j3:\n    x: !!binary aGk=\n    y: !custom 0\n    z: &old \"1.0\"\n    roll: |\n"
      "      text\n    pitch: [0]\nkept: *old\n";
  WriteFile(dir / "k.yaml", template_text);
  const std::string path = (dir / "k.yaml").string();
  ASSERT_EQ(test::Outcome([&] { SyncKinematicsYaml(path, kRobot); }), "ok");
  EXPECT_EQ(ReadFile(path),
            "kinematics:\n"
            "  j1: {x: 0, y: 0, z: 0.155, roll: 0, pitch: 0, yaw: 1.5707963}\n"
            "  j3:\n"
            "    x: 0.10000000000000001\n"
            "    y: 0.20000000000000001\n"
            "    z: -0.29999999999999999\n"
            "    roll: -0\n"
            "    pitch: 0.5\n"
            "    yaw: 1.0e-300\n"
            "kept: \"1.0\"");
}

// Where nothing would change its meaning, a document is written as yaml-cpp writes it.
TEST(WriteDocuments, KeepsYamlCppsLayout) {
  const std::string texts[] = {
      "a: 1\nb: [x, {c: ~, d: [1, 2]}]\ne:\n  - f\n  - g: h\n",
      "a: &x {p: 1}\nb: *x\nc: [*x, &y 2, *y]\nd: !!str 3\ne: !local [4]\n",
      "? [complex, key]\n: v\n? {m: 1}\n: w\n~: null\n",
      "- &s [*s, 1]\n- a b c\n- it's\n",
      "x: 1\n---\ny: [2]\n--- 3\n",
  };
  for (const std::string& text : texts) {
    YAML::Emitter expected;
    for (const YAML::Node& document : YAML::LoadAll(text)) expected << document;
    std::vector<YAML::Node> documents = YAML::LoadAll(text);
    std::string written;
    EXPECT_TRUE(WriteDocuments(documents, text, 1 << 20, written)) << text;
    EXPECT_EQ(written, std::string(expected.c_str())) << text;
  }
}

// Texts yaml-cpp reads (leniently, some are no YAML) but its own emitter writes so that they
// read back as something else, or not at all: each is written so that it reads back to the same
// nodes, or not written.
TEST(WriteDocuments, WritesOnlyWhatReadsBack) {
  const struct {
    const char* what;
    std::string text;
    std::string reads_as;  // a text yaml-cpp reads as the written one; "": not written
  } rows[] = {
      // Quoted: a plain "--- yes" would start a document.
      {"a plain scalar that starts as a document marker", "a: 1\n---\n ---\nyes\n",
       "a: 1\n--- \"--- yes\"\n"},
      {"later documents with a tag at their root", "a: 1\n--- !!str b\n--- ! [c]\n",
       "a: 1\n--- !!str b\n--- ! [c]\n"},
      {"plain scalars holding ': ' and ']'",
       "kinematics:{p: 1-}\nc: [1]\n? [k, l]\n: v]\n? []\n: v\n [*x, 2]\n", ""},
  };
  for (const auto& row : rows) {
    std::vector<YAML::Node> documents = YAML::LoadAll(row.text);
    std::string written;
    EXPECT_EQ(WriteDocuments(documents, row.text, 1 << 20, written), !row.reads_as.empty())
        << row.what;
    if (!row.reads_as.empty()) {
      EXPECT_EQ(InYamlCpp(written), InYamlCpp(row.reads_as)) << row.what;
    }
  }
}

// The limit stops the writing, so that a document that would be written far larger than its
// text takes no more memory than the limit.
TEST(WriteDocuments, StopsOnceTheLimitIsPassed) {
  std::string text = "[";
  for (int i = 0; i < 10000; ++i) text += "aaaaaaaa,";
  text += "a]";
  std::vector<YAML::Node> documents = YAML::LoadAll(text);
  std::string written;
  EXPECT_FALSE(WriteDocuments(documents, text, 1000, written));
  EXPECT_LT(written.size(), 1100U);
}

}  // namespace
}  // namespace ostrel::orva_impl::model_files
