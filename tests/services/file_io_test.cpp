// FileIO against the simulated controller's file store. One controller and one connected Robot
// serve every case: construction alone takes over a second.
#include <ostrel/orva/file_io.hpp>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_robot.hpp>

#include "api/robot_access.hpp"
#include "client/crc32.hpp"
#include "scratch_dir.hpp"
#include "service_session.hpp"
#include "thrown.hpp"

namespace ostrel::orva {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sim::BytesOf;
using sim::FileBytes;
using sim::OrvaReplyScript;
using sim::SimFiles;
using test::ErrorOf;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::StartsWith;

// What the client asked for: command id and the text the request carried.
using Asked = std::pair<int, std::string>;

// The file store is shared with every other test through the one simulated controller, so it is
// emptied before each case.
class FileIOTest : public testing::ServiceSession {
 protected:
  void SetUp() override {
    ServiceSession::SetUp();
    sim().EditFiles([](SimFiles& files) { files = SimFiles{}; });
  }

  // Turns the simulator's request log into (command id, text) pairs, in logged order, so tests can
  // compare whole request sequences.
  static std::vector<Asked> Requests() {
    std::vector<Asked> asked;
    for (const auto& request : sim().orva_requests()) {
      asked.emplace_back(request.cmd_id(), request.text().to_string());
    }
    return asked;
  }
};

TEST_F(FileIOTest, ConstructionChecks) {
  const long holders = ClientHolders();
  // The holder count is read before and after: the constructions checked here must leave no extra
  // client holders behind.
  ExpectConstructionChecks("FileIO", [] { FileIO file_io(robot()); });
  EXPECT_EQ(ClientHolders(), holders);
  // Building FileIO, whether it succeeds or fails, sends no request to the robot.
  EXPECT_TRUE(SentIds().empty());
}

TEST_F(FileIOTest, ListsAndDownloadsTrajectoryFiles) {
  // The explicit length 21 keeps the NUL and 0xff bytes, so the download is checked byte for byte,
  // with "\r\n" left untranslated.
  const std::string content("line 1\r\nbinary \0\xff tail", 21);
  sim().EditFiles([&](SimFiles& files) {
    files.trajectories = {{"a.traj", BytesOf(content)}, {"B.traj", BytesOf("b")}};
    files.project_files = {{"cell.proj", BytesOf("p")}, {"cell.plan", BytesOf("q")}};
  });
  FileIO file_io(robot());
  // Names come back in byte order, uppercase first, so "B.traj" precedes "a.traj".
  EXPECT_THAT(file_io.traj_files_list(), ElementsAre("B.traj", "a.traj"));
  // A .proj/.plan pair is listed once, under the shared stem "cell".
  EXPECT_THAT(file_io.projects_list(), ElementsAre("cell"));
  EXPECT_EQ(file_io.DownloadTrajFile("a.traj"), content);

  ScratchDir dir;
  fs::create_directories(dir / "out");
  // The old file is longer than the download. An exact match afterwards shows the save replaces it
  // and leaves no old tail.
  WriteFile(dir / "out" / "a.traj", "an older and longer content");
  file_io.DownloadTrajFile("a.traj", (dir / "out").string());  // existing directory and file
  EXPECT_EQ(ReadFile(dir / "out" / "a.traj"), content);
  // Both missing directory levels are created before saving.
  file_io.DownloadTrajFile("B.traj", (dir / "new" / "deeper").string());
  EXPECT_EQ(ReadFile(dir / "new" / "deeper" / "B.traj"), "b");
}

TEST_F(FileIOTest, DownloadRefusesUnknownNamesAndBadReplies) {
  sim().EditFiles([](SimFiles& files) { files.trajectories = {{"a.traj", BytesOf("abc")}}; });
  FileIO file_io(robot());
  // The name lookup is case-sensitive: "A.traj" is not "a.traj".
  EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { file_io.DownloadTrajFile("A.traj"); }),
            "[ostrel::orva::FileIO::DownloadTrajFile] The specified trajectory file [A.traj] does "
            "not exist");
  // Command 60 is the list request. The unknown name is refused from the list alone, so no
  // download request follows.
  EXPECT_THAT(Requests(), ElementsAre(Pair(60, "")));  // listed, never downloaded

  // A corrupted file (its CRC does not match) and a reply naming another file.
  orva_msgs::msg::RPCReply corrupted;
  corrupted.string_container({"a.traj"});
  // The CRC is taken over "abc" while the bytes are "abd", so the check on the received data must
  // fail.
  corrupted.int_container({static_cast<std::int32_t>(
      orva_impl::Crc32(reinterpret_cast<const std::uint8_t*>("abc"), 3))});
  corrupted.byte_container({'a', 'b', 'd'});
  // renamed has matching bytes and CRC but names another file, so it fails on the name alone.
  orva_msgs::msg::RPCReply renamed = corrupted;
  renamed.string_container({"b.traj"});
  renamed.byte_container({'a', 'b', 'c'});
  ScratchDir dir;
  for (const auto& reply : {corrupted, renamed}) {
    // Only the next reply to command 62 carries the crafted message; the following download is
    // answered normally again.
    sim().QueueOrva(62, {OrvaReplyScript::Carrying(reply)});
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { file_io.DownloadTrajFile("a.traj", dir / "d"); }),
              "[ostrel::orva::FileIO::DownloadTrajFile] Failed to download trajectory file "
              "[a.traj]");
  }
  EXPECT_FALSE(fs::exists(dir / "d"));  // the directory comes only after a good download

  // Failing the list command (60) makes the download fail in its listing step, which is why the
  // error names traj_files_list.
  sim().ScriptOrva(60, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { file_io.DownloadTrajFile("a.traj"); }),
            "[ostrel::orva::FileIO::traj_files_list] No reply from the robot");
  sim().ScriptOrva(63, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { file_io.projects_list(); }),
            "[ostrel::orva::FileIO::projects_list] No reply from the robot");
}

