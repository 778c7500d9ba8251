// Per-call cost of the dynamics engine beside Orocos KDL's solvers on the same seven-joint
// chain, with heap allocations per call. Run: build/bench/model/model_bench
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <kdl/chaindynparam.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainfksolvervel_recursive.hpp>
#include <kdl/chainjnttojacdotsolver.hpp>
#include <kdl/chainjnttojacsolver.hpp>
#include <map>
#include <string>

#include "kdl_chain.hpp"
#include "model/dynamics.hpp"
#include "model/jacobian.hpp"
#include "model_test_support.hpp"

// Count heap allocations by standing in front of glibc's allocator (not under sanitizers,
// which bring their own).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define OSTREL_COUNT_ALLOCATIONS 1
namespace {
// Raised by every replaced allocation entry below. Relaxed ordering is enough because only the
// running total is read, by Measure before and after its loop.
std::atomic<long> allocations{0};
}
extern "C" {
// These are glibc's own entry points. The replacements below forward to them, so counting needs no
// allocation of its own and never calls back into the replaced symbols.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
// Each call counts as one allocation whatever its size, a zero-size request included.
void* malloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
// Counts once per call, whether the block grows, shrinks or moves, so a resize weighs the same as
// a fresh allocation.
void* realloc(void* pointer, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}
// Reports ENOMEM whenever the returned pointer is null, and 0 otherwise.
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  *out = __libc_memalign(alignment, size);
  return *out == nullptr ? ENOMEM : 0;
}
// Takes the same memalign entry as posix_memalign, so both aligned forms count alike.
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
}
#endif

namespace {

using namespace ostrel::orva_impl::rigid;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// The same vector the KDL ChainDynParam below is given, so both engines compute gravity torques
// under the same gravity.
const Eigen::Vector3d kGravity(0, 0, -9.81);

// One model and one KDL chain built from the same URDF arm, with every output held here so the
// timed calls reuse it. All benchmarks share one instance through Shared(). Members initialise in
// declaration order: flange and chain read arm, and the KDL solvers read chain, so each must stay
// declared after what it reads.
struct Fixture {
  testing::Evaluated arm{testing::FromUrdf(testing::ArmWithoutBranch(), kGravity)};
  // J, Jd and T all query this one body.
  int flange = arm.mb.BodyIndex("flange");
  VectorXd q, dq;
  MatrixXd m, c, j, dj;
  VectorXd g, n, coriolis;

  KDL::Chain chain = testing::ToKdlChain(arm.mb);
  // Sized for the seven joints of this arm; a chain with another joint count needs these sizes
  // changed together.
  KDL::JntArray kq{7}, kdq{7}, kg{7}, kc{7};
  KDL::JntSpaceInertiaMatrix km{7};
  KDL::Jacobian kj{7}, kdj{7};
  KDL::Frame frame;
  // One FrameVel per segment, the vector form of the velocity solver's JntToCart, which KdlUpdate
  // fills.
  std::vector<KDL::FrameVel> frames{chain.getNrOfSegments()};
  KDL::ChainDynParam dynamics{chain, KDL::Vector(0, 0, -9.81)};
  KDL::ChainJntToJacSolver jacobian{chain};
  KDL::ChainJntToJacDotSolver jacobian_dot{chain};
  KDL::ChainFkSolverPos_recursive pose{chain};
  KDL::ChainFkSolverVel_recursive velocity{chain};

  // Draws q and dq once and copies them into the KDL arrays, so both engines evaluate the same
  // state on every call.
  Fixture() {
    testing::RandomState(arm.mb, 5, q, dq);
    arm.Set(q, dq);
    kq.data = q;
    kdq.data = dq;
    // Size every output once, as a built model would.
    MassMatrix(arm.mb, arm.config, m);
    CoriolisMatrix(arm.mb, arm.config, c);
    GravityTorques(arm.mb, arm.config, g);
    NonlinearEffects(arm.mb, arm.config, n);
    // The Coriolis part taken as n less g, the same way Cv computes it.
    coriolis = n - g;
    BodyJacobian(arm.mb, arm.config, flange, j);
    BodyJacobianDot(arm.mb, arm.config, flange, dj);
  }

