#pragma once

// Reading a whole local file that an application names, without waiting on what is no file.

#include <cstdint>
#include <filesystem>
#include <string>

namespace ostrel::base {

struct RegularFileRead {
  enum class Status {
    kRead,      // `content` holds the whole file
    kRefused,   // missing, unreadable, no regular file, or a read error
    kTooLarge,  // more than the maximum: `size` says how much was found
  };
  Status status = Status::kRefused;
  // kTooLarge: the size the file claims, or the bytes that came if more (above the maximum).
  std::uintmax_t size = 0;
};

// Reads the whole content of `path` into `content`; a symbolic link is followed. A path that
// names anything but a regular file (a FIFO, a device, a directory) is refused unopened; the
// path is then opened once, without waiting, and what that open reached is checked again, so
// that one swapped in meanwhile is refused without reading. A file that claims more than
// `max_size` bytes is refused unread; the buffer grows only as bytes arrive, and reading stops
// once more than `max_size` have come, so a file that grows or lies about its size is bounded
// too. `content` is unchanged unless the status is kRead.
RegularFileRead ReadRegularFile(const std::filesystem::path& path, std::uintmax_t max_size,
                                std::string& content);

}  // namespace ostrel::base
