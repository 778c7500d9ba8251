// Replacing a whole file when things go wrong: a saver stopped or killed part way, a file system
// out of inodes or blocks. The old content must survive each, and nothing readable by others
// may show the new content before it is complete.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/unique_fd.hpp"
#include "replace_file_support.hpp"
#include "scratch_dir.hpp"

namespace ostrel::base {
namespace {

namespace fs = std::filesystem;
using test::Entries;
using test::ReadFile;
using test::Save;
using test::ScratchDir;
using test::WriteFile;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Whether files can be made without a name in `dir` (O_TMPFILE); where not, a named temporary
// can outlive a killed saver.
bool MakesUnnamedFiles(const fs::path& dir) {
  return static_cast<bool>(UniqueFd(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)));
}

void StopHere(int) { ::raise(SIGSTOP); }

// A saver with the widest umask is stopped while it writes the new content of a root-only file,
// then killed.
TEST(ReplaceFile, TheNewContentHasNoNameUntilItIsComplete) {
  ScratchDir dir;
  const fs::path file = dir / "file";
  WriteFile(file, "secret");
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  const bool unnamed = MakesUnnamedFiles(dir.path());
  RecordProperty("unnamed_temporary", unnamed ? "made" : "refused by the file system");
  std::cout << "the file system " << (unnamed ? "makes" : "refuses") << " unnamed files\n";

  const pid_t saver = ::fork();
  if (saver == 0) {
    ::umask(0);
    // The first write past the cap raises SIGXFSZ, which stops the saver right there.
    std::signal(SIGXFSZ, StopHere);
    const rlimit cap{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(2);
    Save(file, std::string(100000, 'n'));
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(saver, &status, WUNTRACED), saver);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the saver was not stopped while writing";
  for (const std::string& name : Entries(dir.path())) {
    if (name == "file") continue;
    // A named temporary must at least be closed to everyone but its creator.
    EXPECT_FALSE(unnamed) << name << " has a name before its content is complete";
    struct stat temporary {};
    ASSERT_EQ(::stat((dir / name).c_str(), &temporary), 0);
    EXPECT_EQ(temporary.st_mode & 077, 0U) << name << " is open to others";
  }
  EXPECT_EQ(ReadFile(file), "secret");

  ASSERT_EQ(::kill(saver, SIGKILL), 0);
  ASSERT_EQ(::waitpid(saver, &status, 0), saver);
  EXPECT_EQ(ReadFile(file), "secret");
  if (unnamed) {
    EXPECT_THAT(Entries(dir.path()), ElementsAre("file"));  // nothing left behind
  }
}

// A tmpfs of given options over `at`, in this process's own mount namespace, so that nothing
// outside sees it. Needs root.
class SmallTmpfs {
 public:
  static bool Possible() {
    static const bool possible = ::unshare(CLONE_NEWNS) == 0 &&
                                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return possible;
  }
  SmallTmpfs(const fs::path& at, const std::string& options) : at_(at) {
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// Fills the file system of `dir` with empty files until no inode is left.
void UseEveryInode(const fs::path& dir, std::vector<std::string>& made) {
  for (int i = 0;; ++i) {
    const std::string name = "inode" + std::to_string(i);
    const UniqueFd fd(::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
      ASSERT_EQ(errno, ENOSPC);
      return;
    }
    made.push_back(name);
  }
}

// Fills the file system of `dir` with one file until no block is left.
void UseEveryBlock(const fs::path& dir, std::vector<std::string>& made) {
  const UniqueFd fd(
      ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd);
  made.push_back("filler");
  const std::string block(4096, 'f');
  while (::write(fd.get(), block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(errno, ENOSPC);
}

TEST(ReplaceFile, AFullFileSystemFailsTheSaveAndKeepsTheOldContent) {
  if (::geteuid() != 0 || !SmallTmpfs::Possible()) {
    GTEST_SKIP() << "mounting a small file system needs root";
  }
  const struct {
    const char* name;
    const char* options;
    bool twin;  // a second hard link, so that the file is rewritten in place
    void (*fill)(const fs::path&, std::vector<std::string>&);
  } cases[] = {
      {"no inode left for the new file", "size=1m,nr_inodes=16", false, UseEveryInode},
      {"no block left for the new file", "size=256k", false, UseEveryBlock},
      {"no block left for an in-place rewrite", "size=256k", true, UseEveryBlock},
  };
  const std::string old_content(10000, 'o');
  for (const auto& c : cases) {
    ScratchDir scratch;
    const SmallTmpfs tmpfs(scratch.path(), c.options);
    ASSERT_TRUE(tmpfs.mounted()) << c.name;
    const fs::path file = scratch / "file";
    WriteFile(file, old_content);
    std::vector<std::string> entries{"file"};
    if (c.twin) {
      fs::create_hard_link(file, scratch / "twin");
      entries.push_back("twin");
    }
    c.fill(scratch.path(), entries);
    std::sort(entries.begin(), entries.end());

    EXPECT_FALSE(Save(file, std::string(100000, 'n'))) << c.name;
    EXPECT_TRUE(ReadFile(file) == old_content) << c.name << ": the old content is gone";
    EXPECT_THAT(Entries(scratch.path()), ElementsAreArray(entries)) << c.name;
  }
}

}  // namespace
}  // namespace ostrel::base
