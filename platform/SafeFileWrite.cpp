#include "platform/SafeFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/Exceptions.h"

namespace talvo {
namespace {

// Removes the temporary file unless released.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  ~TempFileGuard() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

std::pair<std::string, int> CreateTemporaryBeside(const std::string& path) {
  std::random_device rd;
  for (int attempt = 0; attempt < 64; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", rd());
    std::string candidate = path + suffix;
    // Mode 0666 lets the umask decide, as for any newly created file.
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return {candidate, fd};
    if (errno != EEXIST) throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  }
  throw EFCreateError("Cannot create file \"" + path + "\". No free temporary name");
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::function<void(TStream&)>& writer) {
  auto [tempPath, fd] = CreateTemporaryBeside(path);
  TempFileGuard guard(tempPath);
  {
    TFileStream out(fd);
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);
    writer(out);
    out.Sync();
  }
  if (::rename(tempPath.c_str(), path.c_str()) != 0)
    throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  guard.Release();
}

}  // namespace talvo