TEST_F(FileIOTest, UploadsTrajectoryFilesUpToTheLimitInAnyMode) {
  ScratchDir dir;
  // Exactly 1000000 bytes, the limit. The values i*7 cut to char cycle through every byte value,
  // NUL included.
  std::string limit(1000000, '\0');
  for (std::size_t i = 0; i < limit.size(); ++i) limit[i] = static_cast<char>(i * 7);
  WriteFile(dir / "limit.traj", limit);
  WriteFile(dir / "over.traj", limit + "x");
  WriteFile(dir / "empty.traj", "");
  FileIO file_io(robot());
  // Trajectory uploads are accepted in NRT_PLAN_EXECUTION as well; only project uploads require
  // IDLE.
  EnterMode(Mode::NRT_PLAN_EXECUTION);
  file_io.UploadTrajFile(dir.path().string(), "limit.traj");
  file_io.UploadTrajFile(dir.path().string(), "empty.traj");
  EnterMode(Mode::IDLE);
  const SimFiles files = sim().files();
  EXPECT_EQ(files.trajectories.at("limit.traj"), BytesOf(limit));
  EXPECT_THAT(files.trajectories.at("empty.traj"), IsEmpty());
  // The CRC of zero bytes is 0, and that is what the store received for the empty file.
  EXPECT_EQ(files.received_crcs.at("empty.traj"), 0U);

  // The log is cleared so the check below sees only what the two refused uploads sent.
  sim().ClearLogs();
  EXPECT_EQ(
      ErrorOf<std::length_error>([&] { file_io.UploadTrajFile(dir.path().string(), "over.traj"); }),
      "[ostrel::orva::FileIO::UploadTrajFile] Size of the trajectory file [" +
          (dir / "over.traj").string() + "] has exceeded limit (1000001/1000000 bytes)");
  EXPECT_EQ(ErrorOf<std::invalid_argument>(
                [&] { file_io.UploadTrajFile(dir.path().string(), "missing.traj"); }),
            "[ostrel::orva::FileIO::UploadTrajFile] Failed to load trajectory file [" +
                (dir / "missing.traj").string() + "]");
  // Both the size refusal and the missing file are caught locally, before any request.
  EXPECT_THAT(Requests(), IsEmpty());

  // 61 is the upload command; its failure is reported with the local path.
  sim().ScriptOrva(61, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>(
                [&] { file_io.UploadTrajFile(dir.path().string(), "empty.traj"); }),
            "[ostrel::orva::FileIO::UploadTrajFile] Failed to upload trajectory file [" +
                (dir / "empty.traj").string() + "]");
}

