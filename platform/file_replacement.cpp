#include "platform/file_replacement.h"

#include "platform/interruption.h"

namespace platform {
namespace {

constexpr std::string_view kPartialSuffix = ".partial";

// The partial file beside the file replaced (links followed).
std::string PartialOf(const std::string& replaced) { return replaced + std::string(kPartialSuffix); }

// The caller's handle on a partial file. The replacement keeps the file
// itself open, and its lock with it, until the file is in place or removed.
class PartialFile : public ByteFile {
 public:
  explicit PartialFile(ByteFile& file) : ByteFile(file.Name()), file_(file) {}

  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
    return file_.ReadAt(offset, data, size);
  }
  void WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override {
    file_.WriteAt(offset, data, size);
  }
  std::uint64_t Size() override { return file_.Size(); }
  void Sync() override { file_.Sync(); }
  void Close() override {}

 private:
  ByteFile& file_;
};

}  // namespace

std::string PartialName(FileSystem& files, const std::string& name) {
  return PartialOf(files.ResolveLinks(name));
}

std::unique_ptr<ByteFile> FileReplacement::Add(const std::string& name) {
  Part part;
  part.shown = name;
  part.replaced = files_.ResolveLinks(name);
  part.partial = PartialOf(part.replaced);
  part.file = files_.OpenPartial(part.partial, part.replaced, name);
  parts_.push_back(std::move(part));
  return std::make_unique<PartialFile>(*parts_.back().file);
}

void FileReplacement::Commit() {
  for (Part& part : parts_) part.file->Sync();
  HoldInterruptions();
  if (parts_.size() > 1) {
    try {
      files_.RemoveIfPresent(parts_.front().replaced);
    } catch (const FileFailure& failure) {
      ReleaseInterruptions();
      throw FileFailure(failure.Reason(), parts_.front().shown);
    }
  }
  for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) {
    try {
      files_.Rename(part->partial, part->replaced);
    } catch (const FileFailure& failure) {
      const FileFailure named(failure.Reason(), part->shown);
      if (parts_.size() > 1) throw PlacingFailure(named);
      // A single file is renamed whole or not at all.
      ReleaseInterruptions();
      throw named;
    }
    part->placed = true;
  }
  for (const Part& part : parts_) files_.SyncFolder(part.replaced);
  CloseAll();
}

void FileReplacement::Abandon() {
  if (finished_) return;
  // Removed while the lock still holds, so that no other run's partial file
  // of the same name can be hit.
  for (const Part& part : parts_) {
    if (!part.placed) files_.Remove(part.partial);
  }
  CloseAll();
}

void FileReplacement::CloseAll() {
  finished_ = true;
  for (Part& part : parts_) {
    try {
      part.file->Close();
    } catch (const FileFailure&) {
      // The bytes were made durable before the placing, or are dropped.
    }
  }
}

}  // namespace platform
