// Cost of one Safety password check: deriving the digest of the given password is all of it, so
// it grows with the setting's iteration count (scripts/safety-password-digest's default is the
// first one below).

#include <benchmark/benchmark.h>

#include <string>

#include "services/safety_password.hpp"

namespace {

void BM_PasswordCheck(benchmark::State& state) {
  const std::string salt(16, '\x5a');
  const std::string digest(32, '\x27');
  const ostrel::orva_impl::services::PasswordSetting setting{static_cast<int>(state.range(0)), salt,
                                                             digest};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ostrel::orva_impl::services::PasswordMatches("Wrong-Password", setting));
  }
}
BENCHMARK(BM_PasswordCheck)->Arg(600000)->Arg(100000)->Unit(benchmark::kMillisecond);

// While no password is set for the build nothing is derived.
void BM_PasswordCheckWithoutSetting(benchmark::State& state) {
  const ostrel::orva_impl::services::PasswordSetting none{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(ostrel::orva_impl::services::PasswordMatches("Wrong-Password", none));
  }
}
BENCHMARK(BM_PasswordCheckWithoutSetting);

}  // namespace

BENCHMARK_MAIN();
