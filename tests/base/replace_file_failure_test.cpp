// Replacing a whole file when things go wrong: a saver stopped or killed part way, a file system
// out of inodes or blocks. The old content must survive each, and nothing readable by others
// may show the new content before it is complete.
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <iterator>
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

// Makes this process's every write(2) raise SIGSYS instead of running, which StopHere turns into
// a stop. The file-size limit cannot stop a saver there: it refuses an oversize content before
// writing.
bool StopAtEveryWrite() {
  std::signal(SIGSYS, StopHere);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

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
    const std::string content(100000, 'n');
    // The first write of the new content stops the saver right there.
    if (!StopAtEveryWrite()) ::_exit(2);
    Save(file, content);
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

// Runs a program to its end; whether it succeeded.
bool RunProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A file system image mounted over `at` through a loop device, in this process's own mount
// namespace (which SmallTmpfs::Possible makes). Needs root.
class LoopMount {
 public:
  LoopMount(const fs::path& image, const fs::path& at) : at_(at) {
    mounted_ = RunProgram({"mount", "-o", "loop", image, at});
  }
  ~LoopMount() {
    if (mounted_) ::umount2(at_.c_str(), 0);
  }
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// A full disk fails an in-place rewrite before its first byte changes, and the room the save
// claimed is free again after: on ext2, which has no fallocate, and on ext4, whose fallocate
// keeps the blocks it got before it ran out.
TEST(ReplaceFile, AFullDiskFailsARewriteInPlaceAndGivesTheRoomBack) {
  if (::geteuid() != 0 || !SmallTmpfs::Possible()) {
    GTEST_SKIP() << "mounting a file system image needs root";
  }
  if (!fs::exists("/dev/loop-control")) GTEST_SKIP() << "this machine has no loop devices";
  const struct {
    const char* type;
    std::uintmax_t image_size;
    std::size_t left;  // bytes left free before the save
    std::size_t new_size;
  } cases[] = {
      {"ext2", 1 << 20, 0, 100000},
      {"ext4", 4 << 20, 64 << 10, 1000000},
  };
  const std::string old_content(10000, 'o');
  for (const auto& c : cases) {
    ScratchDir scratch;
    const fs::path image = scratch / "image";
    WriteFile(image, "");
    fs::resize_file(image, c.image_size);
    ASSERT_TRUE(RunProgram({std::string("mkfs.") + c.type, "-q", "-F", image})) << c.type;
    const fs::path root = scratch / "mounted";
    fs::create_directories(root);
    const LoopMount mount(image, root);
    if (!mount.mounted()) GTEST_SKIP() << "no loop device could be set up for " << c.type;
    const fs::path file = root / "file";
    WriteFile(file, old_content);
    fs::create_hard_link(file, root / "twin");  // so that it is rewritten in place
    WriteFile(root / "spare", std::string(c.left, 's'));
    std::vector<std::string> entries{"file", "lost+found", "twin"};
    UseEveryBlock(root, entries);
    fs::remove(root / "spare");
    std::sort(entries.begin(), entries.end());
    const UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct statvfs before {};
    ASSERT_TRUE(::syncfs(dir.get()) == 0 && ::fstatvfs(dir.get(), &before) == 0) << c.type;

    EXPECT_FALSE(Save(file, std::string(c.new_size, 'n'))) << c.type;
    EXPECT_TRUE(ReadFile(file) == old_content) << c.type << ": the old content is gone";
    struct statvfs after {};
    ASSERT_TRUE(::syncfs(dir.get()) == 0 && ::fstatvfs(dir.get(), &after) == 0) << c.type;
    EXPECT_EQ(after.f_bfree, before.f_bfree) << c.type << ": the room claimed is still taken";
    EXPECT_THAT(Entries(root), ElementsAreArray(entries)) << c.type;
  }
}

}  // namespace
}  // namespace ostrel::base
