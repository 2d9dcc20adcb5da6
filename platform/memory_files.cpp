/*
 * Keeps each file's contents in a shared byte vector under its name, and hands out MemoryFile
 * handles that share that vector. A write through a handle is therefore seen at once by Get, by
 * Status and by other handles on the same contents, and a handle goes on working after its name is
 * renamed or removed. Locks are held on the vector's address, not on the name. Handles also refer
 * back to the file system for its limit and locks, so it must outlive them.
 */
#include "platform/memory_files.h"

#include <algorithm>
#include <cstring>

namespace platform {

class MemoryFile : public ByteFile {
 public:
  MemoryFile(std::string name, std::shared_ptr<MemoryFileSystem::Bytes> bytes, MemoryFileSystem& owner,
             bool locked = false)
      : ByteFile(std::move(name)), bytes_(std::move(bytes)), owner_(owner), locked_(locked) {}
  ~MemoryFile() override { Unlock(); }

  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
    if (offset >= bytes_->size()) return 0;
    // The test above keeps this subtraction from wrapping below zero. Reading 8 bytes at offset 6
    // of a 10-byte file gives 4.
    const std::size_t count = std::min<std::uint64_t>(size, bytes_->size() - offset);
    std::memcpy(data, bytes_->data() + offset, count);
    return count;
  }

  void WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override {
    const std::uint64_t end = offset + size;
    if (end > bytes_->size()) {
      // Only the growth counts against the limit. With a limit of 10 and 8 bytes held in all, 3 of
      // them here, writing 4 bytes at offset 2 grows this file by 3, and 11 > 10 fails before
      // anything is changed.
      if (owner_.TotalBytes() + (end - bytes_->size()) > owner_.limit_) {
        throw FileFailure("Disk full", Name());
      }
      // A write that starts past the end leaves zeros in the gap.
      bytes_->resize(end);
    }
    if (size != 0) std::memcpy(bytes_->data() + offset, data, size);
  }

  std::uint64_t Size() override { return bytes_->size(); }
  void Sync() override {}
  void Close() override { Unlock(); }

 private:
  // Runs on Close and again on destruction. Clearing locked_ makes the second call do nothing, so
  // a closed handle cannot drop a lock that a later OpenPartial took on the same bytes.
  void Unlock() {
    if (locked_) owner_.locked_.erase(bytes_.get());
    locked_ = false;
  }

  std::shared_ptr<MemoryFileSystem::Bytes> bytes_;
  MemoryFileSystem& owner_;
  bool locked_;
};

void MemoryFileSystem::Put(const std::string& name, Bytes contents) {
  // A new vector, not new contents in the old one: handles opened earlier keep the bytes they had.
  files_[name] = std::make_shared<Bytes>(std::move(contents));
}

void MemoryFileSystem::PutText(const std::string& name, const std::string& text) {
  Put(name, Bytes(text.begin(), text.end()));
}

// The reference is to the stored contents themselves, so it must not be kept past a call that
// replaces or removes the file.
const MemoryFileSystem::Bytes& MemoryFileSystem::Get(const std::string& name) const {
  static const Bytes kNone;
  const auto found = files_.find(name);
  return found == files_.end() ? kNone : *found->second;
}

std::vector<std::string> MemoryFileSystem::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files_) names.push_back(name);
  return names;
}

std::uint64_t MemoryFileSystem::TotalBytes() const {
  std::uint64_t total = 0;
  for (const auto& [name, bytes] : files_) total += bytes->size();
  return total;
}

std::unique_ptr<ByteFile> MemoryFileSystem::OpenForReading(const std::string& name) {
  // A refused or empty name goes on to OpenForUpdate, which throws with its own reason; a missing
  // one must stop here, or it would be created.
  if (refused_.count(name) == 0 && !name.empty() && !Has(name)) throw FileFailure("Path not found", name);
  return OpenForUpdate(name);
}

