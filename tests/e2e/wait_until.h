// Waiting for something a running program does (a file appears, a pipe
// fills), with a generous limit as a safety net only.
#pragma once

#include <chrono>
#include <thread>

// True once condition() holds; false when seconds pass first.
template <class Condition> bool wait_until(Condition condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
