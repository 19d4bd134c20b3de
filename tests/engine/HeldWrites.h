#pragma once
// Tests of writes in the background: file_changes::BeforeEachCall(HoldWritesOfOtherThreads) makes g_gate hold
// back every write and sync of a thread other than the one that closed it, and count whose they are.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Holds back every write and sync made on any thread but the one that set it up, until opened.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = true;
  std::thread::id caller;
  std::atomic<int> callerCalls{0}, otherCalls{0};

  void Close() {
    const std::lock_guard<std::mutex> lock(mutex);
    open = false;
    caller = std::this_thread::get_id();
    callerCalls = 0;
    otherCalls = 0;
  }
  void Open() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};

inline Gate g_gate;

inline void HoldWritesOfOtherThreads() {
  std::unique_lock<std::mutex> lock(g_gate.mutex);
  if (std::this_thread::get_id() == g_gate.caller) {
    ++g_gate.callerCalls;
    return;
  }
  ++g_gate.otherCalls;
  g_gate.opened.wait(lock, [] { return g_gate.open; });
}

