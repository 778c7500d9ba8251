#include "base/new_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace ostrel::base {
namespace {

// Short, so that it fits wherever the target's own name does, and random, so that nobody else
// in a shared directory can take the names beforehand. Empty, with errno set, when the kernel
// gives no random bytes.
std::string TemporaryName() {
  unsigned char bytes[8];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    got += static_cast<std::size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string name = ".ostrel-";
  for (const unsigned char byte : bytes) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0xf];
  }
  return name + ".tmp";
}

// An unnamed file is named through its /proc link: linkat on the descriptor itself needs a
// capability that an ordinary user lacks.
bool CanNameUnnamedFiles() {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
}

}  // namespace

NewFile::~NewFile() {
  if (!name_.empty()) ::unlinkat(dir_, name_.c_str(), 0);
}

template <typename Make>
bool NewFile::UnderFreshName(Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName();
    if (name.empty()) return false;
    if (make(name)) {
      name_ = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool NewFile::Create(mode_t mode) {
  if (CanNameUnnamedFiles()) {
    fd_ = UniqueFd(::openat(dir_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system without it.
    if (fd_ || (errno != EOPNOTSUPP && errno != EISDIR)) return static_cast<bool>(fd_);
  }
  return UnderFreshName([&](const std::string& name) {
    fd_ = UniqueFd(::openat(dir_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    return static_cast<bool>(fd_);
  });
}

bool NewFile::Link() {
  if (!name_.empty()) return true;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
  return UnderFreshName([&](const std::string& name) {
    return ::linkat(AT_FDCWD, self.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

bool NewFile::RenameOver(const char* target) {
  if (::renameat(dir_, name_.c_str(), dir_, target) != 0) return false;
  name_.clear();
  return true;
}

}  // namespace ostrel::base
