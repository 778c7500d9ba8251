// The controller's file store, shared by its file commands and the test's scripting calls.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include "ostrel/sim/sim_files.hpp"

namespace ostrel::sim {

class FileStore {
 public:
  SimFiles files() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_;
  }
  // Runs `access` on the files under the store's lock and returns what it returns.
  template <typename Access>
  auto With(Access&& access) const -> decltype(access(std::declval<const SimFiles&>())) {
    std::lock_guard<std::mutex> lock(mutex_);
    return access(files_);
  }
  void Edit(const std::function<void(SimFiles&)>& edit) {
    std::lock_guard<std::mutex> lock(mutex_);
    edit(files_);
  }

 private:
  mutable std::mutex mutex_;
  SimFiles files_;
};

}  // namespace ostrel::sim
