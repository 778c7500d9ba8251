#pragma once

// Writing a whole local file so that a failure never leaves it truncated or half written.

#include <cstddef>
#include <filesystem>

namespace ostrel {
namespace orva {
namespace services {

// Writes `size` bytes to a new file beside `target` and renames it over `target` once every
// write and the close have succeeded. A symbolic link is followed, so the file it names gets
// the content; an existing file keeps its permissions, a new one gets the default ones. On
// failure the target is as it was and no temporary file is left. Returns whether it succeeded.
bool ReplaceFile(const std::filesystem::path& target, const void* data, std::size_t size);

}  // namespace services
}  // namespace orva
}  // namespace ostrel
