#include "base/replace_file.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/extended_attributes.hpp"
#include "base/new_file.hpp"
#include "base/unique_fd.hpp"
#include "base/write_in_place.hpp"

namespace ostrel::base {
namespace {

namespace fs = std::filesystem;

enum class Outcome { kDone, kFailed, kNotByRename };

// Only a step that the saver is not allowed to take here leads to the in-place rewrite; a file
// system that cannot take the new file (ENOSPC, EDQUOT, EROFS, EIO) fails the save instead, and
// the file stays as it was.
Outcome Refused(int error) {
  return error == EACCES || error == EPERM ? Outcome::kNotByRename : Outcome::kFailed;
}

// Checked before anything is written, on every path: a write past the limit would raise
// SIGXFSZ, which ends the process by default.
bool FitsSizeLimit(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<off_t>::max())) return false;
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         size <= limit.rlim_cur;
}

// Makes the renamed entry durable. A directory this process may not read cannot be flushed on
// its own: the whole file system is, then.
bool SyncDirectory(int dir, int file) {
  const UniqueFd readable(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable) return ::syncfs(file) == 0;
  // EINVAL: a file system that has nothing to flush for a directory.
  return ::fsync(readable.get()) == 0 || errno == EINVAL;
}

// A file system that cannot store an attribute fails the save, as it would fail the content;
// anything else (a security label the saver may not give, a kind of attribute the new file may
// not take) leaves the file to the in-place rewrite, which keeps them all.
Outcome NotCopied(int error) {
  return error == ENOSPC || error == EDQUOT || error == EIO || error == EROFS
             ? Outcome::kFailed
             : Outcome::kNotByRename;
}

// Gives the new file the old one's extended attributes, ACL entries and security labels among
// them, except its file capabilities, which a write drops. kNotByRename when one cannot be read
// or given, or when the new file was given one the old lacks (a label, say), which a rename
// would add.
Outcome CopyAttributes(int from, int to) {
  std::vector<ExtendedAttribute> old;
  std::vector<std::string> given;
  if (!ReadAttributes(from, old) || !ListAttributes(to, given)) return Outcome::kNotByRename;
  for (const std::string& name : given) {
    if (std::none_of(old.begin(), old.end(),
                     [&name](const ExtendedAttribute& kept) { return kept.name == name; })) {
      return Outcome::kNotByRename;
    }
  }
  for (const ExtendedAttribute& attribute : old) {
    if (attribute.name == "security.capability") continue;
    if (::fsetxattr(to, attribute.name.c_str(), attribute.value.data(), attribute.value.size(),
                    0) != 0) {
      return NotCopied(errno);
    }
  }
  return Outcome::kDone;
}

// The file a new one replaces: open, for its attributes, and its status.
struct OldFile {
  int fd;
  struct stat status;
};

// Writes a new file beside `name` in `dir` and renames it over `name`. `old`: the file it
// replaces, whose owner, permissions and extended attributes it takes; null for a new file.
// kNotByRename when the saver may not make the file, give it the old owner or attributes, or
// rename it there; the target is untouched then, as after kFailed before the rename.
Outcome RenameOver(int dir, const char* name, const OldFile* old, const void* data,
                   std::size_t size) {
  NewFile file(dir);
  // A new file gets the default permissions at once, as it will keep them; a replacement stays
  // the saver's alone until it has the old owner and permissions.
  if (!file.Create(old != nullptr ? 0600 : 0666)) return Refused(errno);
  if (old != nullptr) {
    // The new file takes the directory's default ACL: removed, so that a file whose old one had
    // none gets none (the mode's group bits would become its mask and open the file to the
    // users it names); one the old file has is copied below.
    if (::fremovexattr(file.fd(), "system.posix_acl_access") != 0 && errno != ENODATA &&
        errno != ENOTSUP) {
      return Refused(errno);
    }
    struct stat made {};
    if (::fstat(file.fd(), &made) != 0) return Outcome::kFailed;
    if ((made.st_uid != old->status.st_uid || made.st_gid != old->status.st_gid) &&
        ::fchown(file.fd(), old->status.st_uid, old->status.st_gid) != 0) {
      // EINVAL: an owner this user namespace cannot name, which cannot be given either.
      return errno == EINVAL ? Outcome::kNotByRename : Refused(errno);
    }
    const Outcome copied = CopyAttributes(old->fd, file.fd());
    if (copied != Outcome::kDone) return copied;
    // Last: a change of owner clears the set-user and set-group bits, and the mode sets the
    // copied ACL's entries for the owner, the mask and others, as the old file has them.
    if (::fchmod(file.fd(), old->status.st_mode & 07777) != 0) return Refused(errno);
  }
  if (!WriteAll(file.fd(), data, size) || ::fsync(file.fd()) != 0) return Outcome::kFailed;
  if (!file.Link()) return Refused(errno);
  if (!file.RenameOver(name)) return errno == EBUSY ? Outcome::kNotByRename : Refused(errno);
  const bool synced = SyncDirectory(dir, file.fd());
  return file.Close() && synced ? Outcome::kDone : Outcome::kFailed;
}

// The kernel follows the link, under its link protections; the file reached is rewritten in
// place, never renamed over, and made (as a plain open makes it) when the link leads nowhere.
bool WriteThroughLink(int dir, const char* name, const void* data, std::size_t size) {
  UniqueFd file(::openat(dir, name, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  struct stat opened {};
  if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
  return WriteInPlace(-1, std::move(file), data, size);
}

}  // namespace

bool ReplaceFile(const fs::path& target, const void* data, std::size_t size) {
  const fs::path name = target.filename();
  if (name.empty() || name == "." || name == ".." || !FitsSizeLimit(size)) return false;
  // Held open, so that every step works in the same directory.
  const UniqueFd dir(::open(target.has_parent_path() ? target.parent_path().c_str() : ".",
                            O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return false;
  struct stat entry {};
  if (::fstatat(dir.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT &&
           RenameOver(dir.get(), name.c_str(), nullptr, data, size) == Outcome::kDone;
  }
  if (S_ISLNK(entry.st_mode)) return WriteThroughLink(dir.get(), name.c_str(), data, size);
  if (!S_ISREG(entry.st_mode)) return false;
  // The open is the write-permission check, the kernel's own for the identity that saves. Never
  // follows a link put there since, and never waits (a FIFO put there).
  UniqueFd file(
      ::openat(dir.get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat existing {};
  if (!file || ::fstat(file.get(), &existing) != 0 || !S_ISREG(existing.st_mode)) return false;
  if (existing.st_nlink > 1) return WriteInPlace(dir.get(), std::move(file), data, size);
  const OldFile old{file.get(), existing};
  switch (RenameOver(dir.get(), name.c_str(), &old, data, size)) {
    case Outcome::kDone:
      return true;
    case Outcome::kFailed:
      return false;
    case Outcome::kNotByRename:
      break;
  }
  return WriteInPlace(dir.get(), std::move(file), data, size);
}

}  // namespace ostrel::base
