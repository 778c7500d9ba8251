// Counts the heap allocations of each thread by replacing the global operator new and delete.
// Include it in exactly one source file of a benchmark program.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace ostrel::bench {

// Allocations made so far by the calling thread; DDS threads allocate on their own.
inline thread_local std::size_t t_allocations = 0;

}  // namespace ostrel::bench

void* operator new(std::size_t size) {
  ++ostrel::bench::t_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
