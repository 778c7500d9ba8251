// What the file replacement tests share: saving a text, what a directory holds (a temporary
// left behind shows there), and extended attributes with the ACLs they carry.
#pragma once

#include <sys/xattr.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/replace_file.hpp"

namespace ostrel::test {

inline bool Save(const std::filesystem::path& path, const std::string& content) {
  return base::ReplaceFile(path, content.data(), content.size());
}

// The names in `dir`, sorted.
inline std::vector<std::string> Entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A POSIX ACL as the kernel's xattr holds it: a version, then (tag, permissions, id) entries.
inline std::string Acl(const std::vector<std::array<std::uint32_t, 3>>& entries) {
  std::string blob;
  const auto put = [&blob](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) blob.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return blob;
}

// The value of the attribute `name` of `path`, or "none".
inline std::string AttributeOf(const std::filesystem::path& path, const char* name) {
  std::string value(256, '\0');
  const ssize_t length = ::getxattr(path.c_str(), name, value.data(), value.size());
  return length < 0 ? "none" : value.substr(0, static_cast<std::size_t>(length));
}

}  // namespace ostrel::test
