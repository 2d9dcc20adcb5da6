#include "platform/posix_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/interruption.h"

namespace platform {
namespace {

// The parameter file is a few lines; a larger file is read up to this size.
constexpr std::size_t kTextFileLimit = 1 << 20;

[[noreturn]] void Fail(int error_number, const std::string& name) {
  throw FileFailure(SystemReason(error_number), name);
}

class PosixFile : public ByteFile {
 public:
  PosixFile(std::string name, int descriptor) : ByteFile(std::move(name)), descriptor_(descriptor) {}
  ~PosixFile() override {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = ::pread(descriptor_, data + done, size - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail(errno, Name());
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  void WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t put = ::pwrite(descriptor_, data + done, size - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        Fail(errno, Name());
      }
      if (put == 0) Fail(ENOSPC, Name());
      done += static_cast<std::size_t>(put);
    }
  }

  std::uint64_t Size() override {
    struct stat status;
    if (::fstat(descriptor_, &status) != 0) Fail(errno, Name());
    return static_cast<std::uint64_t>(status.st_size);
  }

  void Sync() override {
    if (descriptor_ < 0) return;
    while (::fsync(descriptor_) != 0) {
      if (errno != EINTR) Fail(errno, Name());
    }
  }

  void Close() override {
    if (descriptor_ < 0) return;
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0 && errno != EINTR) Fail(errno, Name());
  }

 private:
  int descriptor_;
};

// Opened without blocking, so that a FIFO in place of a file cannot make the
// open wait for a writer; blocking is restored once the file is known.
// -1 with errno set when the open fails.
int TryOpen(const std::string& name, int flags) {
  for (;;) {
    const int descriptor = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

int OpenDescriptor(const std::string& name, int flags) {
  if (name.empty()) Fail(ENOENT, "(empty name)");
  const int descriptor = TryOpen(name, flags);
  if (descriptor < 0) Fail(errno, name);
  return descriptor;
}

void ClearNonBlocking(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
}

// A record file needs random access: a folder, FIFO or socket has no records.
void RefuseNonRecordFile(int descriptor, const std::string& name) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0) {
    const int error = errno;
    ::close(descriptor);
    Fail(error, name);
  }
  if (S_ISDIR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    ::close(descriptor);
    if (S_ISDIR(status.st_mode)) Fail(EISDIR, name);
    throw FileFailure("Bad file mode", name);
  }
  ClearNonBlocking(descriptor);
}

// The folder part of a name, "." for a name without one.
std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// The system follows at most this many links in one name.
constexpr int kLinkHops = 40;

}  // namespace

std::string SystemReason(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case EFBIG:
      return "File too large";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Permission denied";
    case ENOENT:
    case ENOTDIR:
      return "Path not found";
    case ENAMETOOLONG:
      return "Bad file name";
    case EISDIR:
      return "Path is a directory";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    case EIO:
      return "Device I/O error";
    default:
      return std::strerror(error_number);
  }
}

std::unique_ptr<ByteFile> PosixFileSystem::OpenForReading(const std::string& name) {
  // Read-only, so that an input on a read-only medium can be filtered.
  const int descriptor = OpenDescriptor(name, O_RDONLY);
  RefuseNonRecordFile(descriptor, name);
  return std::make_unique<PosixFile>(name, descriptor);
}

std::unique_ptr<ByteFile> PosixFileSystem::OpenForUpdate(const std::string& name) {
  const int descriptor = OpenDescriptor(name, O_RDWR | O_CREAT);
  RefuseNonRecordFile(descriptor, name);
  return std::make_unique<PosixFile>(name, descriptor);
}

std::optional<std::string> PosixFileSystem::ReadTextFile(const std::string& name, std::string* reason) {
  const auto refuse = [reason](int error_number) -> std::optional<std::string> {
    if (reason != nullptr) *reason = SystemReason(error_number);
    return std::nullopt;
  };
  if (name.empty()) return refuse(ENOENT);
  // A FIFO with no writer reads as an empty file.
  const int descriptor = TryOpen(name, O_RDONLY);
  if (descriptor < 0) return refuse(errno);
  struct stat status;
  const int error = ::fstat(descriptor, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  if (error != 0) {
    ::close(descriptor);
    return refuse(error);
  }
  ClearNonBlocking(descriptor);
  std::string contents;
  char chunk[8192];
  while (contents.size() < kTextFileLimit) {
    const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(descriptor);
      Fail(errno, name);
    }
    if (got == 0) break;
    contents.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return contents;
}

bool PosixFileSystem::SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat status_a;
  struct stat status_b;
  const bool has_a = ::stat(a.c_str(), &status_a) == 0;
  const bool has_b = ::stat(b.c_str(), &status_b) == 0;
  if (has_a && has_b) return status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino;
  if (has_a != has_b) return false;
  // Neither exists yet: compare the paths they would be created at.
  std::error_code error;
  const std::filesystem::path path_a = std::filesystem::weakly_canonical(a, error);
  if (error) return false;
  const std::filesystem::path path_b = std::filesystem::weakly_canonical(b, error);
  if (error) return false;
  return path_a == path_b;
}

