#include <ifaddrs.h>
#include <net/if.h>

#include <gtest/gtest.h>

// The launcher must leave loopback up: DDS needs it for discovery between local participants.
TEST(NetnsRun, LoopbackIsUp) {
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  bool loopback_up = false;
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if ((it->ifa_flags & IFF_LOOPBACK) != 0 && (it->ifa_flags & IFF_UP) != 0) loopback_up = true;
  }
  freeifaddrs(list);
  EXPECT_TRUE(loopback_up);
}
