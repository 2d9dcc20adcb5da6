#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// Files held in memory, for tests and in-process runs. A byte limit on all
// files together stands for a disk that fills up.
class MemoryFileSystem : public FileSystem {
 public:
  using Bytes = std::vector<std::uint8_t>;

  void Put(const std::string& name, Bytes contents);
  void PutText(const std::string& name, const std::string& text);
  bool Has(const std::string& name) const { return files_.count(name) != 0; }
  // The names of all files, in order.
  std::vector<std::string> Names() const;
  // The contents of a file; empty when there is none.
  const Bytes& Get(const std::string& name) const;
  // Writes that would make all files together longer than this fail with
  // "Disk full".
  void LimitTotalBytes(std::uint64_t limit) { limit_ = limit; }
  // Opening this name fails with the given reason, and so does looking at it.
  void RefuseOpen(const std::string& name, std::string reason) { refused_[name] = std::move(reason); }
  // Renaming a file onto this name fails with the given reason.
  void RefuseRenameOnto(const std::string& name, std::string reason) {
    refused_renames_[name] = std::move(reason);
  }
  // True while a partial file of this name is open under its lock.
  bool Locked(const std::string& name) const;

  std::unique_ptr<ByteFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<ByteFile> OpenForUpdate(const std::string& name) override;
  std::optional<std::string> ReadTextFile(const std::string& name, std::string* reason = nullptr) override;
  bool SameFile(const std::string& a, const std::string& b) override { return a == b; }
  FileStatus Status(const std::string& name) override;
  void Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& name) override;
  // No links: every name is its own file.
  std::string ResolveLinks(const std::string& name) override { return name; }
  // Locked until the file is closed or destroyed.
  std::unique_ptr<ByteFile> OpenPartial(const std::string& partial, const std::string& replaced,
                                        const std::string& shown) override;
  // The files whose names lie below name/.
  bool RemoveFolder(const std::string& name) override;
  void RemoveIfPresent(const std::string& name) override;
  void SyncFolder(const std::string&) override {}
  // NAME.TAG-N, N counting the names given.
  std::string TemporaryName(const std::string& name, std::string_view tag) override;

 private:
  friend class MemoryFile;
  std::uint64_t TotalBytes() const;

  std::map<std::string, std::shared_ptr<Bytes>> files_;
  std::map<std::string, std::string> refused_;
  std::map<std::string, std::string> refused_renames_;
  // The contents of the partial files open under their locks.
  std::set<const Bytes*> locked_;
  std::uint64_t limit_ = UINT64_MAX;
  std::uint64_t temporary_names_ = 0;
};

}  // namespace platform
