#pragma once
// Standard output and error of the GUI program: the handles it was started
// with when they lead somewhere (a pipe, a file), else the console of the
// process that started it. UTF-8 text goes to a console as UTF-16 and to
// anything else unchanged.
#include <windows.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "app/win32/Handles.h"

namespace talvo::win32 {

class HandleStreamBuffer : public std::streambuf {
 public:
  explicit HandleStreamBuffer(HANDLE handle) : handle_(handle) {}
  ~HandleStreamBuffer() override { sync(); }

 protected:
  int_type overflow(int_type character) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  HANDLE handle_;
  std::string pending_;
};

class ConsoleOutput {
 public:
  ConsoleOutput();
  std::ostream& Out() { return out_; }
  std::ostream& Err() { return err_; }

 private:
  KernelHandle console_;
  HandleStreamBuffer outBuffer_;
  HandleStreamBuffer errBuffer_;
  std::ostream out_;
  std::ostream err_;
};

}  // namespace talvo::win32
