#pragma once
// The temporary files being written right now, so that a termination signal
// (SIGINT, SIGTERM, SIGHUP, SIGPIPE) can remove them before the process dies.
//
// A temporary file is named ".talvo-XXXXXXXX.tmp" (X: hexadecimal digits of a
// 32-bit number) inside a folder held open by a descriptor. The registry keeps
// the descriptor and the number in a fixed table of lock-free atomic slots, so
// the signal handler can read it without locks or allocation and remove each
// file with unlinkat().
#include <cstddef>
#include <cstdint>
#include <string>

namespace talvo {

// Length of a temporary file's name, without a terminating zero.
inline constexpr std::size_t kTemporaryNameLength = 19;

// The temporary file name for number.
std::string TemporaryFileName(std::uint32_t number);

// Holds one slot of the registry for a temporary file about to be created in
// folderFd, until destroyed. Create the file only after Claim, then call
// Created. If a termination signal is being handled, Claim does not return:
// the process is about to end and nothing new may be created.
class TemporaryFileSlot {
 public:
  TemporaryFileSlot(int folderFd, std::uint32_t number);
  ~TemporaryFileSlot();
  TemporaryFileSlot(const TemporaryFileSlot&) = delete;
  TemporaryFileSlot& operator=(const TemporaryFileSlot&) = delete;

  // The file exists now (or its creation failed and it never will).
  void Created();

 private:
  std::size_t index_;
};

// Installs the handler of SIGINT, SIGTERM, SIGHUP and SIGPIPE that removes every
// registered temporary file and then ends the process by the same signal with
// its default action (a shell reports the status as 128 + the signal number).
// A signal that is ignored when this is called (as under nohup) stays ignored.
void RemoveTemporaryFilesOnTermination();

// Lets a write past the file-size limit (RLIMIT_FSIZE) fail with EFBIG, as on
// a full disk, instead of ending the process by SIGXFSZ: the failure is then
// reported and the temporary file removed like any other failed write.
void IgnoreFileSizeLimitSignal();

}  // namespace talvo
