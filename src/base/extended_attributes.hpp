#pragma once

// Reading the extended attributes of an open file: ACL entries, security labels, user data.

#include <string>
#include <vector>

namespace ostrel::base {

struct ExtendedAttribute {
  std::string name;   // with its namespace, as "user.origin" or "system.posix_acl_access"
  std::string value;  // as the kernel holds it
};

// The names of the attributes of `fd` that this process can see (an unprivileged one sees no
// "trusted." names). Empty on a file system without extended attributes. False, with errno set,
// when they cannot be read, or keep changing while they are (ERANGE, after a few tries).
bool ListAttributes(int fd, std::vector<std::string>& names);

// The names and values of the attributes of `fd` that this process can see. False, with errno
// set, when one of them cannot be read (ENODATA: removed meanwhile).
bool ReadAttributes(int fd, std::vector<ExtendedAttribute>& attributes);

}  // namespace ostrel::base