  // Copies the fixed state back in and reruns position and velocity kinematics. The query methods
  // read arm.config as this method, or the constructor's Set, left it.
  void Update() {
    arm.config.q = q;
    arm.config.dq = dq;
    ForwardKinematics(arm.mb, arm.config);
    ForwardVelocity(arm.mb, arm.config);
  }
  void M() { MassMatrix(arm.mb, arm.config, m); }
  void C() { CoriolisMatrix(arm.mb, arm.config, c); }
  void G() { GravityTorques(arm.mb, arm.config, g); }
  void Cv() {  // as the model's query: nonlinear effects less gravity
    NonlinearEffects(arm.mb, arm.config, n);
    GravityTorques(arm.mb, arm.config, g);
    coriolis = n - g;
  }
  void J() { BodyJacobian(arm.mb, arm.config, flange, j); }
  void Jd() { BodyJacobianDot(arm.mb, arm.config, flange, dj); }
  // Returns by value, so the pair macro can hand the matrix straight to DoNotOptimize.
  Eigen::Matrix4d T() { return BodyTransform(arm.config, flange); }

  // KDL's counterpart of Update: one velocity pass over every segment at kq and kdq.
  void KdlUpdate() { velocity.JntToCart(KDL::JntArrayVel(kq, kdq), frames); }
  void KdlM() { dynamics.JntToMass(kq, km); }
  void KdlG() { dynamics.JntToGravity(kq, kg); }
  void KdlC() { dynamics.JntToCoriolis(kq, kdq, kc); }
  void KdlJ() { jacobian.JntToJac(kq, kj); }
  void KdlJd() { jacobian_dot.JntToJacDot(KDL::JntArrayVel(kq, kdq), kdj); }
  KDL::Frame KdlT() {
    pose.JntToCart(kq, frame);
    return frame;
  }
};

// Built on first use, inside the first benchmark to run and before its timed loop, so building the
// fixture is never timed.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

template <typename Call>
void Measure(benchmark::State& state, Call call) {
  Fixture& f = Shared();
#ifdef OSTREL_COUNT_ALLOCATIONS
  // Read after Shared(), so the fixture's own allocations are left out. Only the loop's
  // allocations are divided by the iteration count.
  const long before = allocations.load();
#endif
  for (auto _ : state) {
    call(f);
    // Makes the compiler treat memory as written, so outputs the call stores into the fixture are
    // not dropped as unused.
    benchmark::ClobberMemory();
  }
#ifdef OSTREL_COUNT_ALLOCATIONS
  // For example, 7,000 counted allocations over 1,000 iterations report 7 allocs/call.
  state.counters["allocs/call"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
#endif
}

// Update runs first because the queries after it read the kinematics it leaves in arm.config.
void All(Fixture& f) {
  f.Update();
  f.M();
  f.C();
  f.G();
  f.Cv();
  f.J();
  f.Jd();
}

// KDL has no Coriolis matrix; its Coriolis torques stand in for C.
void KdlAll(Fixture& f) {
  f.KdlUpdate();
  f.KdlM();
  f.KdlC();
  f.KdlG();
  // The second KdlC stands in for Cv, so each engine query has exactly one KDL call beside it.
  f.KdlC();
  f.KdlJ();
  f.KdlJd();
}

// Registers two benchmarks per operation, named ours/<name> and kdl/<name>; RatioReporter pairs
// them by splitting at the first slash. The comma form (call, 0) turns a void call into a value
// DoNotOptimize can take.
#define OSTREL_PAIR(name, ours, kdl)                       \
  BENCHMARK_CAPTURE(Measure, ours_##name, [](Fixture& f) { \
    benchmark::DoNotOptimize(ours);                        \
  })->Name("ours/" #name);                                 \
  BENCHMARK_CAPTURE(Measure, kdl_##name, [](Fixture& f) {  \
    benchmark::DoNotOptimize(kdl);                         \
  })->Name("kdl/" #name)

OSTREL_PAIR(Update, (f.Update(), 0), (f.KdlUpdate(), 0));
OSTREL_PAIR(M, (f.M(), 0), (f.KdlM(), 0));
OSTREL_PAIR(C, (f.C(), 0), (f.KdlC(), 0));
// Lower-case g and c name the vectors and upper-case C the matrix, matching the names in the
// reporter's row list.
OSTREL_PAIR(g, (f.G(), 0), (f.KdlG(), 0));
OSTREL_PAIR(c, (f.Cv(), 0), (f.KdlC(), 0));
OSTREL_PAIR(J, (f.J(), 0), (f.KdlJ(), 0));
OSTREL_PAIR(dJ, (f.Jd(), 0), (f.KdlJd(), 0));
OSTREL_PAIR(T, f.T(), f.KdlT());
OSTREL_PAIR(all, (All(f), 0), (KdlAll(f), 0));

// Paid by the first dynamics query after an Update; inside "all", outside the single queries.
BENCHMARK_CAPTURE(Measure, ours_place, [](Fixture& f) {
  // Cleared before each call, so every iteration starts from inertias marked unplaced, as they are
  // after an Update.
  f.arm.config.inertias_placed = false;
  PlaceInertias(f.arm.mb, f.arm.config);
})->Name("ours/place");

// Prints the usual table, then the medians of ours against KDL's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Only medians of repeated runs, or plain runs when there are no repetitions, fill rows_, keyed
  // by the part after the slash.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      const std::string name = run.run_name.function_name;
      const auto slash = name.find('/');
      // For example, "ours/M" gives the key "M" and the ours side; any prefix other than ours
      // counts as kdl.
      Row& row = rows_[name.substr(slash + 1)];
      const bool ours = name.compare(0, slash, "ours") == 0;
      (ours ? row.ours : row.kdl) = run.GetAdjustedRealTime();
      const auto allocations = run.counters.find("allocs/call");
      if (allocations != run.counters.end()) {
        (ours ? row.ours_allocations : row.kdl_allocations) = allocations->second.value;
      }
    }
  }
  // rows_[op] inserts an all-zero Row for an operation that did not run or was filtered out, so
  // such a row prints as zeros.
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-8s %10s %10s %9s %12s %12s\n", "median", "ours ns", "kdl ns", "ours/kdl",
                "ours allocs", "kdl allocs");
    for (const char* op : {"Update", "M", "C", "g", "c", "J", "dJ", "T", "all", "place"}) {
      const Row& row = rows_[op];
      // place has no KDL side, so its kdl time stays 0 and the row prints dashes instead of
      // dividing by zero.
      if (row.kdl > 0) {
        std::printf("%-8s %10.1f %10.1f %9.3f %12.1f %12.1f\n", op, row.ours, row.kdl,
                    row.ours / row.kdl, row.ours_allocations, row.kdl_allocations);
      } else {
        std::printf("%-8s %10.1f %10s %9s %12.1f %12s\n", op, row.ours, "-", "-",
                    row.ours_allocations, "-");
      }
    }
    std::printf("KDL has no Coriolis matrix: its Coriolis torques stand in for C.\n");
  }

 private:
  struct Row {
    double ours = 0, kdl = 0, ours_allocations = 0, kdl_allocations = 0;
  };
  std::map<std::string, Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  // Medians of several repetitions unless the command line says otherwise.
  std::string repetitions = "--benchmark_repetitions=9";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  // Placed ahead of the user's own arguments, so a later flag of the same name wins. The strings
  // live until main returns, because args points into them.
  args.insert(args.begin() + 1, {repetitions.data(), aggregates.data()});
  int count = static_cast<int>(args.size());
  // Initialize removes the flags it recognises and lowers count to match.
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
