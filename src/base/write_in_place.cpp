#include "base/write_in_place.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/new_file.hpp"

namespace ostrel::base {
namespace {

// No file system has smaller blocks: a hole is made of whole pieces of this size.
constexpr std::size_t kPiece = 512;

// The file's size, or -1.
off_t SizeOf(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}

// Writes zeros over [from, to); returns where they end (`to` when all were written).
off_t WriteZeros(int fd, off_t from, off_t to) {
  static const char kZeros[65536] = {};
  while (from < to) {
    const auto chunk = static_cast<std::size_t>(std::min<off_t>(to - from, sizeof kZeros));
    const ssize_t written = ::pwrite(fd, kZeros, chunk, from);
    if (written < 0) {
      if (errno == EINTR) continue;
      break;
    }
    from += written;
  }
  return from;
}

// Reads from `offset` until `size` bytes or the end of the file; the bytes read, or -1.
ssize_t ReadFull(int fd, char* into, std::size_t size, off_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool AllZero(const char* bytes, std::size_t size) {
  static const char kZeros[kPiece] = {};
  return std::memcmp(bytes, kZeros, size) == 0;
}

// Writes zeros over every all-zero piece of [0, end), read through `readable`, so that all of
// the range holds blocks. Reading finds the holes on every file system, where SEEK_HOLE may
// report none.
bool FillHoles(int readable, int fd, off_t end) {
  std::vector<char> buffer(64 * kPiece);
  off_t zeros_from = -1;  // where the run of zero pieces not yet written starts
  off_t at = 0;
  while (at < end) {
    const auto wanted = static_cast<std::size_t>(std::min<off_t>(end - at, buffer.size()));
    const ssize_t count = ReadFull(readable, buffer.data(), wanted, at);
    if (count < 0) return false;
    if (count == 0) break;  // shorter now: the rest is past the end
    const auto got = static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < got; i += kPiece) {
      const off_t piece = at + static_cast<off_t>(i);
      if (AllZero(buffer.data() + i, std::min(kPiece, got - i))) {
        if (zeros_from < 0) zeros_from = piece;
      } else if (zeros_from >= 0) {
        if (WriteZeros(fd, zeros_from, piece) != piece) return false;
        zeros_from = -1;
      }
    }
    at += count;
  }
  return zeros_from < 0 || WriteZeros(fd, zeros_from, at) == at;
}

// The file open once more, for reading; its descriptor may be open for writing only.
UniqueFd ReopenForReading(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return UniqueFd(::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// The claim of a file system without fallocate.
bool ClaimByWriting(int fd, off_t end) {
  const UniqueFd readable = ReopenForReading(fd);
  // Read after the fallocate that failed: bytes appended until then stay.
  const off_t old_end = SizeOf(fd);
  if (!readable || old_end < 0) return false;
  off_t reached = old_end;  // where the zeros written past the end stop
  const bool claimed = FillHoles(readable.get(), fd, std::min(old_end, end)) &&
                       (end <= old_end || (reached = WriteZeros(fd, old_end, end)) == end) &&
                       ::fsync(fd) == 0;
  if (!claimed && reached > old_end && SizeOf(fd) == reached) {
    [[maybe_unused]] const int given_back = ::ftruncate(fd, old_end);
  }
  return claimed;
}

// fallocate over [0, end), the size kept. A block the file shares with a copy (a reflink, as cp
// makes on XFS) needs a new one when overwritten, which a plain fallocate does not hold: it is
// unshared first. File systems that share no blocks refuse that mode.
int Allocate(int fd, off_t end) {
  int result = 0;
  for (const int mode : {FALLOC_FL_UNSHARE_RANGE | FALLOC_FL_KEEP_SIZE, FALLOC_FL_KEEP_SIZE}) {
    do {
      result = ::fallocate(fd, mode, 0, end);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || (errno != EOPNOTSUPP && errno != EINVAL)) break;
  }
  return result;
}

// Holds the blocks for `size` bytes before the first old byte changes, so that a full disk fails
// here rather than part way through the rewrite.
bool Claim(int fd, std::size_t size) {
  const auto end = static_cast<off_t>(size);
  if (end == 0) return true;
  if (Allocate(fd, end) == 0) return true;
  if (errno == EOPNOTSUPP) return ClaimByWriting(fd, end);
  // The size is as the claim found it, or as another writer has made it since: a cut there
  // frees only the blocks past the end.
  const off_t now = SizeOf(fd);
  if (now >= 0) {
    [[maybe_unused]] const int given_back = ::ftruncate(fd, now);
  }
  return false;
}

// Whether every overwritten block needs a new one, which fallocate cannot hold beforehand.
bool CopiesOnWrite(const struct statfs& system) {
  return system.f_type == static_cast<decltype(system.f_type)>(BTRFS_SUPER_MAGIC);
}

// The directory that holds the open file, on the same mount; none without /proc.
UniqueFd DirectoryOf(int fd) {
  std::string path(PATH_MAX, '\0');
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(self.c_str(), path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return UniqueFd();
  path.resize(static_cast<std::size_t>(length));
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return UniqueFd(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Gives the empty copy the file's no-copy-on-write flag, or takes away the one it took from its
// directory, as btrfs clones only between files that agree on it. False, with errno set, where
// they still disagree. Flags that cannot be read are left: a clone refuses a mismatch before it
// changes anything.
bool MatchNoCow(int file, int copy) {
  int file_flags = 0;
  int copy_flags = 0;
  if (::ioctl(file, FS_IOC_GETFLAGS, &file_flags) != 0 ||
      ::ioctl(copy, FS_IOC_GETFLAGS, &copy_flags) != 0 ||
      ((file_flags ^ copy_flags) & FS_NOCOW_FL) == 0) {
    return true;
  }
  // btrfs refuses the flag to a file with a compression flag (taken from its directory), even in
  // the call that takes that away.
  constexpr int kCompression = FS_COMPR_FL | FS_NOCOMP_FL;
  if ((file_flags & FS_NOCOW_FL) != 0 && (copy_flags & kCompression) != 0) {
    copy_flags &= ~kCompression;
    if (::ioctl(copy, FS_IOC_SETFLAGS, &copy_flags) != 0) return false;
  }
  copy_flags ^= FS_NOCOW_FL;
  if (::ioctl(copy, FS_IOC_SETFLAGS, &copy_flags) != 0 ||
      ::ioctl(copy, FS_IOC_GETFLAGS, &copy_flags) != 0) {
    return false;
  }
  if (((file_flags ^ copy_flags) & FS_NOCOW_FL) == 0) return true;
  errno = EINVAL;  // as the clone would say
  return false;
}

// The rewrite of a copy-on-write file system: a flushed copy, cloned over the file's content.
// The kernel clones a partial last block only to the end of the file: a shorter content gets
// zeros to the end of its block, cut off after.
bool CloneInPlace(int dir, int fd, off_t block, const void* data, std::size_t size) {
  const off_t old_end = SizeOf(fd);
  if (old_end < 0) return false;
  const auto end = static_cast<off_t>(size);
  if (end > 0) {
    UniqueFd own_dir;
    if (dir < 0) {
      own_dir = DirectoryOf(fd);
      if (!own_dir) return false;
      dir = own_dir.get();
    }
    NewFile copy(dir);
    if (!copy.Create(0600) || !MatchNoCow(fd, copy.fd())) return false;
    const off_t padded = end < old_end ? (end + block - 1) / block * block : end;
    if (!WriteAll(copy.fd(), data, size) || ::ftruncate(copy.fd(), padded) != 0 ||
        ::fsync(copy.fd()) != 0 || ::ioctl(fd, FICLONE, copy.fd()) != 0) {
      return false;
    }
  }
  return ::ftruncate(fd, end) == 0 && ::fsync(fd) == 0;
}

}  // namespace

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

bool WriteInPlace(int dir, UniqueFd file, const void* data, std::size_t size) {
  struct statfs system {};
  bool ok = ::fstatfs(file.get(), &system) == 0;
  if (ok && CopiesOnWrite(system)) {
    ok = CloneInPlace(dir, file.get(), system.f_bsize, data, size);
  } else {
    // Overwritten first and cut to length after, so that the blocks already held are reused.
    ok = ok && Claim(file.get(), size) && WriteAll(file.get(), data, size) &&
         ::ftruncate(file.get(), static_cast<off_t>(size)) == 0 && ::fsync(file.get()) == 0;
  }
  return file.Close() && ok;
}

}  // namespace ostrel::base
