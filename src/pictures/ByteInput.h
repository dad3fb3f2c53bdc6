// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/RegularFile.h"

namespace kalivue {

// A picture's bytes handed over in chunks, to the header readers and the
// decoders alike, so neither needs the whole file in memory and both can pass
// over what they do not look at. A short read or skip means the end of the
// data, or a read error: to a reader both are a file cut short. Used by one
// thread at a time.
class ByteInput {
 public:
  virtual ~ByteInput() = default;

  // The bytes that can be had now, reading more when none are left; empty
  // only at the end of the data. Valid until the next call of Available,
  // Consume, Skip or Read.
  virtual std::span<const unsigned char> Available() = 0;
  // Uses n of the bytes Available gave (n at most their count).
  virtual void Consume(std::size_t n) = 0;
  // Passes over up to n bytes; fewer only at the end. Returns the count.
  virtual std::size_t Skip(std::size_t n);

  // Copies up to n bytes; fewer only at the end. Returns the count.
  std::size_t Read(void* into, std::size_t n);
  // Whether exactly n bytes could be copied.
  bool ReadExactly(void* into, std::size_t n) { return Read(into, n) == n; }
  // Passes over n bytes, however many; false when the data ends first.
  bool SkipExactly(std::uint64_t n);

  // Random access, for libraries that seek (libtiff, libheif): the size of
  // the whole data, or nothing when the input cannot seek; and a read of up
  // to n bytes at an offset from the start of the data, apart from what
  // Available and Consume have walked. Returns the count.
  virtual std::optional<std::uint64_t> SeekableSize() { return std::nullopt; }
  virtual std::size_t ReadAt(std::uint64_t, void*, std::size_t) { return 0; }
};

// Bytes already in memory (tests, fuzzers).
class MemoryInput final : public ByteInput {
 public:
  explicit MemoryInput(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  explicit MemoryInput(const std::string& bytes)
      : bytes_(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) {}

  std::span<const unsigned char> Available() override { return bytes_.subspan(pos_); }
  void Consume(std::size_t n) override { pos_ += n; }
  std::size_t Skip(std::size_t n) override;
  std::optional<std::uint64_t> SeekableSize() override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t n) override;

 private:
  std::span<const unsigned char> bytes_;
  std::size_t pos_ = 0;
};

// A regular file read in large chunks.
class FileInput final : public ByteInput {
 public:
  // Opens a picture by its bytes as the file system has them; nothing when
  // it is missing, unreadable or not a regular file (never blocks on one).
  static std::optional<FileInput> Open(const std::string& path);

  explicit FileInput(RegularFile file) : file_(std::move(file)) {}
  FileInput(FileInput&&) = default;
  FileInput& operator=(FileInput&&) = default;

  std::span<const unsigned char> Available() override;
  void Consume(std::size_t n) override { pos_ += n; }
  // Beyond the buffer, skips by seeking: the file's size is known.
  std::size_t Skip(std::size_t n) override;
  std::optional<std::uint64_t> SeekableSize() override { return file_.Size(); }
  std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t n) override;
  // The file's modification time, in seconds since 1970.
  std::int64_t Modified() const { return file_.Modified(); }

 private:
  RegularFile file_;
  std::uint64_t fileOffset_ = 0;  // bytes of the file read or sought past
  std::vector<unsigned char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
};

}  // namespace kalivue
