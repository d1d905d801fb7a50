#include "engine/TemporaryFiles.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace TemporaryFiles {

namespace {

// More than the most transfers a run has at once.
constexpr int kSlots = 128;
constexpr std::size_t kLongestPath = 4096;

enum State : int { Free, Filling, Named };

struct Slot {
  std::atomic<int> state{Free};
  char path[kLongestPath];
};

Slot slots[kSlots];
// Slots are taken round the ring, so that a slot just freed is the last to
// be named again: a handler reading it meanwhile reads the old name whole.
std::atomic<unsigned> nextSlot{0};

}  // namespace

int Register(const std::string& path) {
  if (path.size() >= kLongestPath) return -1;
  for (int tries = 0; tries < kSlots; ++tries) {
    const int index = static_cast<int>(nextSlot.fetch_add(1, std::memory_order_relaxed) % kSlots);
    int expected = Free;
    if (!slots[index].state.compare_exchange_strong(expected, Filling, std::memory_order_acquire)) continue;
    std::memcpy(slots[index].path, path.c_str(), path.size() + 1);
    slots[index].state.store(Named, std::memory_order_release);
    return index;
  }
  return -1;
}

void Forget(int slot) {
  if (slot >= 0 && slot < kSlots) slots[slot].state.store(Free, std::memory_order_release);
}

void RemoveAll() {
  for (Slot& slot : slots)
    if (slot.state.load(std::memory_order_acquire) == Named) ::unlink(slot.path);
}

}  // namespace TemporaryFiles
