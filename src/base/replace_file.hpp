#pragma once

// Writing a whole local file so that a failure never leaves it truncated or half written.

#include <cstddef>
#include <filesystem>

namespace ostrel::base {

// Writes `size` bytes to a new file beside `target` and renames it over `target` once every
// write and the close have succeeded. A symbolic link is followed, so the file it names gets
// the content; an existing file keeps its owner, group and permissions, a new one gets the
// default ones. Where a rename would show as a different file (another hard link keeps the
// old one, the owner cannot be kept, no file can be made or renamed beside it) the existing
// file is rewritten in place instead, every write, the truncation and the close checked. A
// failure before the target is opened leaves it as it was, and no temporary file is left.
// Returns whether it succeeded.
bool ReplaceFile(const std::filesystem::path& target, const void* data, std::size_t size);

}  // namespace ostrel::base
