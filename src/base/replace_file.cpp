#include "base/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace ostrel::base {
namespace {

namespace fs = std::filesystem;

// The file a write to `target` should land in: the end of a chain of symbolic links.
fs::path Resolved(const fs::path& target) {
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(target, error))) return target;
  const fs::path real = fs::canonical(target, error);
  return error ? target : real;
}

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

// Creates a fresh temporary file in the target's directory; -1 when none can be made.
int CreateBeside(const fs::path& target, mode_t mode, fs::path& temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Short, so that a target name near the length limit still leaves room.
    temp = target.parent_path() /
           (".ostrel-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

enum class Outcome { kDone, kFailed, kNotByRename };

// Writes a new file beside `target` and renames it over `target`. kNotByRename when the
// result would not look like the old file to its users (its owner cannot be given to the new
// one) or no file can be made or renamed there; the target is untouched then.
Outcome RenameOver(const fs::path& target, const struct stat* existing, const void* data,
                   std::size_t size) {
  fs::path temp;
  const int fd = CreateBeside(target, 0666, temp);
  if (fd < 0) return Outcome::kNotByRename;
  const auto give_up = [&](Outcome outcome) {
    ::close(fd);
    ::unlink(temp.c_str());
    return outcome;
  };
  if (existing != nullptr) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return give_up(Outcome::kFailed);
    const bool other_owner = made.st_uid != existing->st_uid || made.st_gid != existing->st_gid;
    if (other_owner && ::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
      return give_up(Outcome::kNotByRename);
    }
    // After the owner: a change of owner clears the set-user and set-group bits.
    if (::fchmod(fd, existing->st_mode & 07777) != 0) return give_up(Outcome::kNotByRename);
  }
  if (!WriteAll(fd, data, size) || ::fsync(fd) != 0) return give_up(Outcome::kFailed);
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return Outcome::kFailed;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return Outcome::kNotByRename;
  }
  return Outcome::kDone;
}

// Rewrites an existing file through its own inode: owner, mode, links and place stay.
bool WriteInPlace(const fs::path& target, const void* data, std::size_t size) {
  // Never creates; non-blocking so that a file swapped for a pipe cannot hang the open.
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened {};
  bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
  // Overwritten first and cut to length after, so that the blocks already held are reused
  // rather than freed and claimed anew.
  ok = ok && WriteAll(fd, data, size);
  ok = ok && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

}  // namespace

bool ReplaceFile(const fs::path& target, const void* data, std::size_t size) {
  const fs::path real = Resolved(target);
  struct stat existing {};
  if (::stat(real.c_str(), &existing) != 0) {
    return RenameOver(real, nullptr, data, size) == Outcome::kDone;
  }
  // Only a regular file that could be written in place is replaced.
  if (!S_ISREG(existing.st_mode) || ::access(real.c_str(), W_OK) != 0) return false;
  // Another name of the same file would keep the old content after a rename.
  if (existing.st_nlink > 1) return WriteInPlace(real, data, size);
  switch (RenameOver(real, &existing, data, size)) {
    case Outcome::kDone:
      return true;
    case Outcome::kFailed:
      return false;
    case Outcome::kNotByRename:
      break;
  }
  return WriteInPlace(real, data, size);
}

}  // namespace ostrel::base
