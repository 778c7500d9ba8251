// The local side of file transfers, without a robot: loading for upload, names. Saving is file
// replacement, tested with the base layer.
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/crc32.hpp"
#include "scratch_dir.hpp"
#include "services/collision_meshes.hpp"
#include "services/file_io_local.hpp"
#include "thrown.hpp"

namespace ostrel::orva_impl::services {

namespace {

namespace fs = std::filesystem;
using test::ErrorOf;
using test::ScratchDir;
using test::WriteFile;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

// The expected error text puts kUploadLimit at 1000000 bytes. A file of exactly that size loads,
// and one more byte is refused with std::length_error.
TEST(LoadForUpload, ReadsUpToTheLimitAndRefusesMore) {
  ScratchDir dir;
  WriteFile(dir / "limit", std::string(kUploadLimit, 'x'));
  WriteFile(dir / "over", std::string(kUploadLimit + 1, 'x'));
  WriteFile(dir / "empty", "");
  // crc starts at -1 so the check below proves that loading the empty file wrote 0 into it, not
  // merely left it alone.
  std::int32_t crc = -1;
  EXPECT_EQ(LoadForUpload(dir / "limit", "FileIO::UploadTrajFile", "trajectory file", crc).size(),
            kUploadLimit);
  EXPECT_EQ(LoadForUpload(dir / "empty", "FileIO::UploadTrajFile", "trajectory file", crc).size(),
            0U);
  EXPECT_EQ(crc, 0);
  // The message carries the caller's name, the description and the full path, then the size over
  // the limit, here 1000001/1000000.
  EXPECT_EQ(ErrorOf<std::length_error>(
                [&] { LoadForUpload(dir / "over", "FileIO::UploadProject", "project file", crc); }),
            "[ostrel::orva::FileIO::UploadProject] Size of the project file [" +
                (dir / "over").string() + "] has exceeded limit (1000001/1000000 bytes)");
  // A sparse file claiming a terabyte is refused from its size, not read.
  std::error_code error;
  // The emptied file is grown to 2^40 = 1099511627776 bytes; where sparse files are allowed this
  // takes no real disk space.
  fs::resize_file(dir / "empty", std::uintmax_t{1} << 40, error);
  // Skipped, not failed, because refusing the resize says nothing about LoadForUpload.
  if (error) GTEST_SKIP() << "the file system refuses a sparse file: " << error.message();
  EXPECT_EQ(ErrorOf<std::length_error>([&] {
              LoadForUpload(dir / "empty", "FileIO::UploadTrajFile", "trajectory file", crc);
            }),
            "[ostrel::orva::FileIO::UploadTrajFile] Size of the trajectory file [" +
                (dir / "empty").string() + "] has exceeded limit (1099511627776/1000000 bytes)");
}

TEST(LoadForUpload, RefusesWhatIsNotARegularFileWithoutReadingIt) {
  ScratchDir dir;
  // The FIFO has no writer. If LoadForUpload opened it for reading, the test would hang instead of
  // getting the error.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // reading it would block for ever
  // The relative target "fifo" resolves inside the same directory, so following the link reaches
  // the FIFO and it must still be refused.
  fs::create_symlink("fifo", dir / "link_to_fifo");
  fs::create_directories(dir / "subdir");
  std::int32_t crc = 0;
  // A missing file, a FIFO, a link to one and a directory all give the same invalid_argument text,
  // so the message cannot tell them apart.
  for (const char* name : {"missing", "fifo", "link_to_fifo", "subdir"}) {
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] {
                LoadForUpload(dir / name, "FileIO::UploadTrajFile", "trajectory file", crc);
              }),
              "[ostrel::orva::FileIO::UploadTrajFile] Failed to load trajectory file [" +
                  (dir / name).string() + "]")
        << name;
  }
}

TEST(CheckRelativeName, RefusesOnlyNamesThatLeaveTheDirectory) {
  // These pass, so the check works on whole path parts: ".." inside "..traj" or "a..b" is allowed,
  // and so are a leading dot and the empty name.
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
  // The description goes into the text as given, giving "Invalid project name".
  EXPECT_EQ(ErrorOf<std::invalid_argument>(
                [] { CheckRelativeName("../p", "FileIO::DownloadProject", "project"); }),
            "[ostrel::orva::FileIO::DownloadProject] Invalid project name [../p]");
}

std::string Urdf(const std::string& links) { return "<robot name=\"r\">" + links + "</robot>"; }

// Name and file are pasted in unescaped, so the tests can feed names such as ".." or "sub/link"
// straight into the URDF.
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
  // A robot with no links gives an empty result, not an error.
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
  // Every case throws std::runtime_error with the caller's prefix. Besides parse and root errors,
  // links are refused when the name is empty, "." or "..", or holds a slash or backslash, since
  // such a name cannot serve as a file name.
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf<std::runtime_error>(
                  [&] { CollisionMeshes(c.urdf, "FileIO::DownloadCollisionMesh"); }),
              "[ostrel::orva::FileIO::DownloadCollisionMesh] " + c.text)
        << c.urdf;
  }
}

}  // namespace
}  // namespace ostrel::orva_impl::services