std::unique_ptr<ByteFile> MemoryFileSystem::OpenForUpdate(const std::string& name) {
  const auto refused = refused_.find(name);
  if (refused != refused_.end()) throw FileFailure(refused->second, name);
  if (name.empty()) throw FileFailure("Path not found", "(empty name)");
  std::shared_ptr<Bytes>& bytes = files_[name];
  if (!bytes) bytes = std::make_shared<Bytes>();
  return std::make_unique<MemoryFile>(name, bytes, *this);
}

std::optional<std::string> MemoryFileSystem::ReadTextFile(const std::string& name, std::string* reason) {
  const auto found = files_.find(name);
  const auto refused = refused_.find(name);
  if (found == files_.end() || refused != refused_.end()) {
    if (reason != nullptr) *reason = refused != refused_.end() ? refused->second : "Path not found";
    return std::nullopt;
  }
  return std::string(found->second->begin(), found->second->end());
}

FileStatus MemoryFileSystem::Status(const std::string& name) {
  const auto refused = refused_.find(name);
  if (refused != refused_.end()) return {FileStatus::Kind::kUnknown, 0, refused->second};
  const auto found = files_.find(name);
  if (found == files_.end()) return {FileStatus::Kind::kMissing, 0, "Path not found"};
  return {FileStatus::Kind::kFile, found->second->size(), ""};
}

bool MemoryFileSystem::Locked(const std::string& name) const {
  const auto found = files_.find(name);
  return found != files_.end() && locked_.count(found->second.get()) != 0;
}

std::unique_ptr<ByteFile> MemoryFileSystem::OpenPartial(const std::string& partial,
                                                        const std::string& replaced,
                                                        const std::string& shown) {
  for (const std::string* name : {&replaced, &partial}) {
    const auto refused = refused_.find(*name);
    if (refused != refused_.end()) throw FileFailure(refused->second, shown);
  }
  // Checked before the clear below, which would otherwise empty the file under the handle that
  // holds the lock.
  if (Locked(partial)) throw FileInUse(shown);
  std::shared_ptr<Bytes>& bytes = files_[partial];
  if (!bytes) bytes = std::make_shared<Bytes>();
  bytes->clear();
  // The handle shares these bytes, so their address cannot be reused while the lock stands, and
  // the lock follows them through a Rename.
  locked_.insert(bytes.get());
  return std::make_unique<MemoryFile>(shown, bytes, *this, true);
}

bool MemoryFileSystem::RemoveFolder(const std::string& name) {
  const std::string prefix = name + "/";
  // Names are sorted, so those with the prefix stand together from here on. For "out" the prefix
  // "out/" takes "out/a" and "out/b" but leaves "out.txt".
  const auto first = files_.lower_bound(prefix);
  auto last = first;
  while (last != files_.end() && last->first.rfind(prefix, 0) == 0) ++last;
  if (first == last) return false;
  files_.erase(first, last);
  return true;
}

void MemoryFileSystem::RemoveIfPresent(const std::string& name) {
  const auto refused = refused_.find(name);
  if (refused != refused_.end()) throw FileFailure(refused->second, name);
  files_.erase(name);
}

void MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  const auto refused = refused_renames_.find(to);
  if (refused != refused_renames_.end()) throw FileFailure(refused->second, to);
  const auto found = files_.find(from);
  if (found == files_.end()) throw FileFailure("Path not found", to);
  // Files still open keep their bytes, now under the new name.
  std::shared_ptr<Bytes> bytes = found->second;
  // Erased before the new name is set, so that renaming a file onto itself keeps it.
  files_.erase(found);
  files_[to] = std::move(bytes);
}

bool MemoryFileSystem::Remove(const std::string& name) { return files_.erase(name) != 0; }

std::string MemoryFileSystem::TemporaryName(const std::string& name, std::string_view tag) {
  return name + "." + std::string(tag) + "-" + std::to_string(++temporary_names_);
}

}  // namespace platform
