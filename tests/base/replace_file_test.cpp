// Replacing a whole file: what the saved file keeps (mode, owner, links, attributes), who may
// save where, and how symbolic links are left to the kernel.

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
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
using test::Acl;
using test::AttributeOf;
using test::Entries;
using test::ReadFile;
using test::Save;
using test::ScratchDir;
using test::WriteFile;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 4321;
constexpr gid_t kOtherGroup = 4322;

struct stat StatOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

TEST(ReplaceFile, WritesNewFilesAndReplacesOldOnesKeepingTheirMode) {
  ScratchDir dir;
  const std::string content("binary\0\r\n\xff", 10);
  ASSERT_TRUE(Save(dir / "new.bin", content));
  EXPECT_EQ(ReadFile(dir / "new.bin"), content);
  const mode_t umask = ::umask(0);
  ::umask(umask);
  EXPECT_EQ(StatOf(dir / "new.bin").st_mode & 07777, 0666 & ~umask);  // the default permissions

  WriteFile(dir / "old.txt", "a much longer previous content");
  ASSERT_EQ(::chmod((dir / "old.txt").c_str(), 0640), 0);
  ASSERT_TRUE(Save(dir / "old.txt", "short"));
  EXPECT_EQ(ReadFile(dir / "old.txt"), "short");
  EXPECT_EQ(StatOf(dir / "old.txt").st_mode & 07777, 0640U);
  const std::string longest(255, 'n');  // the longest name a directory entry can have
  ASSERT_TRUE(Save(dir / longest, "long"));
  EXPECT_EQ(ReadFile(dir / longest), "long");
  ASSERT_TRUE(Save(dir / "empty", ""));
  EXPECT_EQ(fs::file_size(dir / "empty"), 0U);
  EXPECT_THAT(Entries(dir.path()), ElementsAre("empty", "new.bin", longest, "old.txt"));
}

