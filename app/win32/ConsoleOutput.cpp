/*
 * Sets up the GUI program's standard output and error. Each HandleStreamBuffer gathers text until
 * sync, then writes it to a handle chosen once, in ConsoleOutput's constructor. The parent's
 * console is attached only when an inherited handle is unusable. The resulting CONOUT$ handle is
 * owned by console_, which is declared before the buffers, so it is built before them and outlives
 * them and their final sync in the destructor.
 */
#include "app/win32/ConsoleOutput.h"

#include "platform/io/win32/WideText.h"

namespace talvo::win32 {

namespace {
bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// The parent's console, opened for writing; empty when there is none.
KernelHandle ParentConsole() {
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return {};
  return KernelHandle(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
}

HANDLE Pick(DWORD which, const KernelHandle& console) {
  const HANDLE inherited = ::GetStdHandle(which);
  return Usable(inherited) ? inherited : console.Get();
}

KernelHandle ConsoleIfNeeded() {
  // When both inherited handles are usable, no console is attached and console_ stays empty.
  if (Usable(::GetStdHandle(STD_OUTPUT_HANDLE)) && Usable(::GetStdHandle(STD_ERROR_HANDLE))) return {};
  return ParentConsole();
}
}  // namespace

HandleStreamBuffer::int_type HandleStreamBuffer::overflow(int_type character) {
  // EOF is passed on without being stored, and not_eof turns it into a success value.
  if (!traits_type::eq_int_type(character, traits_type::eof()))
    pending_.push_back(traits_type::to_char_type(character));
  return traits_type::not_eof(character);
}

std::streamsize HandleStreamBuffer::xsputn(const char* text, std::streamsize count) {
  pending_.append(text, static_cast<std::size_t>(count));
  return count;
}

// With nothing pending, or no usable handle, the text is discarded and sync still reports success.
int HandleStreamBuffer::sync() {
  if (pending_.empty() || !Usable(handle_)) {
    pending_.clear();
    return 0;
  }
  DWORD mode = 0;
  DWORD written = 0;
  // GetConsoleMode succeeds only on a console, which takes UTF-16 through WriteConsoleW; files and
  // pipes receive the UTF-8 bytes unchanged.
  if (::GetConsoleMode(handle_, &mode)) {
    const std::wstring wide = WideFromUtf8(pending_);
    ::WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    ::WriteFile(handle_, pending_.data(), static_cast<DWORD>(pending_.size()), &written, nullptr);
  }
  pending_.clear();
  return 0;
}

ConsoleOutput::ConsoleOutput()
    : console_(ConsoleIfNeeded()),
      outBuffer_(Pick(STD_OUTPUT_HANDLE, console_)),
      errBuffer_(Pick(STD_ERROR_HANDLE, console_)),
      out_(&outBuffer_),
      err_(&errBuffer_) {
  // Each line reaches the console as it is written.
  out_.setf(std::ios::unitbuf);
  err_.setf(std::ios::unitbuf);
}

}  // namespace talvo::win32
