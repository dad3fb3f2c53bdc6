#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace kalivue {

// Bytes handed to a picture reader in chunks, so a reader never needs the
// whole file in memory and can pass over what it does not look at.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // The bytes that can be had now, reading more when none are left; empty
  // only at the end of the data. Valid until the next call of Available,
  // Skip or Read.
  virtual std::span<const unsigned char> Available() = 0;
  // Uses n of the bytes Available gave (n at most their count).
  virtual void Consume(std::size_t n) = 0;
  // Passes over up to n bytes; fewer only at the end. Returns the count.
  virtual std::size_t Skip(std::size_t n);

  // Copies up to n bytes; fewer only at the end. Returns the count.
  std::size_t Read(void* into, std::size_t n);
};

// Bytes already in memory (tests, fuzzers).
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  explicit MemorySource(const std::string& bytes)
      : bytes_(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) {}

  std::span<const unsigned char> Available() override { return bytes_.subspan(pos_); }
  void Consume(std::size_t n) override { pos_ += n; }
  std::size_t Skip(std::size_t n) override;

 private:
  std::span<const unsigned char> bytes_;
  std::size_t pos_ = 0;
};

// A regular file read in large chunks. A read error ends the data early,
// which the readers report as a file cut short.
class FileSource final : public ByteSource {
 public:
  // Takes ownership of an open descriptor of a regular file of `size` bytes.
  FileSource(int fd, std::size_t size);
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() override;

  std::span<const unsigned char> Available() override;
  void Consume(std::size_t n) override { pos_ += n; }
  // Beyond the buffer, skips by seeking: the file's size is known.
  std::size_t Skip(std::size_t n) override;

 private:
  int fd_;
  std::size_t size_;
  std::size_t fileOffset_ = 0;  // bytes of the file read or sought past
  std::vector<unsigned char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
};

}  // namespace kalivue
