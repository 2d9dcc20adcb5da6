#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace platform {

// A file of fixed-length records numbered from 1, read and written through
// buffers so that a run of records costs one system call, not one each.
// Reading a record that lies wholly or partly beyond the end of the file
// gives zero bytes for the missing part.
class RecordFile {
 public:
  RecordFile(std::unique_ptr<ByteFile> file, std::size_t record_length);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  const std::string& Name() const { return file_->Name(); }
  std::size_t RecordLength() const { return record_length_; }
  // Records the file holds; a last record that is only partly present counts.
  std::int64_t RecordsPresent() const;
  // Whether the file ends inside its last record, part of which is missing.
  bool EndsInsideARecord() const;

  // record >= 1 in all of these.
  void Read(std::int64_t record, std::uint8_t* data) { ReadRun(record, 1, data); }
  void ReadRun(std::int64_t first, std::size_t count, std::uint8_t* data);
  void Write(std::int64_t record, const std::uint8_t* data) { WriteRun(record, 1, data); }
  void WriteRun(std::int64_t first, std::size_t count, const std::uint8_t* data);
  // Writes what is pending; failures of the system stop the run.
  void Flush() { FlushWrites(); }
  // Writes what is pending and closes the file.
  void Close();

 private:
  void FlushWrites();
  void ReadBytes(std::uint64_t offset, std::size_t size, std::uint8_t* data);

  std::unique_ptr<ByteFile> file_;
  std::size_t record_length_;
  std::uint64_t file_size_;  // as far as written through this object
  bool closed_ = false;

  std::vector<std::uint8_t> read_window_;
  std::uint64_t read_offset_ = 0;
  std::size_t read_size_ = 0;

  std::vector<std::uint8_t> pending_;
  std::uint64_t pending_offset_ = 0;
};

}  // namespace platform
