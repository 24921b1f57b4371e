#include "platform/SafeFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <random>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/TemporaryFileRegistry.h"

namespace talvo {
namespace {

// As the system itself gives up following links (ELOOP).
constexpr int kMaxLinkHops = 40;
constexpr int kMaxNameAttempts = 64;

[[noreturn]] void FailCreate(const std::string& path, const std::string& reason) {
  throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file that writing to path writes: path itself, or the end of the chain
// of symbolic links that starts there (which need not exist yet).
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX), '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) FailCreate(path, std::strerror(errno));
    target.resize(static_cast<std::size_t>(length));
    // A relative link is relative to the folder that holds it.
    current = target.starts_with('/') ? target : FolderOf(current) + "/" + target;
  }
  FailCreate(path, std::strerror(ELOOP));
}

// Why the existing file at path may not be replaced, or nullptr when it may
// (or when nothing is there). Only a regular file is ever replaced: renaming over
// a device, a FIFO or a socket would take the node away from everyone who
// uses it. A regular file may be replaced as opening it for writing would
// allow (ownership, groups, access lists, read-only mounts), except that a
// file without any write permission bit is left alone by root too.
const char* ReasonNotToReplace(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return nullptr;  // nothing there to keep
  if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(status.st_mode)) return "Not a regular file";
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return std::strerror(EACCES);
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? nullptr : std::strerror(EACCES);
}

// Gives the new file at fd the owner, group and mode of the file it replaces,
// as far as the process may: the owner only for a privileged process, the
// group also when the process belongs to it. The owner and group are set
// first, because changing them clears the set-user-ID and set-group-ID bits.
void KeepOwnerAndMode(int fd, const struct stat& replaced) {
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
  ::fchmod(fd, replaced.st_mode & 07777);
}

// An open descriptor of a folder, closed with the object.
class FolderHandle {
 public:
  explicit FolderHandle(const std::string& folder) : fd_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A new, registered temporary file in a folder; removed with the object
// unless committed by renaming it over its target.
class TemporaryFile {
 public:
  TemporaryFile(int folderFd, const std::string& target) : folderFd_(folderFd) {
    std::random_device random;
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
      const std::uint32_t number = random();
      slot_.emplace(folderFd, number);
      name_ = TemporaryFileName(number);
      // Mode 0666 lets the umask decide, as for any newly created file.
      fd_ = ::openat(folderFd, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      const int error = errno;
      slot_->Created();
      if (fd_ >= 0) return;
      slot_.reset();
      if (error != EEXIST) FailCreate(target, std::strerror(error));
    }
    FailCreate(target, "No free temporary name");
  }
  ~TemporaryFile() {
    if (!committed_) ::unlinkat(folderFd_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // The open descriptor, handed over to the caller once.
  int TakeDescriptor() { return std::exchange(fd_, -1); }

  void RenameOver(const std::string& target) {
    if (::renameat(folderFd_, name_.c_str(), AT_FDCWD, target.c_str()) != 0) FailCreate(target, std::strerror(errno));
    committed_ = true;
  }

 private:
  int folderFd_;
  std::optional<TemporaryFileSlot> slot_;
  std::string name_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

void WriteFileAtomically(const std::string& path, const std::function<void(TStream&)>& writer) {
  const std::string target = FollowLinks(path);
  if (const char* reason = ReasonNotToReplace(target)) FailCreate(path, reason);
  const FolderHandle folder(FolderOf(target));
  if (folder.fd() < 0) FailCreate(path, std::strerror(errno));
  TemporaryFile temporary(folder.fd(), path);
  {
    TFileStream out(temporary.TakeDescriptor());
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) KeepOwnerAndMode(out.Handle(), existing);
    writer(out);
    out.Sync();
  }
  // What is at the target may have changed while the writer ran.
  if (const char* reason = ReasonNotToReplace(target)) FailCreate(path, reason);
  temporary.RenameOver(target);
}

}  // namespace talvo
