#include "base/read_regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/unique_fd.hpp"

namespace ostrel::base {

bool ReadRegularFile(const std::filesystem::path& path, std::string& content) {
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
  std::string read;
  read.reserve(static_cast<std::size_t>(opened.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    read.append(buffer, static_cast<std::size_t>(count));
  }
  content = std::move(read);
  return true;
}

}  // namespace ostrel::base
