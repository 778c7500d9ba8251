// Everything a child process writes into a pipe, for tests that run code in a child.
#pragma once

#include <unistd.h>

#include <string>

namespace ostrel::test {

// Reads `fd` until its end (every writer has closed it), then closes it.
inline std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, buffer + count);
  ::close(fd);
  return text;
}

}  // namespace ostrel::test
