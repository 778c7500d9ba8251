#include <cstdio>

int main() {
  std::puts("ostrel-demo: nothing to show yet");
  return 0;
}
