#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/quoted_text.h"

namespace platform {

// A failure of the system on one named file: a RunFailure whose text is
// "REASON: NAME" ("Disk full: OUT.LSF"; the name as QuotedText shows it),
// with both parts at hand for a caller that tells it in its own words.
class FileFailure : public RunFailure {
 public:
  FileFailure(const std::string& reason, const std::string& name)
      : RunFailure(reason + ": " + QuotedText(name)), reason_(reason), name_(name) {}
  const std::string& Reason() const { return reason_; }
  const std::string& Name() const { return name_; }

 private:
  std::string reason_;
  std::string name_;
};

// The partial file of a replacement is held by another run that is writing
// the same file.
class FileInUse : public FileFailure {
 public:
  explicit FileInUse(const std::string& name) : FileFailure("In use by another run", name) {}
};

// A failure while replacement files were being put in place, after the
// first of the files they replace had been removed: those files are no
// longer whole, and the new ones are not all in place.
class PlacingFailure : public FileFailure {
 public:
  explicit PlacingFailure(const FileFailure& failure) : FileFailure(failure.Reason(), failure.Name()) {}
};

// What a name stands for in the file system.
struct FileStatus {
  enum class Kind {
    kMissing,  // nothing of that name, or a folder on its path is missing
    kFile,     // a regular file
    kOther,    // a folder, device, FIFO or socket
    kUnknown,  // the system could not look (reason says why)
  };
  Kind kind = Kind::kMissing;
  std::uint64_t size = 0;  // bytes, of a regular file
  std::string reason;      // for kMissing and kUnknown, in the console's words
  bool Exists() const { return kind == Kind::kFile || kind == Kind::kOther; }
};

// A file of bytes with random access. Failures of the system stop the run
// (FileFailure) with the system's reason and the file's name.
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
  // Makes every write durable, on the disk itself, and reports a failure of
  // the system.
  virtual void Sync() = 0;
  // Makes every write durable enough to be seen by the next open and reports
  // a failure of the system (a full disk shows here at the latest).
  virtual void Close() = 0;

 private:
  std::string name_;
};

// The file services of both filters and of linebase.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading; a missing one is refused ("Path not
  // found: NAME"), never created.
  virtual std::unique_ptr<ByteFile> OpenForReading(const std::string& name) = 0;
  // Opens a file for reading and writing; created when missing, not emptied
  // when present.
  virtual std::unique_ptr<ByteFile> OpenForUpdate(const std::string& name) = 0;
  // The whole contents of a text file, or empty when it cannot be opened;
  // reason, when given, then tells why in the console's words ("Path not
  // found"). A failure while it is read stops the run (FileFailure).
  virtual std::optional<std::string> ReadTextFile(const std::string& name, std::string* reason = nullptr) = 0;
  // True when both names reach the same file (the same path, or the same file
  // through another name).
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;

  // What the name stands for. Creates nothing.
  virtual FileStatus Status(const std::string& name) = 0;
  // Gives the file from the name to, in place of any file called to; within
  // one folder the name changes at once, so that no reader ever sees a half
  // file under it. A failure throws FileFailure naming to.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Removes a file; false when there was none or it could not be removed.
  // Used to clear away what a failed run leaves, so it never throws.
  virtual bool Remove(const std::string& name) = 0;
  // The file a name stands for: the name itself, or the file its symbolic
  // links lead to (which need not exist yet).
  virtual std::string ResolveLinks(const std::string& name) = 0;
  // Opens the partial file that is to replace the file replaced (a resolved
  // name, which need not exist), emptied, under an exclusive lock held until
  // the file is closed; with the permission bits of the file replaced when
  // there is one. Failures name the file as shown. A partial file whose lock
  // another run holds is refused with FileInUse; one left by a run that
  // ended without removing it is taken over. A file replaced that is a
  // folder, a device or a FIFO, or that may not be written, is refused.
  virtual std::unique_ptr<ByteFile> OpenPartial(const std::string& partial, const std::string& replaced,
                                                const std::string& shown) = 0;
  // Removes a folder with all it holds (a link in it is removed, never
  // followed); false when there was no folder of that name or not all of it
  // could be removed. Never throws.
  virtual bool RemoveFolder(const std::string& name) = 0;
  // Removes a file when there is one; any other failure throws FileFailure.
  virtual void RemoveIfPresent(const std::string& name) = 0;
  // Makes the names in the folder of the named file durable (after renames),
  // as far as the system can; never throws.
  virtual void SyncFolder(const std::string& name) = 0;
  // A name beside the given one ("NAME.TAG-N") for a file written before it
  // takes the given name, different from the names other runs choose at the
  // same time.
  virtual std::string TemporaryName(const std::string& name, std::string_view tag) = 0;
};

}  // namespace platform
