#include "services/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace ostrel {
namespace orva {
namespace services {
namespace {

namespace fs = std::filesystem;

// The file a write to `target` should land in: the end of a chain of symbolic links.
fs::path Resolved(const fs::path& target) {
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(target, error))) return target;
  const fs::path real = fs::canonical(target, error);
  return error ? target : real;
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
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

}  // namespace

bool ReplaceFile(const fs::path& target, const void* data, std::size_t size) {
  const fs::path real = Resolved(target);
  struct stat existing {};
  const bool exists = ::stat(real.c_str(), &existing) == 0;
  // Only a regular file that could be written in place is replaced.
  if (exists && (!S_ISREG(existing.st_mode) || ::access(real.c_str(), W_OK) != 0)) return false;

  fs::path temp;
  const int fd = CreateBeside(real, 0666, temp);
  if (fd < 0) return false;
  bool ok = !exists || ::fchmod(fd, existing.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, static_cast<const unsigned char*>(data), size);
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), real.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace services
}  // namespace orva
}  // namespace ostrel
