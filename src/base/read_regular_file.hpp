#pragma once

// Reading a whole local file that an application names, without waiting on what is no file.

#include <filesystem>
#include <string>

namespace ostrel::base {

// Reads the whole content of `path` into `content`; a symbolic link is followed. Anything but a
// regular file (a FIFO, a device, a directory) is refused without waiting and without reading.
// Returns whether it succeeded; `content` is unchanged otherwise.
bool ReadRegularFile(const std::filesystem::path& path, std::string& content);

}  // namespace ostrel::base
