// Replacing a whole file when things go wrong: a saver stopped or killed part way, a file system
// out of inodes or blocks. The old content must survive each, and nothing readable by others
// may show the new content before it is complete.
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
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
using test::Acl;
using test::AttributeOf;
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

// Runs a program to its end, its output (notes, not errors) dropped; its exit status, 127 when it
// cannot be run, -1 when it was killed.
int RunProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (child <= 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file system image mounted over `at` through a loop device, in this process's own mount
// namespace (which SmallTmpfs::Possible makes). Needs root.
class LoopMount {
 public:
  LoopMount(const fs::path& image, const fs::path& at) : at_(at) {
    mounted_ = RunProgram({"mount", "-o", "loop", image, at}) == 0;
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
    ASSERT_EQ(RunProgram({std::string("mkfs.") + c.type, "-q", "-F", image}), 0) << c.type;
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

// A file system of one type on a sparse image, mounted through a loop device in this process's
// own mount namespace (a tmpfs of 32 MiB for "tmpfs"). The image and the mount point lie on a tmpfs
// of their own, so that the large images some types need (XFS takes no less than 300 MB) cost
// memory only while used. Needs root, a loop device and the type's mkfs; unavailable() says which
// is missing.
class ScratchFileSystem {
 public:
  // Why no image can be mounted here at all; empty when one can.
  static std::string Impossible() {
    if (::geteuid() != 0 || !SmallTmpfs::Possible())
      return "mounting a file system image needs root";
    if (!fs::exists("/dev/loop-control")) return "this machine has no loop devices";
    return "";
  }

  explicit ScratchFileSystem(const std::string& type) {
    unavailable_ = Impossible();
    if (!unavailable_.empty()) return;
    tmpfs_ = std::make_unique<SmallTmpfs>(scratch_.path(), "size=512m");
    if (!tmpfs_->mounted()) {
      unavailable_ = "no tmpfs for the image";
      return;
    }
    root_ = scratch_ / "mounted";
    fs::create_directories(root_);
    if (type == "tmpfs") {
      disk_ = std::make_unique<SmallTmpfs>(root_, "size=32m");
      if (!disk_->mounted()) unavailable_ = "no tmpfs of 32 MiB";
      return;
    }
    const fs::path image = scratch_ / "image";
    WriteFile(image, "");
    const bool xfs = type == "xfs";
    const bool btrfs = type == "btrfs";
    // XFS takes no less than 300 MiB, btrfs 109 MiB.
    fs::resize_file(image, (xfs ? 300 : btrfs ? 128 : 32) << 20);
    const int made = RunProgram({"mkfs." + type, xfs || btrfs ? "-f" : "-F", "-q", image});
    if (made != 0) {
      unavailable_ = "mkfs." + type + (made == 127 ? " is missing" : " failed");
      if (made != 127) ADD_FAILURE() << unavailable_;
      return;
    }
    mount_ = std::make_unique<LoopMount>(image, root_);
    if (!mount_->mounted()) unavailable_ = "no loop device could be set up for " + type;
  }

  const std::string& unavailable() const { return unavailable_; }
  const fs::path& root() const { return root_; }

 private:
  ScratchDir scratch_;
  std::unique_ptr<SmallTmpfs> tmpfs_;
  std::unique_ptr<LoopMount> mount_;
  std::unique_ptr<SmallTmpfs> disk_;  // the file system itself, for tmpfs
  fs::path root_;
  std::string unavailable_;
};

// Leaves `left` bytes free on the file system of `root` (none when 0): every other block goes to
// one file, `filler`, allocated without being written where the file system allows (fallocate).
void FillLeaving(const fs::path& root, std::size_t left, const char* filler = "filler") {
  if (left > 0) WriteFile(root / "spare", std::string(left, 's'));
  const UniqueFd fd(::open((root / filler).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd);
  static const std::vector<char> zeros(1 << 20);
  off_t size = 0;
  for (const off_t chunk : {off_t{1} << 20, off_t{64} << 10, off_t{4} << 10, off_t{1} << 10}) {
    while (true) {
      if (::fallocate(fd.get(), 0, size, chunk) == 0) {
        size += chunk;
        continue;
      }
      if (errno != EOPNOTSUPP) break;
      const ssize_t written =
          ::pwrite(fd.get(), zeros.data(), static_cast<std::size_t>(chunk), size);
      if (written <= 0) break;
      size += written;
    }
    ASSERT_EQ(errno, ENOSPC);
  }
  if (left > 0) fs::remove(root / "spare");
  ASSERT_EQ(::syncfs(fd.get()), 0);  // btrfs frees the spare's blocks only then
}

// "" when `got` is `want`; otherwise how it differs.
std::string Difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t differ = 0;
  std::size_t first = std::min(got.size(), want.size());
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    if (got[i] == want[i]) continue;
    first = std::min(first, i);
    ++differ;
  }
  return std::to_string(got.size()) + " bytes where " + std::to_string(want.size()) +
         " were expected, " + std::to_string(differ) +
         " of those in both different, the first at " + std::to_string(first);
}

// Whether `word` is one of the words of `list`.
bool Listed(const std::string& list, const std::string& word) {
  return (" " + list + " ").find(" " + word + " ") != std::string::npos;
}

// The old files of the table below, each with what goes with it: a second hard link, so that it
// is rewritten in place, or extended attributes.
void DenseAndTwinned(const fs::path& file) {
  WriteFile(file, std::string(4000000, 'o'));
  fs::create_hard_link(file, file.parent_path() / "twin");
}

// Data, a hole of 3 MiB, data.
void SparseAndTwinned(const fs::path& file) {
  const std::string data(64 << 10, 'd');
  const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  ASSERT_TRUE(fd);
  ASSERT_EQ(::pwrite(fd.get(), data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
  const off_t after_hole = static_cast<off_t>(data.size()) + (3 << 20);
  ASSERT_EQ(::pwrite(fd.get(), data.data(), data.size(), after_hole),
            static_cast<ssize_t>(data.size()));
  fs::create_hard_link(file, file.parent_path() / "twin");
}

constexpr std::uint32_t kAnyone = 0xffffffff;
constexpr std::uint32_t kNobody = 65534;

void Attributed(const fs::path& file) {
  WriteFile(file, std::string(4000000, 'o'));
  const std::string origin = "robot";
  ASSERT_EQ(::setxattr(file.c_str(), "user.origin", origin.data(), origin.size(), 0), 0);
  // user::rw-, user:nobody:rw-, group::r--, mask::rw-, other::r--
  const std::string acl = Acl({{0x01, 6, kAnyone},
                               {0x02, 6, kNobody},
                               {0x04, 4, kAnyone},
                               {0x10, 6, kAnyone},
                               {0x20, 4, kAnyone}});
  ASSERT_EQ(::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
}

// A save on a full or nearly full disk, on each file system: where it fails, every old byte
// stays (no torn file); where it succeeds, the new content is complete. Nothing is left beside
// the file, and its links stay. The attributed file is saved by a rename, like any other, and
// its new inode has the old attribute and ACL.
TEST(ReplaceFile, ASaveOnANearlyFullDiskLeavesEveryOldByteOrTheWholeNewContent) {
  const std::string impossible = ScratchFileSystem::Impossible();
  if (!impossible.empty()) GTEST_SKIP() << impossible;
  const char* const types[] = {"ext2", "ext4", "tmpfs", "xfs", "btrfs"};
  const struct {
    const char* name;
    void (*make)(const fs::path& file);
    std::size_t new_size;
    std::size_t left;      // bytes free for the save; 0: none
    const char* saved_on;  // the file systems on which it succeeds
  } cases[] = {
      // btrfs copies every overwritten block; XFS's fallocate asks room for the whole range.
      {"a dense hard-linked file saved with as many bytes", DenseAndTwinned, 4000000, 2 << 20,
       "ext2 ext4 tmpfs"},
      // Room for part of the hole: a claim that fails part way changes no byte either.
      {"a sparse hard-linked file saved with fewer bytes", SparseAndTwinned, 2000001, 1 << 20, ""},
      {"a file with a user attribute and an access ACL", Attributed, 1000000, 2 << 20,
       "ext2 ext4 tmpfs xfs btrfs"},
      // On btrfs a copy put in by a clone, which takes whole blocks.
      {"a dense hard-linked file saved with fewer bytes, of odd length", DenseAndTwinned, 2000001,
       4 << 20, "ext2 ext4 tmpfs xfs btrfs"},
      // A full disk: only a rewrite over blocks the file already holds can go on.
      {"a dense hard-linked file on a full disk", DenseAndTwinned, 4000000, 0, "ext2 ext4 tmpfs"},
      {"a sparse hard-linked file on a full disk", SparseAndTwinned, 2000001, 0, ""},
      {"a file with a user attribute and an access ACL on a full disk", Attributed, 1000000, 0, ""},
  };
  std::string skipped;
  int checked = 0;
  for (const char* type : types) {
    for (const auto& c : cases) {
      const std::string row = std::string(type) + ", " + c.name;
      const ScratchFileSystem disk(type);
      if (!disk.unavailable().empty()) {
        skipped += "\n  " + row + ": " + disk.unavailable();
        continue;
      }
      const fs::path file = disk.root() / "file";
      c.make(file);
      FillLeaving(disk.root(), c.left);
      if (HasFatalFailure()) return;
      const std::string old_content = ReadFile(file);
      const struct stat before = [&] {
        struct stat status {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0);
        return status;
      }();
      const std::string acl = AttributeOf(file, "system.posix_acl_access");
      const std::vector<std::string> entries = Entries(disk.root());
      const std::string new_content(c.new_size, 'n');

      const bool saved = Save(file, new_content);

      EXPECT_EQ(saved, Listed(c.saved_on, type)) << row;
      EXPECT_EQ(Difference(ReadFile(file), saved ? new_content : old_content), "") << row;
      EXPECT_THAT(Entries(disk.root()), ElementsAreArray(entries)) << row;
      struct stat after {};
      ASSERT_EQ(::stat(file.c_str(), &after), 0) << row;
      EXPECT_EQ(after.st_mode, before.st_mode) << row;
      if (before.st_nlink > 1) {
        struct stat twin {};
        ASSERT_EQ(::stat((disk.root() / "twin").c_str(), &twin), 0) << row;
        EXPECT_EQ(twin.st_ino, after.st_ino) << row << ": the hard link is broken";
      }
      if (acl != "none") {
        EXPECT_EQ(AttributeOf(file, "user.origin"), "robot") << row;
        EXPECT_EQ(AttributeOf(file, "system.posix_acl_access"), acl) << row;
        if (saved) {
          EXPECT_NE(after.st_ino, before.st_ino) << row << ": rewritten in place";
        }
      }
      ++checked;
    }
  }
  if (checked == 0) GTEST_SKIP() << "no row could be checked:" << skipped;
  if (!skipped.empty()) std::cout << "rows not checked:" << skipped << "\n";
}

// The inode flags (chattr) of `path`, or -1.
int FlagsOf(const fs::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  int flags = 0;
  return fd && ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0 ? flags : -1;
}

// Adds `flag` to the inode flags of `path`; whether the file system took it.
bool AddFlag(const fs::path& path, int flag) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  int flags = 0;
  if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
  flags |= flag;
  return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

// A hard-linked file on btrfs that has the no-copy-on-write flag (chattr +C) where its folder gives
// a new file none, or the other way round: the new content is written into a temporary in the
// folder, and btrfs clones it over the file only where both agree on that flag. Nor does btrfs give
// the flag to a file with a compression flag (chattr +c or +m, or the folder's compression
// property). The file keeps its links and its flag.
TEST(ReplaceFile, ARewriteOnBtrfsKeepsTheFilesNoCopyOnWriteFlagWhateverItsFolderGives) {
  const ScratchFileSystem disk("btrfs");
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  const struct {
    const char* name;
    bool no_cow;           // the file's flag, given while it is empty
    int folder_flag;       // what the folder then gives every new file in it
    const char* property;  // the folder's btrfs compression property giving it; chattr when null
  } cases[] = {
      {"a no-copy-on-write file", true, 0, nullptr},
      {"a no-copy-on-write file in a folder with chattr +c", true, FS_COMPR_FL, nullptr},
      {"a no-copy-on-write file in a folder with chattr +m", true, FS_NOCOMP_FL, nullptr},
      {"a no-copy-on-write file in a folder compressed with zstd", true, FS_COMPR_FL, "zstd"},
      {"a copy-on-write file in a no-copy-on-write folder", false, FS_NOCOW_FL, nullptr},
  };
  std::string skipped;
  for (const auto& c : cases) {
    const fs::path folder = disk.root() / c.name;
    fs::create_directory(folder);
    const fs::path file = folder / "file";
    WriteFile(file, "");
    if (c.no_cow) {
      ASSERT_TRUE(AddFlag(file, FS_NOCOW_FL)) << c.name;
    }
    WriteFile(file, std::string(100000, 'o'));
    fs::create_hard_link(file, folder / "twin");  // so that it is rewritten in place
    if (c.property != nullptr) {
      const int set = RunProgram({"btrfs", "property", "set", folder, "compression", c.property});
      if (set == 127) {
        skipped += std::string("\n  ") + c.name + ": the btrfs program is missing";
        continue;
      }
      ASSERT_EQ(set, 0) << c.name << ": btrfs property set failed";
    } else if (c.folder_flag != 0) {
      ASSERT_TRUE(AddFlag(folder, c.folder_flag)) << c.name;
    }
    ASSERT_EQ(FlagsOf(folder) & c.folder_flag, c.folder_flag) << c.name;
    const int no_cow = FlagsOf(file) & FS_NOCOW_FL;
    ASSERT_EQ(no_cow != 0, c.no_cow) << c.name;
    const std::string new_content(150001, 'n');

    errno = 0;
    const bool saved = Save(file, new_content);
    const int error = errno;

    EXPECT_TRUE(saved) << c.name << ": " << std::strerror(error);
    EXPECT_EQ(Difference(ReadFile(file), new_content), "") << c.name;
    EXPECT_THAT(Entries(folder), ElementsAre("file", "twin")) << c.name;
    struct stat status {};
    struct stat twin {};
    ASSERT_TRUE(::stat(file.c_str(), &status) == 0 && ::stat((folder / "twin").c_str(), &twin) == 0)
        << c.name;
    EXPECT_EQ(twin.st_ino, status.st_ino) << c.name << ": the hard link is broken";
    EXPECT_EQ(FlagsOf(file) & FS_NOCOW_FL, no_cow) << c.name;
  }
  if (!skipped.empty()) std::cout << "rows not checked:" << skipped << "\n";
}

// Makes this process's every FS_IOC_SETFLAGS ioctl return `error` without running; 0 returns as
// if it had run.
bool SkipSetFlags(int error) {
  // The low half of the request.
  constexpr std::uint32_t kRequest = offsetof(seccomp_data, args) + sizeof(std::uint64_t) +
                                     (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioctl, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kRequest),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FS_IOC_SETFLAGS, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where the temporary for a rewrite on btrfs does not get the file's no-copy-on-write flag, the
// save fails before it writes the new content anywhere (a write stops the saver), and the file is
// as it was. btrfs itself ignores the flag on a file with content.
TEST(ReplaceFile, ARewriteOnBtrfsGivesUpBeforeWritingWhereTheFlagCannotBeMatched) {
  const ScratchFileSystem disk("btrfs");
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  const struct {
    const char* name;
    int error;  // what FS_IOC_SETFLAGS returns, without running
  } cases[] = {
      {"the flag refused", EPERM},
      {"the flag ignored", 0},
  };
  const std::string old_content(100000, 'o');
  for (const auto& c : cases) {
    const fs::path folder = disk.root() / c.name;
    fs::create_directory(folder);
    const fs::path file = folder / "file";
    WriteFile(file, "");
    ASSERT_TRUE(AddFlag(file, FS_NOCOW_FL)) << c.name;
    WriteFile(file, old_content);
    fs::create_hard_link(file, folder / "twin");  // so that it is rewritten in place

    const pid_t saver = ::fork();
    if (saver == 0) {
      if (!SkipSetFlags(c.error) || !StopAtEveryWrite()) ::_exit(2);
      ::_exit(Save(file, std::string(150001, 'n')) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, WUNTRACED), saver) << c.name;
    if (WIFSTOPPED(status)) {
      ADD_FAILURE() << c.name << ": the saver writes the new content";
      ASSERT_EQ(::kill(saver, SIGKILL), 0);
      ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
          << c.name << ": the save did not fail, or the saver could not be set up";
    }
    EXPECT_EQ(Difference(ReadFile(file), old_content), "") << c.name;
    EXPECT_THAT(Entries(folder), ElementsAre("file", "twin")) << c.name;
    EXPECT_NE(FlagsOf(file) & FS_NOCOW_FL, 0) << c.name;
  }
}

// Makes this process's every call of system call `number` wait until the process that holds the
// returned listener (a seccomp user notification) lets it go on. -1 when the kernel refuses.
int WaitAtEvery(long number) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(number), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(
      ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// Saves `content` over `file` in a child process whose every call of system call `number` waits
// for this one: at the first, `at_first` runs here, as another process would, and then each call
// goes on. Whether the save succeeded; `calls` counts the child's calls.
bool SaveHeldAt(long number, const fs::path& file, const std::string& content,
                const std::function<void()>& at_first, int& calls) {
  int ready[2];
  int go[2];
  if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) return false;
  const pid_t saver = ::fork();
  if (saver == 0) {
    const int listener = WaitAtEvery(number);
    char byte = 0;
    // writev, as write itself may be the call held.
    iovec message{const_cast<int*>(&listener), sizeof listener};
    if (::writev(ready[1], &message, 1) != sizeof listener || listener < 0 ||
        ::read(go[0], &byte, 1) != 1) {
      ::_exit(2);
    }
    ::_exit(Save(file, content) ? 0 : 1);
  }
  const UniqueFd ready_in(ready[0]), go_out(go[1]);
  ::close(ready[1]);
  ::close(go[0]);
  int listener_in_saver = -1;
  EXPECT_EQ(::read(ready_in.get(), &listener_in_saver, sizeof listener_in_saver),
            static_cast<ssize_t>(sizeof listener_in_saver));
  const UniqueFd saver_fd(static_cast<int>(::syscall(SYS_pidfd_open, saver, 0)));
  const UniqueFd listener(
      static_cast<int>(::syscall(SYS_pidfd_getfd, saver_fd.get(), listener_in_saver, 0)));
  calls = 0;
  if (!listener) {
    ADD_FAILURE() << "the saver's calls cannot be waited for";
    ::kill(saver, SIGKILL);
  } else {
    EXPECT_EQ(::write(go_out.get(), "g", 1), 1);
  }
  while (listener) {
    pollfd event{listener.get(), POLLIN, 0};
    if (::poll(&event, 1, -1) < 0 && errno == EINTR) continue;
    if ((event.revents & POLLIN) == 0) break;  // the saver has ended
    seccomp_notif request{};
    if (::ioctl(listener.get(), SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) continue;
    if (calls++ == 0) at_first();
    seccomp_notif_resp response{};
    response.id = request.id;
    response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    ::ioctl(listener.get(), SECCOMP_IOCTL_NOTIF_SEND, &response);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(saver, &status, 0), saver);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "the saver could not be set up";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another writer appends to a hard-linked file while the claim for its rewrite in place fails:
// its bytes stay, and the room the claim took is free again. btrfs is not here: it claims no
// room there, but writes the new content beside the file first.
TEST(ReplaceFile, AFailedClaimKeepsWhatAnotherWriterAppended) {
  const std::string impossible = ScratchFileSystem::Impossible();
  if (!impossible.empty()) GTEST_SKIP() << impossible;
  std::string skipped;
  int checked = 0;
  for (const char* type : {"ext2", "ext4", "tmpfs", "xfs"}) {
    const ScratchFileSystem disk(type);
    if (!disk.unavailable().empty()) {
      skipped += std::string("\n  ") + type + ": " + disk.unavailable();
      continue;
    }
    const fs::path file = disk.root() / "file";
    const std::string old_content(10000, 'o');  // the last block has room for the appended bytes
    WriteFile(file, old_content);
    fs::create_hard_link(file, disk.root() / "twin");
    FillLeaving(disk.root(), 64 << 10);
    if (HasFatalFailure()) return;
    const UniqueFd dir(::open(disk.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct statvfs before {};
    ASSERT_TRUE(::syncfs(dir.get()) == 0 && ::fstatvfs(dir.get(), &before) == 0) << type;

    // At the first claim, as by another writer.
    const auto append = [&file] {
      const UniqueFd writer(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
      EXPECT_EQ(::write(writer.get(), "appended", 8), 8);
    };
    int claims = 0;
    EXPECT_FALSE(SaveHeldAt(SYS_fallocate, file, std::string(1000000, 'n'), append, claims))
        << type;
    ASSERT_GT(claims, 0) << type << ": the saver never claimed room";
    EXPECT_EQ(Difference(ReadFile(file), old_content + "appended"), "") << type;
    struct statvfs after {};
    ASSERT_TRUE(::syncfs(dir.get()) == 0 && ::fstatvfs(dir.get(), &after) == 0) << type;
    EXPECT_EQ(after.f_bfree, before.f_bfree) << type << ": the room claimed is still taken";
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no file system could be checked:" << skipped;
  if (!skipped.empty()) std::cout << "file systems not checked:" << skipped << "\n";
}

// Another process takes all but a little of the free room once the room for a rewrite in place
// has been claimed, at the saver's first write: the claim holds, so the save succeeds in full where
// the claim was made. That includes XFS, where the old blocks are shared with a copy (a reflink, as
// cp makes) and each overwrite needs a new one; on btrfs the save is written beside the file first,
// and fails with the old content whole.
TEST(ReplaceFile, TheRoomClaimedForARewriteStaysHeldUntilItIsDone) {
  const std::string impossible = ScratchFileSystem::Impossible();
  if (!impossible.empty()) GTEST_SKIP() << impossible;
  std::string skipped;
  int checked = 0;
  for (const char* type : {"ext2", "ext4", "tmpfs", "xfs", "btrfs"}) {
    const ScratchFileSystem disk(type);
    if (!disk.unavailable().empty()) {
      skipped += std::string("\n  ") + type + ": " + disk.unavailable();
      continue;
    }
    const fs::path file = disk.root() / "file";
    DenseAndTwinned(file);
    const std::string old_content = ReadFile(file);
    {
      const UniqueFd from(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
      const UniqueFd copy(
          ::open((disk.root() / "copy").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      ASSERT_TRUE(from && copy) << type;
      if (::ioctl(copy.get(), FICLONE, from.get()) != 0) fs::remove(disk.root() / "copy");
    }
    FillLeaving(disk.root(), 10 << 20);
    if (HasFatalFailure()) return;
    const std::string new_content(4000000, 'n');
    // Room for a part of the rewrite only, so that a rewrite without its room would be torn.
    const auto take_the_room = [&disk] { FillLeaving(disk.root(), 1 << 20, "taker"); };

    int writes = 0;
    const bool saved = SaveHeldAt(SYS_write, file, new_content, take_the_room, writes);

    ASSERT_GT(writes, 0) << type << ": the saver never wrote";
    EXPECT_EQ(saved, std::string(type) != "btrfs") << type;
    EXPECT_EQ(Difference(ReadFile(file), saved ? new_content : old_content), "") << type;
    EXPECT_EQ(ReadFile(disk.root() / "twin"), ReadFile(file)) << type << ": the link is broken";
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no file system could be checked:" << skipped;
  if (!skipped.empty()) std::cout << "file systems not checked:" << skipped << "\n";
}

}  // namespace
}  // namespace ostrel::base
