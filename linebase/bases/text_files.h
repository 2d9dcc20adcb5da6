#pragma once

// Text files of linebase through the platform's file services: a file
// written as a partial file that takes its own name only when complete
// (platform::FileReplacement), and a file read as a stream, each through a
// buffer of its own.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "linebase/bases/text_output.h"
#include "platform/file_replacement.h"
#include "platform/files.h"

namespace linebase {

// The extension of an input or output file, lower case, with its point
// (".geojson"), or empty.
std::string FileKind(const std::string& path);

// Runs step; a failure of the files on the way becomes the command's
// Failure "WHAT PATH: REASON" ("cannot create out.svg: Disk full").
template <typename Step>
decltype(auto) AsFailure(std::string_view what, const std::string& path, Step&& step) {
  try {
    return step();
  } catch (const platform::FileFailure& failure) {
    throw Failure(std::string(what) + " " + path + ": " + failure.Reason());
  }
}

// A file written into its partial file beside it, which replaces it when
// Commit is called and is removed when the command fails before that. A
// second command writing the same file meanwhile is refused.
class OutputFile {
 public:
  OutputFile(platform::FileSystem& files, std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::ostream& Stream() { return stream_; }
  void Commit();

 private:
  // Bytes sent to the file at the end of the buffer; a failed write is kept
  // (the stream turns bad) and told at Commit.
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(platform::ByteFile& file);
    const std::string& Failure() const { return failure_; }

   protected:
    int_type overflow(int_type c) override;
    int sync() override;

   private:
    bool Send();
    platform::ByteFile& file_;
    std::vector<char> bytes_;
    std::uint64_t offset_ = 0;
    std::string failure_;
  };

  std::string path_;
  // Declared first: it outlives the file it gives, and removes the partial
  // file of an output abandoned.
  platform::FileReplacement replacement_;
  std::unique_ptr<platform::ByteFile> file_;
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_;
};

// An existing file read as a stream. A failure of the system on the way
// stops the reading with platform::FileFailure, also through the stream's
// own functions.
class InputFile {
 public:
  // path names a regular file; a missing one, or one that is none, is an
  // error ("cannot open IN: ...", "cannot read IN: it is not a file").
  InputFile(platform::FileSystem& files, const std::string& path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::istream& Stream() { return stream_; }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(platform::ByteFile& file);

   protected:
    int_type underflow() override;

   private:
    platform::ByteFile& file_;
    std::vector<char> bytes_;
    std::uint64_t offset_ = 0;
  };

  std::unique_ptr<platform::ByteFile> file_;
  std::unique_ptr<Buffer> buffer_;
  std::istream stream_;
};

}  // namespace linebase