TEST_F(FileIOTest, NamesLeavingTheDirectoryAreRefusedBeforeAnyRequest) {
  sim().EditFiles([](SimFiles& files) {
    // The store really holds the escaping names, so the refusals below come from the name check
    // and not from "does not exist".
    files.trajectories = {{"../escape", BytesOf("x")}};
    files.project_files = {{"../escape.proj", BytesOf("x")}, {"../escape.plan", BytesOf("x")}};
  });
  ScratchDir dir;
  const std::string inside = (dir / "inside").string();
  FileIO file_io(robot());
  for (const std::string& name : {std::string("../escape"), std::string("/tmp/abs"),
                                  std::string("a/../../b"), std::string("a\0b", 3)}) {
    // Each name is refused in all three calls, whichever side (local or robot) the name belongs
    // to.
    EXPECT_THROW(file_io.DownloadTrajFile(name, inside), std::invalid_argument);
    EXPECT_THROW(file_io.UploadTrajFile(inside, name), std::invalid_argument);
    EXPECT_THROW(file_io.DownloadProject(name, inside), std::invalid_argument);
  }
  EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { file_io.DownloadTrajFile("../escape", inside); }),
            "[ostrel::orva::FileIO::DownloadTrajFile] Invalid trajectory file name [../escape]");
  EXPECT_THAT(Requests(), IsEmpty());
  // Not even the "inside" directory was created.
  EXPECT_THAT(std::vector<fs::path>(fs::directory_iterator(dir.path()), {}), IsEmpty());
}

TEST_F(FileIOTest, UploadsAProjectAsItsTwoFilesInIdleOnly) {
  ScratchDir dir;
  fs::create_directories(dir / "cell");
  WriteFile(dir / "cell" / "cell.proj", "proj content");
  WriteFile(dir / "cell" / "cell.plan", "plan content");
  WriteFile(dir / "cell" / "other.plan", "ignored");
  FileIO file_io(robot());

  EnterMode(Mode::NRT_PLAN_EXECUTION);
  // The mode check comes before any file is read or sent.
  EXPECT_EQ(ErrorOf<std::logic_error>([&] { file_io.UploadProject((dir / "cell").string()); }),
            "[ostrel::orva::FileIO::UploadProject] Robot is not in IDLE mode");
  EnterMode(Mode::IDLE);
  EXPECT_THAT(Requests(), IsEmpty());

  file_io.UploadProject((dir / "cell").string());
  // Command 64 is sent once per file, .proj before .plan; other.plan is never read.
  EXPECT_THAT(Requests(), ElementsAre(Pair(64, "cell.proj"), Pair(64, "cell.plan")));
  // The stored files are listed by name, so cell.plan comes before cell.proj.
  EXPECT_THAT(sim().files().project_files, ElementsAre(Pair("cell.plan", BytesOf("plan content")),
                                                       Pair("cell.proj", BytesOf("proj content"))));

  // A path ending in a separator names no project: its files are ".proj" and ".plan".
  fs::create_directories(dir / "half");
  WriteFile(dir / "half" / ".proj", "half proj");
  sim().ClearLogs();
  // The project name is the last path part, which is empty after a trailing separator. The files
  // are loaded one at a time, so the missing ".plan" is found only after ".proj" has gone out.
  EXPECT_EQ(
      ErrorOf<std::invalid_argument>([&] { file_io.UploadProject((dir / "half/").string()); }),
      "[ostrel::orva::FileIO::UploadProject] Failed to load project file [" +
          (dir / "half/").string() + ".plan]");
  EXPECT_THAT(Requests(), ElementsAre(Pair(64, ".proj")));  // the first file is already stored
  EXPECT_EQ(sim().files().project_files.at(".proj"), BytesOf("half proj"));
}

