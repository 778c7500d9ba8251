// The local side of file transfers, without a robot: saving, loading for upload, names.
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/replace_file.hpp"
#include "client/crc32.hpp"
#include "scratch_dir.hpp"
#include "services/collision_meshes.hpp"
#include "services/file_io_local.hpp"
#include "thrown.hpp"

namespace ostrel::orva_impl::services {

namespace {

namespace fs = std::filesystem;
using base::ReplaceFile;
using test::ErrorOf;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFile, WritesNewFilesAndReplacesOldOnesKeepingTheirMode) {
  ScratchDir dir;
  const std::string content("binary\0\r\n\xff", 10);
  ASSERT_TRUE(SaveRawBytes(dir / "new.bin", Bytes(content)).ok);
  EXPECT_EQ(ReadFile(dir / "new.bin"), content);

  WriteFile(dir / "old.txt", "a much longer previous content");
  ASSERT_EQ(::chmod((dir / "old.txt").c_str(), 0640), 0);
  ASSERT_TRUE(SaveRawBytes(dir / "old.txt", Bytes("short")).ok);
  EXPECT_EQ(ReadFile(dir / "old.txt"), "short");
  EXPECT_EQ(fs::status(dir / "old.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string longest(255, 'n');  // the longest name a directory entry can have
  ASSERT_TRUE(SaveRawBytes(dir / longest, Bytes("long")).ok);
  EXPECT_EQ(ReadFile(dir / longest), "long");
  EXPECT_THAT(Entries(dir.path()), ElementsAre("new.bin", longest, "old.txt"));  // no temporary
}

TEST(ReplaceFile, WritesThroughASymbolicLink) {
  ScratchDir dir;
  fs::create_directories(dir / "real");
  WriteFile(dir / "real" / "target.urdf", "old");
  fs::create_symlink("real/target.urdf", dir / "link.urdf");
  ASSERT_TRUE(ReplaceFile(dir / "link.urdf", "new", 3));
  EXPECT_TRUE(fs::is_symlink(dir / "link.urdf"));
  EXPECT_EQ(ReadFile(dir / "real" / "target.urdf"), "new");
}

TEST(ReplaceFile, AFailureLeavesEverythingAsItWas) {
  ScratchDir dir;
  fs::create_directories(dir / "a_directory");
  WriteFile(dir / "a_directory" / "inside", "kept");
  EXPECT_FALSE(SaveRawBytes(dir / "a_directory", Bytes("x")).ok);
  EXPECT_FALSE(SaveRawBytes(dir / "missing_dir" / "file", Bytes("x")).ok);
  EXPECT_EQ(ReadFile(dir / "a_directory" / "inside"), "kept");
  EXPECT_THAT(Entries(dir.path()), ElementsAre("a_directory"));
  // A device is written to, not replaced.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(ReplaceFile("/dev/full", "x", 1));
  }
}

// Who saves and where, for a file that belongs to someone else than the saving process.
struct Save {
  const char* name;
  mode_t dir_mode;
  uid_t owner;
  gid_t group;
  mode_t file_mode;
  bool twin;         // a second hard link beside the file
  bool via_symlink;  // saved through a symbolic link to the file
  bool as_nobody;    // saved by an unprivileged process instead of root
  rlim_t size_limit;
  bool saved;
  bool content_kept;  // the old content stays; neither new nor old is checked if both are false
};

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 4321;
constexpr gid_t kOtherGroup = 4322;

// Runs the save in a child process, so that it can drop root or cap the file size.
bool SaveInChild(const Save& c, const fs::path& path, const std::string& content) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (c.size_limit != RLIM_INFINITY) {
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of killing
      const rlimit limit{c.size_limit, c.size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    }
    if (c.as_nobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(2);
    }
    ::_exit(ReplaceFile(path, content.data(), content.size()) ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << c.name << ": child set-up failed";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ReplaceFile, KeepsOwnerModeAndLinksOrLeavesTheFileAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr rlim_t kNone = RLIM_INFINITY;
  // name; directory mode; owner, group, mode of the file; twin, via symlink, as nobody; size
  // limit; saved, content kept
  const Save cases[] = {
      {"owner and group of another user", 0755, kOther, kOtherGroup, 0640, false, false, false,
       kNone, true, false},
      {"set-id bits survive the change of owner", 0755, kOther, kOtherGroup, 06750, false, false,
       false, kNone, true, false},
      {"a second hard link sees the new content", 0755, kOther, kOtherGroup, 0644, true, false,
       false, kNone, true, false},
      {"a symbolic link leads to the file", 0755, kOther, kOtherGroup, 0600, false, true, false,
       kNone, true, false},
      {"no new file may be made in the directory", 0755, kNobody, kNobody, 0644, false, false, true,
       kNone, true, false},
      {"another user's file in a sticky shared directory", 01777, kOther, kOtherGroup, 0666, false,
       false, true, kNone, true, false},
      {"a file the saver may not write", 01777, kOther, kOtherGroup, 0644, false, false, true,
       kNone, false, true},
      {"the new file cannot be written whole", 0755, kOther, kOtherGroup, 0644, false, false, false,
       4, false, true},
      {"the file cannot be rewritten whole in place", 0755, kNobody, kNobody, 0644, false, false,
       true, 4, false, false},
  };
  const std::string old_content = "the old content, longer than the new one";
  const std::string new_content = "new content";
  for (const Save& c : cases) {
    ScratchDir scratch;
    const fs::path dir = scratch / "dir";
    const fs::path file = dir / "file";
    fs::create_directories(dir);
    WriteFile(file, old_content);
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0) << c.name;
    ASSERT_EQ(::chmod(file.c_str(), c.file_mode), 0) << c.name;
    if (c.twin) fs::create_hard_link(file, dir / "twin");
    if (c.via_symlink) fs::create_symlink("dir/file", scratch / "link");
    ASSERT_EQ(::chmod(dir.c_str(), c.dir_mode), 0) << c.name;

    EXPECT_EQ(SaveInChild(c, c.via_symlink ? scratch / "link" : file, new_content), c.saved)
        << c.name;
    if (c.saved) {
      EXPECT_EQ(ReadFile(file), new_content) << c.name;
    } else if (c.content_kept) {
      EXPECT_EQ(ReadFile(file), old_content) << c.name;
    }
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0) << c.name;
    EXPECT_EQ(after.st_uid, c.owner) << c.name;
    EXPECT_EQ(after.st_gid, c.group) << c.name;
    EXPECT_EQ(after.st_mode & 07777, c.file_mode) << c.name;
    EXPECT_EQ(after.st_nlink, c.twin ? 2U : 1U) << c.name;
    if (c.twin) {
      EXPECT_EQ(ReadFile(dir / "twin"), ReadFile(file)) << c.name;
      EXPECT_THAT(Entries(dir), ElementsAre("file", "twin")) << c.name;
    } else {
      EXPECT_THAT(Entries(dir), ElementsAre("file")) << c.name;  // no temporary left
    }
    if (c.via_symlink) {
      EXPECT_TRUE(fs::is_symlink(scratch / "link")) << c.name;
    }
  }
}

TEST(LoadForUpload, ReadsUpToTheLimitAndRefusesMore) {
  ScratchDir dir;
  WriteFile(dir / "limit", std::string(kUploadLimit, 'x'));
  WriteFile(dir / "over", std::string(kUploadLimit + 1, 'x'));
  WriteFile(dir / "empty", "");
  std::int32_t crc = -1;
  EXPECT_EQ(LoadForUpload(dir / "limit", "FileIO::UploadTrajFile", "trajectory file", crc).size(),
            kUploadLimit);
  EXPECT_EQ(LoadForUpload(dir / "empty", "FileIO::UploadTrajFile", "trajectory file", crc).size(),
            0U);
  EXPECT_EQ(crc, 0);
  EXPECT_EQ(ErrorOf<std::length_error>(
                [&] { LoadForUpload(dir / "over", "FileIO::UploadProject", "project file", crc); }),
            "[ostrel::orva::FileIO::UploadProject] Size of the project file [" +
                (dir / "over").string() + "] has exceeded limit (1000001/1000000 bytes)");
}

TEST(LoadForUpload, RefusesWhatIsNotARegularFileWithoutReadingIt) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // reading it would block for ever
  fs::create_directories(dir / "subdir");
  std::int32_t crc = 0;
  for (const char* name : {"missing", "fifo", "subdir"}) {
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] {
                LoadForUpload(dir / name, "FileIO::UploadTrajFile", "trajectory file", crc);
              }),
              "[ostrel::orva::FileIO::UploadTrajFile] Failed to load trajectory file [" +
                  (dir / name).string() + "]")
        << name;
  }
}

