#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// A file of bytes with random access. Failures of the system stop the run
// (RunFailure) with the system's reason and the file's name.
class ByteFile {
 public:
  explicit ByteFile(std::string name) : name_(std::move(name)) {}
  virtual ~ByteFile() = default;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  const std::string& Name() const { return name_; }

  // Reads up to size bytes from offset; returns how many were there (fewer at
  // the end of the file).
  virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) = 0;
  virtual void WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) = 0;
  virtual std::uint64_t Size() = 0;
  // Makes every write durable enough to be seen by the next open and reports
  // a failure of the system (a full disk shows here at the latest).
  virtual void Close() = 0;

 private:
  std::string name_;
};

// The file services of both filters.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a file for reading; a file that does not exist is created empty.
  virtual std::unique_ptr<ByteFile> OpenForReading(const std::string& name) = 0;
  // Opens a file for reading and writing; created when missing, not emptied
  // when present.
  virtual std::unique_ptr<ByteFile> OpenForUpdate(const std::string& name) = 0;
  // The whole contents of a text file, or empty when it cannot be opened.
  virtual std::optional<std::string> ReadTextFile(const std::string& name) = 0;
  // True when both names reach the same file (the same path, or the same file
  // through another name).
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
};

}  // namespace platform
