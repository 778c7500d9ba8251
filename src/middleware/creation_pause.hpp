#pragma once

#include <chrono>
#include <thread>

namespace ostrel::middleware2 {

// Every participant and endpoint is followed by this pause so that discovery can settle before
// the first sample. sleep_for resumes with the remaining time after a signal.
inline void PauseAfterCreation() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace ostrel::middleware2