// Opening a FIFO for reading would wait for a writer; both uploads refuse it, also behind a
// symbolic link, with the text of a file that cannot be loaded, and send nothing.
TEST_F(FileIOTest, UploadsRefuseAFifoWithoutWaitingOrAsking) {
  ScratchDir dir;
  fs::create_directories(dir / "cell");
  ASSERT_EQ(::mkfifo((dir / "piped.traj").c_str(), 0600), 0);
  fs::create_symlink("piped.traj", dir / "linked.traj");
  // Here the FIFO stands at the project's first file, so UploadProject stops before sending
  // anything.
  ASSERT_EQ(::mkfifo((dir / "cell" / "cell.proj").c_str(), 0600), 0);
  FileIO file_io(robot());
  EnterMode(Mode::IDLE);
  sim().ClearLogs();
  // Both the FIFO itself and the symbolic link to it are refused with the load-failure text.
  for (const char* name : {"piped.traj", "linked.traj"}) {
    EXPECT_EQ(
        ErrorOf<std::invalid_argument>([&] { file_io.UploadTrajFile(dir.path().string(), name); }),
        "[ostrel::orva::FileIO::UploadTrajFile] Failed to load trajectory file [" +
            (dir / name).string() + "]");
  }
  EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { file_io.UploadProject((dir / "cell").string()); }),
            "[ostrel::orva::FileIO::UploadProject] Failed to load project file [" +
                (dir / "cell" / "cell.proj").string() + "]");
  EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(FileIOTest, DownloadsAProjectIntoItsOwnDirectory) {
  sim().EditFiles([](SimFiles& files) {
    files.project_files = {{"cell.proj", BytesOf("proj")}, {"cell.plan", BytesOf("plan")}};
  });
  ScratchDir dir;
  FileIO file_io(robot());
  file_io.DownloadProject("cell", (dir / "projects").string());
  // The project list (63) is asked first to check the name, then each file is downloaded with 65,
  // .proj before .plan.
  EXPECT_THAT(Requests(), ElementsAre(Pair(63, ""), Pair(65, "cell.proj"), Pair(65, "cell.plan")));
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(dir / "projects" / "cell")) {
    written.push_back(entry.path().filename().string() + "=" + ReadFile(entry.path()));
  }
  std::sort(written.begin(), written.end());
  // An empty ".project" marker file is written next to the two files.
  EXPECT_THAT(written, ElementsAre(".project=", "cell.plan=plan", "cell.proj=proj"));

  // The project lookup is case-sensitive as well.
  EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { file_io.DownloadProject("Cell", dir.path()); }),
            "[ostrel::orva::FileIO::DownloadProject] The specified project [Cell] does not exist");
  // The first download reply succeeds and the second fails, so the error names cell.plan.
  sim().QueueOrva(65, {OrvaReplyScript(), OrvaReplyScript::Fail()});
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { file_io.DownloadProject("cell", dir / "again"); }),
            "[ostrel::orva::FileIO::DownloadProject] Failed to download project file [cell.plan]");
  // A directory already at cell.proj's path makes the save fail, naming the full path.
  fs::create_directories(dir / "blocked" / "cell" / "cell.proj");  // a directory in the way
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { file_io.DownloadProject("cell", dir / "blocked"); }),
            "[ostrel::orva::FileIO::DownloadProject] Failed to save file [" +
                (dir / "blocked" / "cell" / "cell.proj").string() + "]");
  // A FIFO where the marker goes: refused, where opening it for writing would wait for a reader.
  fs::create_directories(dir / "piped" / "cell");
  // The marker is written after both files: the FIFO makes the marker step fail, yet cell.plan is
  // already saved below.
  ASSERT_EQ(::mkfifo((dir / "piped" / "cell" / ".project").c_str(), 0600), 0);
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { file_io.DownloadProject("cell", dir / "piped"); }),
            "[ostrel::orva::FileIO::DownloadProject] Failed to create marker file [" +
                (dir / "piped" / "cell" / ".project").string() + "]");
  EXPECT_EQ(ReadFile(dir / "piped" / "cell" / "cell.plan"), "plan");
}

std::string MeshLink(const std::string& name, const std::string& file) {
  return "<link name=\"" + name + "\"><collision><geometry><mesh filename=\"" + file +
         "\"/></geometry></collision></link>";
}

