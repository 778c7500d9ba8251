#include "base/extended_attributes.hpp"

#include <sys/xattr.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace ostrel::base {
namespace {

// Another process may add to a list or a value between asking its size and reading it: tried
// again, a few times.
constexpr int kTries = 8;

// Reads what `get` gives into `into` (a list of names, or one value): the size first, then the
// bytes.
template <typename Get>
bool ReadGrowing(Get get, std::string& into) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return false;
    // A read into no room would only ask the size again.
    if (size == 0) {
      into.clear();
      return true;
    }
    into.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(into.data(), into.size());
    if (got >= 0) {
      into.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

}  // namespace

bool ListAttributes(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string list;
  if (!ReadGrowing([fd](char* into, std::size_t size) { return ::flistxattr(fd, into, size); },
                   list)) {
    return errno == ENOTSUP;
  }
  // Names end in a null byte each.
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return true;
}

bool ReadAttributes(int fd, std::vector<ExtendedAttribute>& attributes) {
  attributes.clear();
  std::vector<std::string> names;
  if (!ListAttributes(fd, names)) return false;
  for (std::string& name : names) {
    std::string value;
    if (!ReadGrowing(
            [fd, &name](char* into, std::size_t size) {
              return ::fgetxattr(fd, name.c_str(), into, size);
            },
            value)) {
      return false;
    }
    attributes.push_back({std::move(name), std::move(value)});
  }
  return true;
}

}  // namespace ostrel::base
