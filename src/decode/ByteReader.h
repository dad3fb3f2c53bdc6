#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalivue {

// Sequential bytes for the decoders, from a file or from memory. A short
// read means the end of the data (or a read error: to a decoder both are a
// file cut short). Used by one thread at a time.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Copies up to `n` bytes; returns how many were copied.
  virtual size_t Read(void* dst, size_t n) = 0;
  // The next bytes without consuming them (fewer than `n` near the end).
  virtual size_t Peek(const uint8_t** data, size_t n) = 0;
  // Bytes consumed so far.
  virtual uint64_t Position() const = 0;

  bool Skip(uint64_t n);
  // Everything left, appended to `out`.
  void ReadRest(std::vector<uint8_t>* out);
};

class MemoryReader : public ByteReader {
 public:
  MemoryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(void* dst, size_t n) override;
  size_t Peek(const uint8_t** data, size_t n) override;
  uint64_t Position() const override { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Reads an open file descriptor through a buffer; owns and closes it.
class FileReader : public ByteReader {
 public:
  explicit FileReader(int fd) : fd_(fd), buffer_(kBufferSize) {}
  ~FileReader() override;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens a regular file by its bytes. Never blocks: a FIFO, a device or a
  // folder gives -1, as does a missing or unreadable file.
  static int OpenRegular(const std::string& path);

  size_t Read(void* dst, size_t n) override;
  size_t Peek(const uint8_t** data, size_t n) override;
  uint64_t Position() const override { return consumed_; }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  bool Fill(size_t want);

  int fd_;
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  uint64_t consumed_ = 0;
  bool atEnd_ = false;
};

inline bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

}  // namespace kalivue
