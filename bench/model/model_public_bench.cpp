// Per-call cost of the public Model's state update and queries on the seven-joint test arm,
// served by the simulated controller (locking and the returned matrix included; compare
// model_bench for the engine alone). Creates DDS participants, so run it inside the loopback
// namespace: scripts/netns-run build/bench/model/model_public_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/model.hpp>
#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_robot.hpp>

#include "model_test_support.hpp"

namespace {

using ostrel::orva::Model;

struct Session {
  std::unique_ptr<ostrel::sim::SimRobot> sim;
  std::unique_ptr<ostrel::orva::Robot> robot;
  std::unique_ptr<Model> model;
  const std::vector<double> q{0.2, -0.4, 0.9, 0.05, -0.7, 1.1, 0.3};
  const std::vector<double> dq{0.5, -1.0, 0.3, 0.1, 1.2, -0.6, 0.8};

  Session() {
    ostrel::sim::SimOptions options;
    options.serial = "Talvo4s-BENCH1";
    options.realtime_states_rate_hz = 100.0;  // keep the streams from competing for the cores
    options.stream_data_rate_hz = 100.0;
    sim = std::make_unique<ostrel::sim::SimRobot>(options);
    sim->EditFiles([](ostrel::sim::SimFiles& files) {
      files.urdf = ostrel::orva_impl::rigid::testing::FixtureText("arm7.urdf");
    });
    orva_msgs::msg::RPCReply flange;
    flange.tool().name("Flange");
    sim->ScriptOrva(34, ostrel::sim::OrvaReplyScript::Carrying(flange));
    robot = std::make_unique<ostrel::orva::Robot>(
        options.serial, std::vector<std::string>{"127.0.0.1"}, false, false);
    model = std::make_unique<Model>(*robot);
    model->Update(q, dq);
  }
};

Session& Shared() {
  static Session session;
  return session;
}

template <typename Call>
void Measure(benchmark::State& state, Call call) {
  Model& model = *Shared().model;
  for (auto _ : state) benchmark::DoNotOptimize(call(model));
}

void BM_Update(benchmark::State& state) {
  Session& s = Shared();
  for (auto _ : state) s.model->Update(s.q, s.dq);
}
void BM_M(benchmark::State& state) {
  Measure(state, [](Model& m) { return m.M(); });
}
void BM_C(benchmark::State& state) {
  Measure(state, [](Model& m) { return m.C(); });
}
void BM_g(benchmark::State& state) {
  Measure(state, [](Model& m) { return m.g(); });
}
void BM_c(benchmark::State& state) {
  Measure(state, [](Model& m) { return m.c(); });
}
void BM_J(benchmark::State& state) {
  Measure(state, [](Model& m) { return m.J("flange"); });
}
void BM_dJ(benchmark::State& state) {
  Measure(state, [](Model& m) { return m.dJ("flange"); });
}
void BM_T(benchmark::State& state) {
  Measure(state, [](Model& m) { return m.T("flange"); });
}
// Everything a torque controller asks for in one cycle.
void BM_UpdateAndAll(benchmark::State& state) {
  Session& s = Shared();
  for (auto _ : state) {
    s.model->Update(s.q, s.dq);
    benchmark::DoNotOptimize(s.model->M());
    benchmark::DoNotOptimize(s.model->C());
    benchmark::DoNotOptimize(s.model->g());
    benchmark::DoNotOptimize(s.model->c());
    benchmark::DoNotOptimize(s.model->J("flange"));
    benchmark::DoNotOptimize(s.model->dJ("flange"));
  }
}

BENCHMARK(BM_Update);
BENCHMARK(BM_M);
BENCHMARK(BM_C);
BENCHMARK(BM_g);
BENCHMARK(BM_c);
BENCHMARK(BM_J);
BENCHMARK(BM_dJ);
BENCHMARK(BM_T);
BENCHMARK(BM_UpdateAndAll)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