TEST(ReplaceFile, WritesThroughASymbolicLinkInPlace) {
  ScratchDir dir;
  fs::create_directories(dir / "real");
  WriteFile(dir / "real" / "target.urdf", "old content");
  const ino_t inode = StatOf(dir / "real" / "target.urdf").st_ino;
  fs::create_symlink("real/target.urdf", dir / "link.urdf");
  ASSERT_TRUE(Save(dir / "link.urdf", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.urdf"));
  EXPECT_EQ(ReadFile(dir / "real" / "target.urdf"), "new");
  EXPECT_EQ(StatOf(dir / "real" / "target.urdf").st_ino, inode);  // not renamed over
  EXPECT_THAT(Entries(dir / "real"), ElementsAre("target.urdf"));

  // A link that leads nowhere: the file is made where it points, as a plain open makes it.
  fs::create_symlink("real/made.urdf", dir / "dangling.urdf");
  ASSERT_TRUE(Save(dir / "dangling.urdf", "made"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.urdf"));
  EXPECT_EQ(ReadFile(dir / "real" / "made.urdf"), "made");
}

TEST(ReplaceFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  ScratchDir dir;
  fs::create_directories(dir / "a_directory");
  WriteFile(dir / "a_directory" / "inside", "kept");
  // Opening a FIFO for writing would wait for a reader.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", dir / "link_to_fifo");
  for (const char* name : {"a_directory", "fifo", "link_to_fifo", "missing_dir/file", ".", ".."}) {
    EXPECT_FALSE(Save(dir / name, "x")) << name;
  }
  EXPECT_FALSE(Save(dir.path() / "", "x"));  // a path that ends in a separator
  EXPECT_EQ(ReadFile(dir / "a_directory" / "inside"), "kept");
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_THAT(Entries(dir.path()), ElementsAre("a_directory", "fifo", "link_to_fifo"));
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(Save("/dev/full", "x"));
  }
}

// Who saves and where, for a file that belongs to someone else than the saving process, or to
// the unprivileged saver itself.
struct Saving {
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
};

// Runs the save in a child process, so that it can drop root or cap the file size.
bool SaveInChild(const Saving& c, const fs::path& path, const std::string& content) {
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
    ::_exit(Save(path, content) ? 0 : 1);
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
  // limit; saved (a failed save always leaves the old content)
  const Saving cases[] = {
      {"owner and group of another user", 0755, kOther, kOtherGroup, 0640, false, false, false,
       kNone, true},
      {"set-id bits survive the change of owner", 0755, kOther, kOtherGroup, 06750, false, false,
       false, kNone, true},
      // The saver's own user, so that only the group needs giving.
      {"root's file of another group", 0755, 0, kNobody, 0640, false, false, false, kNone, true},
      {"a second hard link sees the new content", 0755, kOther, kOtherGroup, 0644, true, false,
       false, kNone, true},
      {"a symbolic link leads to the file", 0755, kOther, kOtherGroup, 0600, false, true, false,
       kNone, true},
      {"no new file may be made in the directory", 0755, kNobody, kNobody, 0644, false, false, true,
       kNone, true},
      // The saver may make and rename files here, but cannot give one to the owner.
      {"another user's writable file in a shared directory", 0777, kOther, kOtherGroup, 0666, false,
       false, true, kNone, true},
      {"another user's file in a sticky shared directory", 01777, kOther, kOtherGroup, 0666, false,
       false, true, kNone, true},
      // A rename would be allowed here, and would drop the file's protection.
      {"the saver's own read-only file", 0777, kNobody, kNobody, 0444, false, false, true, kNone,
       false},
      {"a file the saver may not write", 01777, kOther, kOtherGroup, 0644, false, false, true,
       kNone, false},
      {"the new file cannot be written whole", 0755, kOther, kOtherGroup, 0644, false, false, false,
       4, false},
      {"the file cannot be rewritten whole in place", 0755, kNobody, kNobody, 0644, false, false,
       true, 4, false},
  };
  const std::string old_content = "the old content, longer than the new one";
  const std::string new_content = "new content";
  for (const Saving& c : cases) {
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
    EXPECT_EQ(ReadFile(file), c.saved ? new_content : old_content) << c.name;
    const struct stat after = StatOf(file);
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

// A content over the file-size limit, with SIGXFSZ at its default action (which ends the process):
// every path refuses before it writes a byte, so the saver lives and the old file stays.
TEST(ReplaceFile, TheFileSizeLimitFailsEverySaveBeforeItWrites) {
  const struct {
    const char* name;
    bool old_file;
    bool twin;         // a second hard link: rewritten in place
    bool via_symlink;  // also rewritten in place
  } cases[] = {
      {"a brand-new file", false, false, false},
      {"a plain file, renamed over", true, false, false},
      {"a hard-linked file, rewritten in place", true, true, false},
      {"a file reached through a symbolic link", true, false, true},
  };
  const std::string old_content = "old content";
  for (const auto& c : cases) {
    ScratchDir dir;
    const fs::path file = dir / "file";
    std::vector<std::string> entries{"file"};
    if (c.old_file) WriteFile(file, old_content);
    if (c.twin) {
      fs::create_hard_link(file, dir / "twin");
      entries.push_back("twin");
    }
    if (c.via_symlink) {
      fs::create_symlink("file", dir / "link");
      entries.push_back("link");
    }
    if (!c.old_file) entries.clear();
    std::sort(entries.begin(), entries.end());

    const pid_t child = ::fork();
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{8192, 8192};  // ulimit -f 8
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
      ::_exit(Save(c.via_symlink ? dir / "link" : file, std::string(100000, 'n')) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child) << c.name;
    EXPECT_FALSE(WIFSIGNALED(status)) << c.name << ": ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << ": not refused";
    if (c.old_file) {
      EXPECT_EQ(ReadFile(file), old_content) << c.name;
    }
    EXPECT_THAT(Entries(dir.path()), ElementsAreArray(entries)) << c.name;
  }
}

// Another user fills a shared directory with the temporary names a saver would take if they
// could be foreseen: the process id and a counter, which has counted far fewer saves here.
TEST(ReplaceFile, TemporaryNamesCannotBeTakenBeforehand) {
  ScratchDir scratch;
  const fs::path dir = scratch / "shared";
  fs::create_directories(dir);
  ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
  WriteFile(dir / "file", "old");
  std::vector<std::string> entries{"file", "made"};
  for (int n = 0; n < 1000; ++n) {
    const std::string name =
        ".ostrel-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
    WriteFile(dir / name, "taken");
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown((dir / name).c_str(), kNobody, kNobody), 0);
    }
    entries.push_back(name);
  }
  std::sort(entries.begin(), entries.end());

  EXPECT_TRUE(Save(dir / "file", "new"));  // the temporary is named to be renamed over
  EXPECT_TRUE(Save(dir / "made", "new"));
  EXPECT_EQ(ReadFile(dir / "file"), "new");
  EXPECT_EQ(ReadFile(dir / "made"), "new");
  EXPECT_THAT(Entries(dir), ElementsAreArray(entries));
}

// The machine's fs.protected_symlinks: 0 lets anyone follow any link; from 1 on, a link in a
// sticky world-writable directory is followed only by its owner or the directory's owner.
int ProtectedSymlinks() {
  std::ifstream setting("/proc/sys/fs/protected_symlinks");
  int value = -1;
  setting >> value;
  return value;
}

// Another user plants a link to a root-only file in a shared folder; root saves under the
// link's name. The target is never renamed over; whether it is written is the kernel's call.
TEST(ReplaceFile, ALinkPlantedInASharedFolderIsLeftToTheKernel) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
  const int protection = ProtectedSymlinks();
  ASSERT_GE(protection, 0) << "fs.protected_symlinks cannot be read";
  ScratchDir scratch;
  fs::create_directories(scratch / "etc");
  fs::create_directories(scratch / "shared");
  ASSERT_EQ(::chmod((scratch / "shared").c_str(), 01777), 0);
  const fs::path victim = scratch / "etc" / "victim";
  WriteFile(victim, "root only");
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
  const fs::path link = scratch / "shared" / "traj.txt";
  fs::create_symlink("../etc/victim", link);
  ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
  const struct stat before = StatOf(victim);

  const bool saved = Save(link, "planted");

  const bool refused_by_kernel = protection >= 1;
  const std::string checked = refused_by_kernel
                                  ? "protected: the kernel refuses to follow the link"
                                  : "unprotected: the file is written in place through the link";
  RecordProperty("protected_symlinks", std::to_string(protection) + ", " + checked);
  std::cout << "fs.protected_symlinks = " << protection << ", checked the case " << checked << "\n";
  EXPECT_EQ(saved, !refused_by_kernel);
  EXPECT_EQ(ReadFile(victim), refused_by_kernel ? "root only" : "planted");
  const struct stat after = StatOf(victim);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0U);
  EXPECT_EQ(after.st_gid, 0U);
  EXPECT_EQ(after.st_mode & 07777, 0600U);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_THAT(Entries(scratch / "shared"), ElementsAre("traj.txt"));
  EXPECT_THAT(Entries(scratch / "etc"), ElementsAre("victim"));
}

// Saves as nobody, in a child process; whether it succeeded.
bool SaveAsNobody(const fs::path& path, const std::string& content) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(2);
    }
    ::_exit(Save(path, content) ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "child set-up failed";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ReplaceFile, KeepsExtendedAttributesAndAclEntries) {
  constexpr std::uint32_t kAny = 0xffffffff;
  // user::rw-, user:nobody:rw-, group::r--, mask::rw-, other::r--: the mask shows as the
  // group bits of the mode, which a new file would take for the group's own permissions.
  const std::string acl =
      Acl({{0x01, 6, kAny}, {0x02, 6, kNobody}, {0x04, 4, kAny}, {0x10, 6, kAny}, {0x20, 4, kAny}});
  const struct {
    const char* attribute;
    std::string value;
    bool given;  // whether the saver may give it to a new file; where not, it saves in place
  } cases[] = {
      {"system.posix_acl_access", acl, true},
      {"user.origin", "robot", true},
      // Anyone reads it, but only CAP_SYS_ADMIN gives it: saved by nobody, in a directory where
      // nobody could make and rename the new file.
      {"security.ostrel", "label", false},
  };
  for (const auto& c : cases) {
    if (!c.given && ::geteuid() != 0) {
      std::cout << "saving as nobody needs root: " << c.attribute << " not checked\n";
      continue;
    }
    ScratchDir dir;
    const fs::path file = dir / "file";
    WriteFile(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (!c.given) {
      ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
      ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    }
    if (::setxattr(file.c_str(), c.attribute, c.value.data(), c.value.size(), 0) != 0) {
      ASSERT_EQ(errno, ENOTSUP) << c.attribute;
      std::cout << "the file system takes no " << c.attribute << ": not checked\n";
      continue;
    }
    const struct stat before = StatOf(file);
    const std::string attribute = AttributeOf(file, c.attribute);

    ASSERT_TRUE(c.given ? Save(file, "new") : SaveAsNobody(file, "new")) << c.attribute;
    EXPECT_EQ(ReadFile(file), "new") << c.attribute;
    EXPECT_EQ(AttributeOf(file, c.attribute), attribute) << c.attribute;
    const struct stat after = StatOf(file);
    EXPECT_EQ(after.st_mode, before.st_mode) << c.attribute;
    // Copied onto a new file, which is renamed over the old one like any other.
    EXPECT_EQ(after.st_ino != before.st_ino, c.given) << c.attribute;
    EXPECT_THAT(Entries(dir.path()), ElementsAre("file")) << c.attribute;
  }
}

// Whether `user` (as its own group, with no others) may open `path` for reading.
bool ReadableBy(uid_t user, const fs::path& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(2);
    ::_exit(UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "child set-up failed";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A directory's default ACL gives another user access to new files. A file made before it,
// without an ACL, must not gain that user as a reader when saved; a new file gets the access.
TEST(ReplaceFile, AnOldFileTakesNoAclFromItsDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "reading as another user needs root";
  constexpr std::uint32_t kAny = 0xffffffff;
  // user::rw-, user:nobody:rw-, group::r--, mask::rw-, other::---
  const std::string acl =
      Acl({{0x01, 6, kAny}, {0x02, 6, kNobody}, {0x04, 4, kAny}, {0x10, 6, kAny}, {0x20, 0, kAny}});
  ScratchDir scratch;
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  const fs::path dir = scratch / "shared";
  fs::create_directories(dir);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const fs::path file = dir / "file";
  WriteFile(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  if (::setxattr(dir.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
    ASSERT_EQ(errno, ENOTSUP);
    GTEST_SKIP() << "the file system takes no ACL";
  }
  ASSERT_FALSE(ReadableBy(kNobody, file));

  ASSERT_TRUE(Save(file, "new"));
  EXPECT_EQ(ReadFile(file), "new");
  EXPECT_EQ(StatOf(file).st_mode & 07777, 0640U);
  EXPECT_EQ(AttributeOf(file, "system.posix_acl_access"), "none");
  EXPECT_FALSE(ReadableBy(kNobody, file));

  ASSERT_TRUE(Save(dir / "made", "new"));
  EXPECT_NE(AttributeOf(dir / "made", "system.posix_acl_access"), "none");
  EXPECT_TRUE(ReadableBy(kNobody, dir / "made"));
  EXPECT_THAT(Entries(dir), ElementsAre("file", "made"));
}

}  // namespace
}  // namespace ostrel::base
