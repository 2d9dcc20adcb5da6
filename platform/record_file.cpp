/*
 * Serves numbered records from two independent buffers: a window of bytes read from the file, and
 * one contiguous run of bytes still to be written. ReadRun and WriteRun turn record numbers into
 * byte offsets. A read that overlaps the pending run writes it out first, and a write that
 * overlaps the read window empties the window, so neither buffer can hand out stale bytes. Pending
 * bytes also go out when a new run cannot join them, on Flush and on Close.
 */
#include "platform/record_file.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr std::size_t kReadWindowBytes = 256 * 1024;
constexpr std::size_t kWriteBufferBytes = 256 * 1024;

}  // namespace

// The size is asked of the member file_, which is declared first and so already holds the file;
// the parameter is empty by then. The record length must not be 0, as the counts divide by it.
RecordFile::RecordFile(std::unique_ptr<ByteFile> file, std::size_t record_length)
    : file_(std::move(file)), record_length_(record_length), file_size_(file_->Size()) {}

// A file not closed belongs to a run abandoned after a failure: what is still
// pending is dropped, so that nothing (an index header least of all) reaches
// the file after the failure was reported.
RecordFile::~RecordFile() = default;

std::int64_t RecordFile::RecordsPresent() const {
  // Pending bytes may reach past the end of the file, so the farther end counts. With records of
  // 100 bytes, 250 bytes round up to 3 records.
  const std::uint64_t size = std::max<std::uint64_t>(file_size_, pending_offset_ + pending_.size());
  return static_cast<std::int64_t>((size + record_length_ - 1) / record_length_);
}

bool RecordFile::EndsInsideARecord() const {
  const std::uint64_t size = std::max<std::uint64_t>(file_size_, pending_offset_ + pending_.size());
  return size % record_length_ != 0;
}

void RecordFile::ReadBytes(std::uint64_t offset, std::size_t size, std::uint8_t* data) {
  const std::uint64_t end = offset + size;
  if (!pending_.empty() && offset < pending_offset_ + pending_.size() && end > pending_offset_) {
    FlushWrites();
  }
  if (offset >= read_offset_ && end <= read_offset_ + read_size_) {
    std::memcpy(data, read_window_.data() + (offset - read_offset_), size);
    return;
  }
  std::size_t got;
  // A large read goes straight into the caller's memory and leaves the window as it was.
  if (size >= kReadWindowBytes / 2) {
    got = offset < file_size_ ? file_->ReadAt(offset, data, size) : 0;
  } else {
    // The window is made at the first read through it: an output file is
    // never read.
    if (read_window_.empty()) read_window_.resize(kReadWindowBytes);
    read_offset_ = offset;
    // Near the end of the file fewer bytes may arrive than the window holds; read_size_ records
    // how many are valid.
    read_size_ = offset < file_size_ ? file_->ReadAt(offset, read_window_.data(), kReadWindowBytes) : 0;
    got = std::min(read_size_, size);
    std::memcpy(data, read_window_.data(), got);
  }
  std::memset(data + got, 0, size - got);
}

void RecordFile::ReadRun(std::int64_t first, std::size_t count, std::uint8_t* data) {
  ReadBytes(static_cast<std::uint64_t>(first - 1) * record_length_, count * record_length_, data);
}

void RecordFile::WriteRun(std::int64_t first, std::size_t count, const std::uint8_t* data) {
  const std::uint64_t offset = static_cast<std::uint64_t>(first - 1) * record_length_;
  const std::size_t size = count * record_length_;
  const std::uint64_t end = offset + size;
  // Keep the read window true to the file.
  if (offset < read_offset_ + read_size_ && end > read_offset_) read_size_ = 0;

  const std::uint64_t pending_end = pending_offset_ + pending_.size();
  // A run joins the pending bytes only if it starts inside them or right at their end, as a gap
  // would be written out as data. With bytes 0 to 299 pending, 200 bytes at offset 200 overwrite
  // the last 100 and extend the run to 400.
  if (!pending_.empty() && offset >= pending_offset_ && offset <= pending_end &&
      end - pending_offset_ <= kWriteBufferBytes) {
    const std::size_t at = static_cast<std::size_t>(offset - pending_offset_);
    if (at + size > pending_.size()) pending_.resize(at + size);
    std::memcpy(pending_.data() + at, data, size);
    return;
  }
  FlushWrites();
  if (size >= kWriteBufferBytes) {
    file_->WriteAt(offset, data, size);
    file_size_ = std::max(file_size_, end);
    return;
  }
  pending_offset_ = offset;
  pending_.assign(data, data + size);
}

void RecordFile::FlushWrites() {
  if (pending_.empty()) return;
  const std::uint64_t end = pending_offset_ + pending_.size();
  file_->WriteAt(pending_offset_, pending_.data(), pending_.size());
  pending_.clear();
  file_size_ = std::max(file_size_, end);
}

void RecordFile::Close() {
  if (closed_) return;
  // Set before the flush, so that a second call returns at once even if writing throws here.
  closed_ = true;
  FlushWrites();
  file_->Close();
}

}  // namespace platform
