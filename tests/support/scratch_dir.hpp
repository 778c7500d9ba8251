// A fresh directory for one test's files, removed with everything in it afterwards.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ostrel::test {

class ScratchDir {
 public:
  ScratchDir() {
    // Static and atomic, so every ScratchDir in the process, on any thread, takes a distinct
    // number; with the pid the name reads like ostrel_test_4242_0, then ostrel_test_4242_1.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("ostrel_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears a leftover directory of the same name first; these overloads throw, so a failure
    // surfaces from the constructor.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
  }
  // Without copies, one object alone removes the directory.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  // The temporary stream truncates, writes and closes within this statement; a failed open is
  // silent.
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A missing file reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace ostrel::test
