#include "base/replace_file.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "base/new_file.hpp"
#include "base/unique_fd.hpp"

namespace ostrel::base {
namespace {

namespace fs = std::filesystem;

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

enum class Outcome { kDone, kFailed, kNotByRename };

// Only a step that the saver is not allowed to take here leads to the in-place rewrite; a file
// system that cannot take the new file (ENOSPC, EDQUOT, EROFS, EIO) fails the save instead, as
// an in-place rewrite there would destroy the old content half way.
Outcome Refused(int error) {
  return error == EACCES || error == EPERM ? Outcome::kNotByRename : Outcome::kFailed;
}

// Whether the file carries extended attributes (ACL entries among them) that a new file would
// lack; unsure counts as yes, since the in-place rewrite keeps them either way.
bool HasExtendedAttributes(int fd) {
  const ssize_t length = ::flistxattr(fd, nullptr, 0);
  return length != 0 && !(length < 0 && errno == ENOTSUP);
}

// Checked before anything is written, on every path: a write past the limit would raise
// SIGXFSZ, which ends the process by default.
bool FitsSizeLimit(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<off_t>::max())) return false;
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         size <= limit.rlim_cur;
}

bool WriteZeros(int fd, off_t from, off_t to) {
  static const char kZeros[65536] = {};
  while (from < to) {
    const auto chunk = static_cast<std::size_t>(std::min<off_t>(to - from, sizeof kZeros));
    const ssize_t written = ::pwrite(fd, kZeros, chunk, from);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    from += written;
  }
  return true;
}

// Claims the blocks for `size` bytes before the first old byte changes, so that a full disk
// fails here rather than part way through the rewrite. A file system without fallocate gets the
// room past the old end written with zeros and flushed instead (NFS reports a full disk only
// then). A failure gives back what was claimed: cutting the file to its old size also frees the
// blocks that a failed fallocate kept past the end (ext4 keeps them).
bool Claim(int fd, std::size_t size) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  const off_t old_end = status.st_size;
  const auto end = static_cast<off_t>(size);
  if (end == 0) return true;
  int result = 0;
  do {
    result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, end);
  } while (result != 0 && errno == EINTR);
  if (result == 0 || (errno == EOPNOTSUPP &&
                      (end <= old_end || (WriteZeros(fd, old_end, end) && ::fsync(fd) == 0)))) {
    return true;
  }
  [[maybe_unused]] const int given_back = ::ftruncate(fd, old_end);
  return false;
}

// Rewrites an open regular file through its own inode: owner, mode, links, attributes and place
// stay. Overwritten first and cut to length after, so that the blocks already held are reused.
bool WriteInPlace(UniqueFd file, const void* data, std::size_t size) {
  const bool ok = Claim(file.get(), size) && WriteAll(file.get(), data, size) &&
                  ::ftruncate(file.get(), static_cast<off_t>(size)) == 0 &&
                  ::fsync(file.get()) == 0;
  return file.Close() && ok;
}

// Makes the renamed entry durable. A directory this process may not read cannot be flushed on
// its own: the whole file system is, then.
bool SyncDirectory(int dir, int file) {
  const UniqueFd readable(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable) return ::syncfs(file) == 0;
  // EINVAL: a file system that has nothing to flush for a directory.
  return ::fsync(readable.get()) == 0 || errno == EINVAL;
}

// Writes a new file beside `name` in `dir` and renames it over `name`. `existing`: the status of
// the file it replaces, whose owner and permissions it takes; null for a new file. kNotByRename
// when the saver may not make the file, give it the old owner or rename it there; the target is
// untouched then, as after kFailed before the rename.
Outcome RenameOver(int dir, const char* name, const struct stat* existing, const void* data,
                   std::size_t size) {
  NewFile file(dir);
  // A new file gets the default permissions at once, as it will keep them; a replacement stays
  // the saver's alone until it has the old owner and permissions.
  if (!file.Create(existing != nullptr ? 0600 : 0666)) return Refused(errno);
  if (existing != nullptr) {
    // The old file has no extended attributes (or it would be rewritten in place), but the new
    // one takes the directory's default ACL: removed before the mode is set, whose group bits
    // would become the ACL's mask and open the file to the users that ACL names. Anything else
    // it was given (a security label, say) the old file lacks, so it is rewritten in place.
    if (::fremovexattr(file.fd(), "system.posix_acl_access") != 0 && errno != ENODATA &&
        errno != ENOTSUP) {
      return Refused(errno);
    }
    if (HasExtendedAttributes(file.fd())) return Outcome::kNotByRename;
    struct stat made {};
    if (::fstat(file.fd(), &made) != 0) return Outcome::kFailed;
    if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
        ::fchown(file.fd(), existing->st_uid, existing->st_gid) != 0) {
      // EINVAL: an owner this user namespace cannot name, which cannot be given either.
      return errno == EINVAL ? Outcome::kNotByRename : Refused(errno);
    }
    // After the owner: a change of owner clears the set-user and set-group bits.
    if (::fchmod(file.fd(), existing->st_mode & 07777) != 0) return Refused(errno);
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
  return WriteInPlace(std::move(file), data, size);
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
  if (existing.st_nlink > 1 || HasExtendedAttributes(file.get())) {
    return WriteInPlace(std::move(file), data, size);
  }
  switch (RenameOver(dir.get(), name.c_str(), &existing, data, size)) {
    case Outcome::kDone:
      return true;
    case Outcome::kFailed:
      return false;
    case Outcome::kNotByRename:
      break;
  }
  return WriteInPlace(std::move(file), data, size);
}

}  // namespace ostrel::base
