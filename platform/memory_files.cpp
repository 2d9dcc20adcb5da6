#include "platform/memory_files.h"

#include <algorithm>
#include <cstring>

#include "platform/failure.h"

namespace platform {

class MemoryFile : public ByteFile {
 public:
  MemoryFile(std::string name, std::shared_ptr<MemoryFileSystem::Bytes> bytes, MemoryFileSystem& owner)
      : ByteFile(std::move(name)), bytes_(std::move(bytes)), owner_(owner) {}

  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
    if (offset >= bytes_->size()) return 0;
    const std::size_t count = std::min<std::uint64_t>(size, bytes_->size() - offset);
    std::memcpy(data, bytes_->data() + offset, count);
    return count;
  }

  void WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override {
    const std::uint64_t end = offset + size;
    if (end > bytes_->size()) {
      if (owner_.TotalBytes() + (end - bytes_->size()) > owner_.limit_) {
        throw RunFailure("Disk full: " + Name());
      }
      bytes_->resize(end);
    }
    if (size != 0) std::memcpy(bytes_->data() + offset, data, size);
  }

  std::uint64_t Size() override { return bytes_->size(); }
  void Close() override {}

 private:
  std::shared_ptr<MemoryFileSystem::Bytes> bytes_;
  MemoryFileSystem& owner_;
};

void MemoryFileSystem::Put(const std::string& name, Bytes contents) {
  files_[name] = std::make_shared<Bytes>(std::move(contents));
}

void MemoryFileSystem::PutText(const std::string& name, const std::string& text) {
  Put(name, Bytes(text.begin(), text.end()));
}

const MemoryFileSystem::Bytes& MemoryFileSystem::Get(const std::string& name) const {
  static const Bytes kNone;
  const auto found = files_.find(name);
  return found == files_.end() ? kNone : *found->second;
}

std::uint64_t MemoryFileSystem::TotalBytes() const {
  std::uint64_t total = 0;
  for (const auto& [name, bytes] : files_) total += bytes->size();
  return total;
}

std::unique_ptr<ByteFile> MemoryFileSystem::OpenForReading(const std::string& name) {
  return OpenForUpdate(name);
}

std::unique_ptr<ByteFile> MemoryFileSystem::OpenForUpdate(const std::string& name) {
  const auto refused = refused_.find(name);
  if (refused != refused_.end()) throw RunFailure(refused->second + ": " + name);
  if (name.empty()) throw RunFailure("Path not found: (empty name)");
  std::shared_ptr<Bytes>& bytes = files_[name];
  if (!bytes) bytes = std::make_shared<Bytes>();
  return std::make_unique<MemoryFile>(name, bytes, *this);
}

std::optional<std::string> MemoryFileSystem::ReadTextFile(const std::string& name) {
  const auto found = files_.find(name);
  if (found == files_.end() || refused_.count(name) != 0) return std::nullopt;
  return std::string(found->second->begin(), found->second->end());
}

}  // namespace platform