FileStatus PosixFileSystem::Status(const std::string& name) {
  struct stat status;
  if (::stat(name.c_str(), &status) != 0) {
    const int error = errno;
    const bool missing = error == ENOENT || error == ENOTDIR;
    return {missing ? FileStatus::Kind::kMissing : FileStatus::Kind::kUnknown, 0, SystemReason(error)};
  }
  if (!S_ISREG(status.st_mode)) return {FileStatus::Kind::kOther, 0, ""};
  return {FileStatus::Kind::kFile, static_cast<std::uint64_t>(status.st_size), ""};
}

void PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  ForgetPartial(from);
  if (std::rename(from.c_str(), to.c_str()) != 0) Fail(errno, to);
}

bool PosixFileSystem::Remove(const std::string& name) {
  ForgetPartial(name);
  return std::remove(name.c_str()) == 0;
}

std::string PosixFileSystem::ResolveLinks(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < kLinkHops; ++hop) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return path;
    target.resize(static_cast<std::size_t>(length));
    // A relative link leads from the link's own folder.
    if (target.front() != '/' && path.find('/') != std::string::npos) target = FolderOf(path) + "/" + target;
    path = target;
  }
  return path;  // a loop of links: the open refuses it
}

std::unique_ptr<ByteFile> PosixFileSystem::OpenPartial(const std::string& partial,
                                                       const std::string& replaced,
                                                       const std::string& shown) {
  const PartialCreation creation;
  struct stat old;
  const bool replacing = ::stat(replaced.c_str(), &old) == 0;
  if (!replacing && errno != ENOENT) Fail(errno, shown);
  if (replacing) {
    if (S_ISDIR(old.st_mode)) Fail(EISDIR, shown);
    if (!S_ISREG(old.st_mode)) throw FileFailure("Bad file mode", shown);
    // A file the user may not write is not replaced behind his back either.
    if (::access(replaced.c_str(), W_OK) != 0) Fail(errno, shown);
  }
  int descriptor;
  for (;;) {
    // Never through a link: the partial name is this program's own.
    descriptor = TryOpen(partial, O_RDWR | O_CREAT | O_NOFOLLOW);
    if (descriptor < 0) Fail(errno, shown);
    RefuseNonRecordFile(descriptor, shown);
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(descriptor);
      throw FileInUse(shown);
    }
    // (A file system without locks leaves the file unguarded.) The run that
    // held the lock may have put its file in place, or removed it, between
    // the open and the lock: then the name is tried again.
    struct stat opened;
    struct stat named;
    if (::fstat(descriptor, &opened) != 0) {
      const int error = errno;
      ::close(descriptor);
      Fail(error, shown);
    }
    if (::lstat(partial.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
      break;
    ::close(descriptor);
  }
  // What a run that died left is started afresh.
  if (::ftruncate(descriptor, 0) != 0) {
    const int error = errno;
    ::close(descriptor);
    Fail(error, shown);
  }
  if (replacing) (void)::fchmod(descriptor, old.st_mode & 07777);
  partial_slots_[partial] = NotePartialFile(partial);
  return std::make_unique<PosixFile>(shown, descriptor);
}

bool PosixFileSystem::RemoveFolder(const std::string& name) {
  struct stat status;
  if (::lstat(name.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  std::error_code error;
  std::filesystem::remove_all(name, error);
  return !error;
}

void PosixFileSystem::RemoveIfPresent(const std::string& name) {
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) Fail(errno, name);
}

void PosixFileSystem::SyncFolder(const std::string& name) {
  const int folder = ::open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  while (::fsync(folder) != 0 && errno == EINTR) {
  }
  ::close(folder);
}

void PosixFileSystem::ForgetPartial(const std::string& name) {
  const auto noted = partial_slots_.find(name);
  if (noted == partial_slots_.end()) return;
  ForgetPartialFile(noted->second);
  partial_slots_.erase(noted);
}

std::string PosixFileSystem::TemporaryName(const std::string& name, std::string_view tag) {
  return name + "." + std::string(tag) + "-" + std::to_string(::getpid());
}

}  // namespace platform
