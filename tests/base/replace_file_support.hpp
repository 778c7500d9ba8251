// What the file replacement tests share: saving a text, and what a directory holds (a temporary
// left behind shows there).
#pragma once

#include <algorithm>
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

}  // namespace ostrel::test
