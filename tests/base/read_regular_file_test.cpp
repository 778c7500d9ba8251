// Reading a whole file that an application names: only a regular file, and never more than the
// maximum the caller gives, whatever size the file claims.
#include "base/read_regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/unique_fd.hpp"
#include "scratch_dir.hpp"

namespace ostrel::base {
namespace {

namespace fs = std::filesystem;
using Status = RegularFileRead::Status;
using test::ScratchDir;
using test::WriteFile;

TEST(ReadRegularFile, ReadsUpToTheMaximumAndRefusesMore) {
  ScratchDir dir;
  WriteFile(dir / "five", "12345");
  fs::create_symlink("five", dir / "link");
  const struct {
    const char* name;
    std::uintmax_t max_size;
    Status status;
    std::uintmax_t size;
  } cases[] = {
      {"five", 5, Status::kRead, 5},       {"link", 5, Status::kRead, 5},
      {"five", 4, Status::kTooLarge, 5},   {"five", 0, Status::kTooLarge, 5},
      {"missing", 5, Status::kRefused, 0},
  };
  for (const auto& c : cases) {
    std::string content = "untouched";
    const RegularFileRead read = ReadRegularFile(dir / c.name, c.max_size, content);
    EXPECT_EQ(read.status, c.status) << c.name << " " << c.max_size;
    EXPECT_EQ(read.size, c.size) << c.name << " " << c.max_size;
    EXPECT_EQ(content, c.status == Status::kRead ? "12345" : "untouched")
        << c.name << " " << c.max_size;
  }
}

// A sparse file claims far more than memory holds: refused from its size, nothing allocated.
TEST(ReadRegularFile, RefusesASparseTerabyteUnread) {
  ScratchDir dir;
  constexpr off_t kTerabyte = off_t{1} << 40;
  {
    const UniqueFd file(::open((dir / "sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file);
    if (::ftruncate(file.get(), kTerabyte) != 0) {
      GTEST_SKIP() << "the file system refuses a sparse 1 TiB file: " << std::strerror(errno);
    }
  }
  std::string content;
  const RegularFileRead read = ReadRegularFile(dir / "sparse", std::uintmax_t{1} << 30, content);
  EXPECT_EQ(read.status, Status::kTooLarge);
  EXPECT_EQ(read.size, static_cast<std::uintmax_t>(kTerabyte));
}

// Files under /proc claim size 0 and hold more: the maximum still bounds what is read.
TEST(ReadRegularFile, BoundsAFileThatClaimsLessThanItHolds) {
  struct stat status {};
  ASSERT_EQ(::stat("/proc/self/maps", &status), 0);
  ASSERT_EQ(status.st_size, 0);
  std::string content;
  const RegularFileRead read = ReadRegularFile("/proc/self/maps", 16, content);
  EXPECT_EQ(read.status, Status::kTooLarge);
  EXPECT_GT(read.size, 16U);
  EXPECT_TRUE(content.empty());
  EXPECT_EQ(ReadRegularFile("/proc/self/maps", 1U << 30, content).status, Status::kRead);
  EXPECT_GT(content.size(), 16U);
}

}  // namespace
}  // namespace ostrel::base
