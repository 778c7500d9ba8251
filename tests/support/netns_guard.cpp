// Refuses to run a DDS test when any interface besides loopback is up: DDS discovery
// multicasts, and nothing a test sends may leave this machine.
#include <ifaddrs.h>
#include <net/if.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

std::set<std::string> InterfacesUpOtherThanLoopback() {
  std::set<std::string> names;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    names.insert("<getifaddrs failed>");
    return names;
  }
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if ((it->ifa_flags & IFF_UP) != 0 && (it->ifa_flags & IFF_LOOPBACK) == 0) {
      names.insert(it->ifa_name);
    }
  }
  freeifaddrs(list);
  return names;
}

class NetnsGuard : public ::testing::Environment {
 public:
  void SetUp() override {
    const auto names = InterfacesUpOtherThanLoopback();
    std::string joined;
    for (const auto& n : names) joined += n + " ";
    ASSERT_TRUE(names.empty()) << "DDS tests must run in a private network namespace "
                                  "(scripts/netns-run); interfaces up: "
                               << joined;
  }
};

const auto* const kGuard = ::testing::AddGlobalTestEnvironment(new NetnsGuard);

}  // namespace
