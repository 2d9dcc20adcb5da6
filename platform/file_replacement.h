#pragma once

// Files replaced whole, never written over: each new file is written under a
// fixed partial name beside the file it replaces and takes that file's name
// only once all of them are complete.

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// The partial file that stands for name while it is being replaced:
// NAME.partial beside the file name stands for (for a symbolic link, beside
// the file the link leads to, which is the one replaced).
std::string PartialName(FileSystem& files, const std::string& name);

// A set of files replaced together. Each partial file is held under an
// exclusive lock for the whole run, so that a second run into the same files
// is refused (FileInUse) instead of mixing with the first; a partial file
// left by a run that died is taken over. Until Commit the files replaced stay
// as they were; a replacement abandoned (a failure, the destructor) removes
// its partial files.
class FileReplacement {
 public:
  explicit FileReplacement(FileSystem& files) : files_(files) {}
  ~FileReplacement() { Abandon(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The empty partial file that is to replace name; its failures name name.
  // The first file added is the one whose presence declares the set whole
  // (the index file of a line data base).
  std::unique_ptr<ByteFile> Add(const std::string& name);

  // Makes the partial files durable, then puts them in place: the first
  // file's old version is removed, the others are renamed into place in the
  // reverse order of adding, the first one last, and the folders are made
  // durable. So at every instant the files replaced are the old set, the new
  // set, or the others without the first. A failure before the removal
  // leaves the old set whole (FileFailure); one after it throws
  // PlacingFailure. Signals no longer end the run once the placing begins
  // (interruption.h). Everything written to the files given by Add must have
  // reached them.
  void Commit();

  // Removes the partial files not yet in place; the files they were to
  // replace stay as they were.
  void Abandon();

 private:
  struct Part {
    std::string shown;     // as the caller named it
    std::string replaced;  // the file replaced, links followed
    std::string partial;
    std::unique_ptr<ByteFile> file;
    bool placed = false;
  };

  // Releases the locks, once the partial files are in place or removed.
  void CloseAll();

  FileSystem& files_;
  std::vector<Part> parts_;
  bool finished_ = false;
};

}  // namespace platform
