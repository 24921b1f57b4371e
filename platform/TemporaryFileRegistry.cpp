#include "platform/TemporaryFileRegistry.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

namespace talvo {
namespace {

constexpr char kNamePrefix[] = ".talvo-";
constexpr char kNameSuffix[] = ".tmp";
constexpr int kHexDigits = 8;
static_assert(sizeof kNamePrefix - 1 + kHexDigits + sizeof kNameSuffix - 1 == kTemporaryNameLength);

// SIGPIPE belongs here: a reader that goes away (a pager, "| head") ends the
// process while other threads may be writing pictures.
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// More files than this being written at once wait for a free slot.
constexpr std::size_t kSlotCount = 64;

// A slot's state word: a generation that changes at every claim, shifted
// left by two, and the phase in the two low bits. The handler compares the
// word before and after reading a slot to know that it read one file's data.
enum Phase : std::uint32_t { kFree = 0, kFilling = 1, kCreating = 2, kCreated = 3 };
constexpr std::uint32_t kPhaseMask = 3;
constexpr std::uint32_t kGenerationStep = 4;

struct Slot {
  std::atomic<std::uint32_t> state{kFree};
  std::atomic<int> folderFd{-1};
  std::atomic<std::uint32_t> number{0};
  std::atomic<pid_t> owner{0};
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Process-wide, and unavoidably so: a signal handler receives nothing but the
// signal number, yet must find every temporary file that any thread is
// writing. Fixed, preallocated storage of lock-free atomics is all a handler
// may safely touch. Other state is process-wide too: the picture container's
// registry of graphic classes (behind its lock) and the font set-up (the font
// lookup configuration built once, and the aliases added once to
// fontconfig's current configuration). These slots and the flag below are
// the only such state a signal handler reads.
Slot gSlots[kSlotCount];
// Set by the handler before it looks at the slots; no slot is claimed after.
std::atomic<bool> gTerminating{false};

// How long the handler waits for another thread to finish creating a file
// whose slot it has claimed: at most kCreationWaits pauses of kCreationPause.
constexpr int kCreationWaits = 200;
constexpr long kCreationPauseNs = 1000000;

// Writes the name of number into out (kTemporaryNameLength + 1 bytes);
// async-signal-safe.
void FormatName(std::uint32_t number, char* out) {
  constexpr char kHex[] = "0123456789abcdef";
  char* at = out;
  for (const char* c = kNamePrefix; *c != '\0'; ++c) *at++ = *c;
  for (int shift = 4 * (kHexDigits - 1); shift >= 0; shift -= 4) *at++ = kHex[(number >> shift) & 0xF];
  for (const char* c = kNameSuffix; *c != '\0'; ++c) *at++ = *c;
  *at = '\0';
}

void PauseBriefly() {
  const timespec pause{0, kCreationPauseNs};
  ::nanosleep(&pause, nullptr);
}

// Removes the file of one slot, if it holds one; async-signal-safe.
void RemoveFileOf(Slot& slot, pid_t self) {
  for (int waits = 0;; ++waits) {
    const std::uint32_t state = slot.state.load();
    const std::uint32_t phase = state & kPhaseMask;
    if (phase == kFree) return;
    const int folderFd = slot.folderFd.load();
    const std::uint32_t number = slot.number.load();
    const bool ownThread = slot.owner.load() == self;
    if (slot.state.load() != state) continue;  // reused while being read
    // Another thread may be about to create its file: let it finish, so that
    // the file exists when it is removed. This thread was interrupted in the
    // middle of its own step and will never finish it.
    const bool otherThreadBusy = phase == kFilling || (phase == kCreating && !ownThread);
    if (otherThreadBusy && waits < kCreationWaits) {
      PauseBriefly();
      continue;
    }
    if (phase == kFilling) return;  // nothing created through this slot yet
    char name[kTemporaryNameLength + 1];
    FormatName(number, name);
    ::unlinkat(folderFd, name, 0);
    return;
  }
}

extern "C" void RemoveTemporaryFilesAndEnd(int signal) {
  gTerminating.store(true);
  const pid_t self = ::gettid();
  for (Slot& slot : gSlots) RemoveFileOf(slot, self);
  // The signal is blocked while its handler runs: it ends the process with
  // its default action as soon as the handler returns.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

std::string TemporaryFileName(std::uint32_t number) {
  char name[kTemporaryNameLength + 1];
  FormatName(number, name);
  return name;
}

TemporaryFileSlot::TemporaryFileSlot(int folderFd, std::uint32_t number) {
  for (;;) {
    for (std::size_t i = 0; i < kSlotCount; ++i) {
      Slot& slot = gSlots[i];
      std::uint32_t state = slot.state.load();
      if ((state & kPhaseMask) != kFree) continue;
      const std::uint32_t generation = (state & ~kPhaseMask) + kGenerationStep;
      if (!slot.state.compare_exchange_strong(state, generation | kFilling)) continue;
      slot.folderFd.store(folderFd);
      slot.number.store(number);
      slot.owner.store(::gettid());
      slot.state.store(generation | kCreating);
      if (gTerminating.load()) {
        // The handler is removing files and ends the process when done.
        slot.state.store(generation | kFree);
        for (;;) ::pause();
      }
      index_ = i;
      return;
    }
    PauseBriefly();
  }
}

void TemporaryFileSlot::Created() {
  Slot& slot = gSlots[index_];
  slot.state.store((slot.state.load() & ~kPhaseMask) | kCreated);
}

TemporaryFileSlot::~TemporaryFileSlot() {
  Slot& slot = gSlots[index_];
  slot.state.store((slot.state.load() & ~kPhaseMask) | kFree);
}

void RemoveTemporaryFilesOnTermination() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryFilesAndEnd;
  sigemptyset(&action.sa_mask);
  // One handler at a time per thread; a second signal waits for the first.
  for (const int signal : kTerminationSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kTerminationSignals) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace talvo
