#pragma once
// Byte streams: position, size, seek, and exact reads and writes that raise on
// a short transfer. Sizes and positions are 64-bit.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace talvo {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Transfer up to count bytes; return how many moved (0 at the end).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t size);

  // Exactly count bytes or EReadError / EWriteError.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  // Copies count bytes from source's current position (count 0: all that is left).
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A regular file opened for reading, or created (truncated) for writing.
// Anything else at the path (a folder, a FIFO, a device, a socket) is refused
// with EFOpenError (EFCreateError for Mode::Create) without waiting for it.
class TFileStream : public TStream {
 public:
  enum class Mode { OpenRead, Create, OpenReadWrite };
  TFileStream(const std::string& path, Mode mode);
  // Takes ownership of an open descriptor.
  explicit TFileStream(int fd);
  ~TFileStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  // Pushes written data to the disk; raises EWriteError on failure.
  void Sync();
  int Handle() const { return fd_; }

 private:
  int fd_ = -1;
};

// Streams whose bytes lie in memory and can be read in place through Memory().
class TCustomMemoryStream : public TStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return size_; }
  const std::uint8_t* Memory() const { return memory_; }

 protected:
  void SetPointer(const std::uint8_t* memory, std::int64_t size) {
    memory_ = memory;
    size_ = size;
  }
  std::int64_t position_ = 0;

 private:
  const std::uint8_t* memory_ = nullptr;
  std::int64_t size_ = 0;
};

// A growable stream that owns its bytes.
class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes);
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  void SetSize(std::int64_t size) override;
  std::uint8_t* Memory() { return bytes_.data(); }
  using TCustomMemoryStream::Memory;
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t> TakeBytes();
  void Clear();
  void LoadFromFile(const std::string& path);
  void LoadFromStream(TStream& source);
  void SaveToFile(const std::string& path) const;

 private:
  void Sync() { SetPointer(bytes_.data(), static_cast<std::int64_t>(bytes_.size())); }
  std::vector<std::uint8_t> bytes_;
};

// A read-only view of bytes owned elsewhere (compiled-in resources, mapped data).
// The bytes must outlive the stream. Writing raises EWriteError.
class TReadOnlyMemoryStream : public TCustomMemoryStream {
 public:
  explicit TReadOnlyMemoryStream(std::span<const std::uint8_t> bytes);
  std::int64_t Write(const void* buffer, std::int64_t count) override;
};

}  // namespace talvo
