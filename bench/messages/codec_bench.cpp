// Encode/decode cost of the two messages that travel at the real-time rate, into a reused
// buffer and a reused sample as the DDS endpoints do.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "messages/orva_msgs/motion_commands.hpp"
#include "messages/ostrel_bexa_msgs/basic_stream_data.hpp"
#include "messages/payload.hpp"

namespace {

// Every joint sequence in both samples has this many elements.
constexpr std::size_t kJoints = 7;

// Returns kJoints consecutive values starting at base, e.g. Joints(2) gives 2, 3, 4, 5, 6, 7, 8,
// so each sequence of a sample holds distinct numbers.
std::vector<float> Joints(float base) {
  std::vector<float> values(kJoints);
  for (std::size_t i = 0; i < kJoints; ++i) values[i] = base + static_cast<float>(i);
  return values;
}

// Fills all six joint sequences with different ranges, so every sequence is encoded with 7
// elements; seq_num and mode are fixed so each run encodes the same sample.
orva_msgs::msg::MotionCommands MotionSample() {
  orva_msgs::msg::MotionCommands message;
  message.seq_num(42);
  message.mode(3);
  auto& joint = message.joint_cmd();
  joint.torques(Joints(1));
  joint.positions(Joints(2));
  joint.velocities(Joints(3));
  joint.accelerations(Joints(4));
  joint.max_vel(Joints(5));
  joint.max_acc(Joints(6));
  return message;
}

// Gives each of the twelve joint-state sequences the values 0.5 to 6.5 and sets element 3 of the
// TCP pose to 1; every other field keeps its default.
ostrel_bexa_msgs::msg::AllBasicStreamData StreamSample() {
  ostrel_bexa_msgs::msg::AllBasicStreamData message;
  auto& joints = message.joint_states();
  for (auto* sequence :
       {&joints.q(), &joints.theta(), &joints.dq(), &joints.dtheta(), &joints.tau(),
        &joints.tau_dot(), &joints.tau_ext(), &joints.tau_interact(), &joints.tau_d(),
        &joints.temperature(), &joints.aux_1(), &joints.aux_2()}) {
    *sequence = Joints(0.5f);
  }
  message.cartesian_states().tcp_pose()[3] = 1.0f;
  return message;
}

// The buffer is sized once from TypeSize<Message>() and reused, so the loop measures encoding
// without allocation; the bytes counter reports the length written by the last encode.
template <class Message>
void Encode(benchmark::State& state, const Message& message) {
  std::vector<std::uint8_t> buffer(ostrel::messages::TypeSize<Message>());
  std::size_t length = 0;
  for (auto _ : state) {
    bool ok = ostrel::messages::EncodePayload(message, buffer.data(), buffer.size(), &length);
    // DoNotOptimize and ClobberMemory keep the encode and its writes into the buffer from being
    // optimized away.
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(length);
}

template <class Message>
void Decode(benchmark::State& state, const Message& message) {
  // The input bytes come from one encode before the loop; each iteration decodes them into the
  // same Message, as a reader reusing its sample would.
  const std::vector<std::uint8_t> bytes = ostrel::messages::EncodePayload(message);
  Message sample;
  for (auto _ : state) {
    bool ok = ostrel::messages::DecodePayload(bytes.data(), bytes.size(), sample);
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_EncodeMotionCommands(benchmark::State& state) { Encode(state, MotionSample()); }
void BM_DecodeMotionCommands(benchmark::State& state) { Decode(state, MotionSample()); }
void BM_EncodeAllBasicStreamData(benchmark::State& state) { Encode(state, StreamSample()); }
void BM_DecodeAllBasicStreamData(benchmark::State& state) { Decode(state, StreamSample()); }

// Each benchmark builds its sample once per run, outside the timed loop.
BENCHMARK(BM_EncodeMotionCommands);
BENCHMARK(BM_DecodeMotionCommands);
BENCHMARK(BM_EncodeAllBasicStreamData);
BENCHMARK(BM_DecodeAllBasicStreamData);

}  // namespace

BENCHMARK_MAIN();
