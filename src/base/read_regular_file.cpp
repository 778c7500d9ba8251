#include "base/read_regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/unique_fd.hpp"

namespace ostrel::base {

RegularFileRead ReadRegularFile(const std::filesystem::path& path, std::uintmax_t max_size,
                                std::string& content) {
  using Status = RegularFileRead::Status;
  // A device named as such is never opened: opening one can act on it.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return {};
  // One non-blocking open, checked through its descriptor: the path may have changed since, a
  // FIFO would otherwise wait for a writer, and what is read must be what was checked.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return {};
  const auto claimed = static_cast<std::uintmax_t>(opened.st_size);
  if (claimed > max_size) return {Status::kTooLarge, claimed};
  // No reservation from the claimed size: only what arrives takes memory.
  std::string read;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    read.append(buffer, static_cast<std::size_t>(count));
    if (read.size() > max_size) {  // grew since, or claimed less than it holds
      const bool known = ::fstat(file.get(), &opened) == 0;
      return {Status::kTooLarge,
              std::max<std::uintmax_t>(read.size(),
                                       known ? static_cast<std::uintmax_t>(opened.st_size) : 0)};
    }
  }
  content = std::move(read);
  return {Status::kRead, content.size()};
}

}  // namespace ostrel::base
