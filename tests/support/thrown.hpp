// The text of an exception a call throws, for comparing whole messages.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace ostrel::test {

// The what() text of the E that `call` throws; fails the test when it throws none.
template <typename E>
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const E& e) {
    return e.what();
  }
  ADD_FAILURE() << "no exception of the expected type";
  return {};
}

}  // namespace ostrel::test
