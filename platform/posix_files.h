#pragma once

#include "platform/files.h"

namespace platform {

// The files of the operating system.
class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<ByteFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<ByteFile> OpenForUpdate(const std::string& name) override;
  std::optional<std::string> ReadTextFile(const std::string& name) override;
  bool SameFile(const std::string& a, const std::string& b) override;
};

// The console's name for a failure of the system ("Disk full", "Permission
// denied", "Path not found", ...).
std::string SystemReason(int error_number);

}  // namespace platform