TEST(CheckRelativeName, RefusesOnlyNamesThatLeaveTheDirectory) {
  for (const char* name : {"traj.txt", "sub/traj.txt", "..traj", "a..b", ".hidden", ""}) {
    EXPECT_NO_THROW(CheckRelativeName(name, "FileIO::UploadTrajFile", "trajectory file")) << name;
  }
  for (const std::string& name :
       {std::string("/etc/passwd"), std::string(".."), std::string("../x"),
        std::string("a/../../x"), std::string("a\0b", 3)}) {
    EXPECT_THROW(CheckRelativeName(name, "FileIO::UploadTrajFile", "trajectory file"),
                 std::invalid_argument)
        << name;
  }
  EXPECT_EQ(ErrorOf<std::invalid_argument>(
                [] { CheckRelativeName("../p", "FileIO::DownloadProject", "project"); }),
            "[ostrel::orva::FileIO::DownloadProject] Invalid project name [../p]");
}

std::string Urdf(const std::string& links) { return "<robot name=\"r\">" + links + "</robot>"; }

std::string MeshLink(const std::string& name, const std::string& file) {
  return "<link name=\"" + name + "\"><collision><geometry><mesh filename=\"" + file +
         "\"/></geometry></collision></link>";
}

TEST(CollisionMeshes, NamesEachLinkMeshOnceInLinkOrder) {
  const std::string urdf =
      Urdf(MeshLink("link2", "package://robot/meshes/Link2.STL") + MeshLink("base", "meshes/base") +
           "<link name=\"plain\"/>" +
           "<link name=\"visual_only\"><visual><geometry><mesh "
           "filename=\"v.stl\"/></geometry></visual></link>" +
           "<link name=\"box\"><collision><geometry><box size=\"1 1 "
           "1\"/></geometry></collision></link>" +
           "<link name=\"nofile\"><collision><geometry><mesh/></geometry></collision></link>" +
           MeshLink("link2", "second.stl") + MeshLink("mid", "file://package://x.obj"));
  EXPECT_THAT(CollisionMeshes(urdf, "FileIO::DownloadCollisionMesh"),
              ElementsAre(Pair("base", "meshes/base"), Pair("link2", "robot/meshes/Link2.STL"),
                          Pair("mid", "file://package://x.obj")));
  EXPECT_TRUE(CollisionMeshes(Urdf(""), "FileIO::DownloadCollisionMesh").empty());
}

TEST(CollisionMeshes, RefusesWhatCannotBeReadOrSavedSafely) {
  const struct {
    std::string urdf;
    std::string text;
  } cases[] = {
      {"<robot><link", "Failed to parse the URDF obtained from server"},
      {"", "Failed to parse the URDF obtained from server"},
      {"<model/>", "Failed to find <robot> field in URDF"},
      {Urdf("<link/>"), "Invalid link contained in URDF"},
      {Urdf(MeshLink("..", "a.stl")), "Invalid link contained in URDF"},
      {Urdf(MeshLink(".", "a.stl")), "Invalid link contained in URDF"},
      {Urdf(MeshLink("", "a.stl")), "Invalid link contained in URDF"},
      {Urdf(MeshLink("sub/link", "a.stl")), "Invalid link contained in URDF"},
      {Urdf(MeshLink("..\\link", "a.stl")), "Invalid link contained in URDF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf<std::runtime_error>(
                  [&] { CollisionMeshes(c.urdf, "FileIO::DownloadCollisionMesh"); }),
              "[ostrel::orva::FileIO::DownloadCollisionMesh] " + c.text)
        << c.urdf;
  }
}

}  // namespace
}  // namespace ostrel::orva_impl::services
