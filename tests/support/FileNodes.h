#pragma once
// Nodes that are not regular files, made inside a test's own scratch folder:
// a FIFO, a character device and a socket.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace talvo::test {

enum class NodeKind { Fifo, Device, Socket, Other };

inline const char* NodeKindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Fifo:
      return "FIFO";
    case NodeKind::Device:
      return "character device";
    case NodeKind::Socket:
      return "socket";
    case NodeKind::Other:
      break;
  }
  return "other";
}

// Makes a node of kind at path; false when this process may not. The device
// has the numbers of the null device (1, 3), so anything written to it by
// mistake is lost harmlessly; making it needs root.
inline bool MakeNode(NodeKind kind, const std::filesystem::path& path) {
  switch (kind) {
    case NodeKind::Fifo:
      return ::mkfifo(path.c_str(), 0666) == 0;
    case NodeKind::Device:
      return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    case NodeKind::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string name = path.string();
      if (name.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return false;
      const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);  // the node stays in the folder
      return bound;
    }
    case NodeKind::Other:
      break;
  }
  return false;
}

// The kind of node at path itself (a link is not followed).
inline NodeKind KindOfNode(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return NodeKind::Other;
  if (S_ISFIFO(status.st_mode)) return NodeKind::Fifo;
  if (S_ISCHR(status.st_mode)) return NodeKind::Device;
  if (S_ISSOCK(status.st_mode)) return NodeKind::Socket;
  return NodeKind::Other;
}

inline constexpr NodeKind kNodeKinds[] = {NodeKind::Fifo, NodeKind::Device, NodeKind::Socket};

}  // namespace talvo::test