TEST_F(FileIOTest, DownloadsTheCollisionMeshOfEachLink) {
  sim().EditFiles([](SimFiles& files) {
    // link1 appears twice; only its first mesh is fetched, so ignored.stl is never requested.
    files.urdf = "<robot name=\"r\">" + MeshLink("link1", "package://r/meshes/Link1.STL") +
                 "<link name=\"link0\"/>" + MeshLink("base", "meshes/base") +
                 MeshLink("link1", "package://r/meshes/ignored.stl") + "</robot>";
    files.meshes = {{"r/meshes/Link1.STL", BytesOf("solid link1")},
                    {"meshes/base", BytesOf("base mesh")},
                    {"r/meshes/ignored.stl", BytesOf("x")}};
  });
  ScratchDir dir;
  FileIO file_io(robot());
  file_io.DownloadCollisionMesh((dir / "meshes").string());
  EXPECT_THAT(Requests(), ElementsAre(Pair(5, sim().options().serial + ".urdf"),
                                      Pair(66, "meshes/base"), Pair(66, "r/meshes/Link1.STL")));
  // Each mesh is saved under its link name plus the mesh file's extension. "meshes/base" has none,
  // so its file is plain "base".
  EXPECT_EQ(ReadFile(dir / "meshes" / "link1.STL"), "solid link1");
  EXPECT_EQ(ReadFile(dir / "meshes" / "base"), "base mesh");
  // Exactly the two meshes are written; nothing else is saved.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "meshes"), {}), 2);

  sim().EditFiles(
      [](SimFiles& files) { files.urdf = "<robot name=\"r\"><link name=\"a\"/></robot>"; });
  // A URDF without meshes still creates the target directory.
  file_io.DownloadCollisionMesh((dir / "none").string());
  EXPECT_TRUE(fs::is_directory(dir / "none"));

  sim().EditFiles(
      [](SimFiles& files) { files.urdf = "<robot>" + MeshLink("..", "meshes/base") + "</robot>"; });
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { file_io.DownloadCollisionMesh(dir / "bad"); }),
            "[ostrel::orva::FileIO::DownloadCollisionMesh] Invalid link contained in URDF");
  // The bad link is refused while parsing, before the directory is made.
  EXPECT_FALSE(fs::exists(dir / "bad"));

  sim().EditFiles([](SimFiles& files) {
    files.urdf = "<robot>" + MeshLink("gone", "missing.stl") + "</robot>";
  });
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { file_io.DownloadCollisionMesh(dir.path()); }),
            "[ostrel::orva::FileIO::DownloadCollisionMesh] Failed to download mesh file "
            "[missing.stl]");
  sim().EditFiles([](SimFiles& files) { files.urdf.clear(); });
  // An empty URDF reply is reported as not obtained, not as a parse failure.
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { file_io.DownloadCollisionMesh(dir.path()); }),
            "[ostrel::orva::FileIO::DownloadCollisionMesh] Failed to obtain URDF");
}

TEST_F(FileIOTest, AnEmptyDirectoryArgument) {
  sim().EditFiles([](SimFiles& files) {
    files.trajectories = {{"a.traj", BytesOf("abc")}};
    files.project_files = {{"cell.proj", BytesOf("proj")}, {"cell.plan", BytesOf("plan")}};
    files.urdf = "<robot/>";
  });
  FileIO file_io(robot());
  // The library adds its own words and the path around the text, so only part of it is ours.
  EXPECT_THAT(test::Outcome([&] { file_io.DownloadTrajFile("a.traj", ""); }),
              AllOf(StartsWith(test::TypeName(typeid(fs::filesystem_error)) + ": "),
                    HasSubstr("[ostrel::orva::FileIO::DownloadTrajFile] Failed to create "
                              "directory []: ")));
  // The mesh download fails on the empty directory too, with the same filesystem_error type.
  EXPECT_THROW(file_io.DownloadCollisionMesh(""), fs::filesystem_error);

  // A project still has its own directory, relative to the working directory.
  ScratchDir dir;
  const fs::path before = fs::current_path();
  // An empty directory puts the project in "cell" under the working directory, so the test moves
  // into the scratch directory and then moves back.
  fs::current_path(dir.path());
  file_io.DownloadProject("cell", "");
  fs::current_path(before);
  EXPECT_EQ(ReadFile(dir / "cell" / "cell.proj"), "proj");
  EXPECT_TRUE(fs::exists(dir / "cell" / ".project"));
}

}  // namespace
}  // namespace ostrel::orva
