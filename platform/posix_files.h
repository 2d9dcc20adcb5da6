#pragma once

#include <map>

#include "platform/files.h"

namespace platform {

// The files of the operating system.
class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<ByteFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<ByteFile> OpenForUpdate(const std::string& name) override;
  std::optional<std::string> ReadTextFile(const std::string& name, std::string* reason = nullptr) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  FileStatus Status(const std::string& name) override;
  void Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& name) override;
  std::string ResolveLinks(const std::string& name) override;
  // Locked with flock; noted for the signal handler (interruption.h) until
  // it is renamed or removed.
  std::unique_ptr<ByteFile> OpenPartial(const std::string& partial, const std::string& replaced,
                                        const std::string& shown) override;
  bool RemoveFolder(const std::string& name) override;
  void RemoveIfPresent(const std::string& name) override;
  void SyncFolder(const std::string& name) override;
  // NAME.TAG-PID: the process number keeps runs at the same time apart.
  std::string TemporaryName(const std::string& name, std::string_view tag) override;

 private:
  void ForgetPartial(const std::string& name);

  // The handler's slot of each partial file open.
  std::map<std::string, int> partial_slots_;
};

// The console's name for a failure of the system ("Disk full", "Permission
// denied", "Path not found", ...).
std::string SystemReason(int error_number);

}  // namespace platform
