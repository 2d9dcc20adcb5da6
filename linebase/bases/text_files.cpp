/*
 * Lays standard streams over platform byte files, each through a 1 MiB buffer and a running
 * offset. Output collects until the buffer is full or flushed, and Commit sends the rest before
 * the partial file takes its name. Input refills the buffer whenever its bytes are used up.
 */
#include "linebase/bases/text_files.h"

namespace linebase {
namespace {

// Large enough that a file of hundreds of megabytes costs few system calls.
constexpr std::size_t kBufferBytes = 1 << 20;

}  // namespace

OutputFile::Buffer::Buffer(platform::ByteFile& file) : file_(file), bytes_(kBufferBytes) {
  setp(bytes_.data(), bytes_.data() + bytes_.size());
}

bool OutputFile::Buffer::Send() {
  const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  // A kept reason blocks later writes, so nothing lands behind the gap a failed one left.
  if (!failure_.empty()) return false;
  try {
    file_.WriteAt(offset_, reinterpret_cast<const std::uint8_t*>(pbase()), size);
  } catch (const platform::FileFailure& failure) {
    failure_ = failure.Reason();
    return false;
  }
  // The offset moves and the buffer empties only after the write succeeded.
  offset_ += size;
  setp(bytes_.data(), bytes_.data() + bytes_.size());
  return true;
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
  if (!Send()) return traits_type::eof();
  // With eof the call only asks for sending; otherwise c found no room and becomes the first byte
  // of the emptied buffer.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int OutputFile::Buffer::sync() { return Send() ? 0 : -1; }

OutputFile::OutputFile(platform::FileSystem& files, std::string path)
    : path_(std::move(path)), replacement_(files), stream_(nullptr) {
  file_ = AsFailure("cannot create", path_, [&] { return replacement_.Add(path_); });
  buffer_ = std::make_unique<Buffer>(*file_);
  // Built on a null buffer, the stream starts out bad; rdbuf also clears that state.
  stream_.rdbuf(buffer_.get());
}

// Nothing is flushed here: without Commit, bytes still buffered are dropped.
OutputFile::~OutputFile() { stream_.rdbuf(nullptr); }

void OutputFile::Commit() {
  stream_.flush();
  if (!stream_) throw Failure("cannot write " + path_ + ": " + buffer_->Failure());
  AsFailure("cannot write", path_, [&] { replacement_.Commit(); });
}

InputFile::Buffer::Buffer(platform::ByteFile& file) : file_(file), bytes_(kBufferBytes) {
  // Three equal pointers mean nothing to read, so the first read calls underflow.
  setg(bytes_.data(), bytes_.data(), bytes_.data());
}

InputFile::Buffer::int_type InputFile::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::size_t got =
      file_.ReadAt(offset_, reinterpret_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
  offset_ += got;
  setg(bytes_.data(), bytes_.data(), bytes_.data() + got);
  // Zero bytes read mean the end of the file.
  return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

InputFile::InputFile(platform::FileSystem& files, const std::string& path) : stream_(nullptr) {
  const platform::FileStatus status = files.Status(path);
  if (status.kind == platform::FileStatus::Kind::kMissing ||
      status.kind == platform::FileStatus::Kind::kUnknown) {
    throw Failure("cannot open " + path + ": " + status.reason);
  }
  if (status.kind != platform::FileStatus::Kind::kFile)
    throw Failure("cannot read " + path + ": it is not a file");
  file_ = AsFailure("cannot open", path, [&] { return files.OpenForReading(path); });
  buffer_ = std::make_unique<Buffer>(*file_);
  stream_.rdbuf(buffer_.get());
  // A failed read leaves the stream bad; the stream then passes the failure
  // on, as the buffer gave it.
  stream_.exceptions(std::ios::badbit);
}

std::string FileKind(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A point before the last slash belongs to a folder: "a.b/c" gives "", "out/Map.SVG" gives
  // ".svg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string kind = path.substr(dot);
  for (char& c : kind) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  return kind;
}

}  // namespace linebase
