// The calls of the file services that change names (status, rename, remove,
// temporary names), run alike on the files of the system and in memory, and
// the failures of the files as a reason and a name.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/memory_files.h"
#include "platform/posix_files.h"
#include "support/program_run.h"

namespace {

using platform::FileFailure;
using platform::FileStatus;

// A file system with a folder to work in: names are made with Path.
class PosixPlace {
 public:
  platform::FileSystem& Files() { return files_; }
  std::string Path(const std::string& name) const { return (directory_.Path() / name).string(); }

 private:
  testing_support::TempDirectory directory_;
  platform::PosixFileSystem files_;
};

class MemoryPlace {
 public:
  platform::FileSystem& Files() { return files_; }
  std::string Path(const std::string& name) const { return "folder/" + name; }

 private:
  platform::MemoryFileSystem files_;
};

template <typename Place>
class FileSystemTest : public testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) {
    std::unique_ptr<platform::ByteFile> file = place_.Files().OpenForUpdate(place_.Path(name));
    file->WriteAt(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    file->Close();
  }
  std::string Read(const std::string& name) {
    std::unique_ptr<platform::ByteFile> file = place_.Files().OpenForReading(place_.Path(name));
    std::string text(file->Size(), '\0');
    file->ReadAt(0, reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    return text;
  }
  platform::FileSystem& Files() { return place_.Files(); }
  std::string Path(const std::string& name) const { return place_.Path(name); }

 private:
  Place place_;
};

using Places = testing::Types<PosixPlace, MemoryPlace>;
TYPED_TEST_SUITE(FileSystemTest, Places);

TYPED_TEST(FileSystemTest, StatusTellsAFileAndItsSizeFromAMissingName) {
  this->Write("a", "12345");
  const FileStatus file = this->Files().Status(this->Path("a"));
  EXPECT_EQ(file.kind, FileStatus::Kind::kFile);
  EXPECT_EQ(file.size, 5u);
  EXPECT_TRUE(file.Exists());

  const FileStatus missing = this->Files().Status(this->Path("b"));
  EXPECT_EQ(missing.kind, FileStatus::Kind::kMissing);
  EXPECT_EQ(missing.reason, "Path not found");
  EXPECT_FALSE(missing.Exists());
  // Looking created nothing.
  EXPECT_EQ(this->Files().Status(this->Path("b")).kind, FileStatus::Kind::kMissing);
}

TYPED_TEST(FileSystemTest, RenameReplacesTheFileUnderTheNewName) {
  this->Write("new", "new bytes");
  this->Write("old", "old bytes, longer");
  this->Files().Rename(this->Path("new"), this->Path("old"));
  EXPECT_EQ(this->Read("old"), "new bytes");
  EXPECT_FALSE(this->Files().Status(this->Path("new")).Exists());
}

TYPED_TEST(FileSystemTest, RenameOfAMissingFileFailsNamingTheTarget) {
  try {
    this->Files().Rename(this->Path("none"), this->Path("target"));
    FAIL() << "renamed a file that is not there";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(failure.Reason(), "Path not found");
    EXPECT_EQ(failure.Name(), this->Path("target"));
    EXPECT_EQ(std::string(failure.what()), "Path not found: " + this->Path("target"));
  }
  EXPECT_FALSE(this->Files().Status(this->Path("target")).Exists());
}

TYPED_TEST(FileSystemTest, RemoveTellsWhetherAFileWasRemoved) {
  this->Write("a", "x");
  EXPECT_TRUE(this->Files().Remove(this->Path("a")));
  EXPECT_FALSE(this->Files().Status(this->Path("a")).Exists());
  EXPECT_FALSE(this->Files().Remove(this->Path("a")));
}

TYPED_TEST(FileSystemTest, TemporaryNamesLieBesideTheNameAndDiffer) {
  const std::string name = this->Path("OUT.svg");
  const std::string temporary = this->Files().TemporaryName(name, "linebase");
  EXPECT_EQ(temporary.rfind(name + ".linebase-", 0), 0u) << temporary;
  EXPECT_GT(temporary.size(), (name + ".linebase-").size());
  EXPECT_NE(this->Files().TemporaryName(this->Path("OTHER"), "linebase"), temporary);
}

TEST(PosixFileSystem, StatusOfAFolderIsNoFile) {
  testing_support::TempDirectory directory;
  platform::PosixFileSystem files;
  const FileStatus folder = files.Status(directory.Path().string());
  EXPECT_EQ(folder.kind, FileStatus::Kind::kOther);
  EXPECT_TRUE(folder.Exists());
  // A path through a file, not a folder, is missing, as a path through a
  // missing folder is.
  const std::string file = (directory.Path() / "file").string();
  files.OpenForUpdate(file)->Close();
  EXPECT_EQ(files.Status(file + "/inside").kind, FileStatus::Kind::kMissing);
  EXPECT_EQ(files.Status((directory.Path() / "none" / "inside").string()).kind, FileStatus::Kind::kMissing);
}

TEST(PosixFileSystem, AFailedOpenIsAFileFailureWithTheConsolesReason) {
  testing_support::TempDirectory directory;
  platform::PosixFileSystem files;
  const std::string inside = (directory.Path() / "none" / "BASE.NDX").string();
  try {
    files.OpenForUpdate(inside);
    FAIL() << "opened a file in a missing folder";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(failure.Reason(), "Path not found");
    EXPECT_EQ(failure.Name(), inside);
    EXPECT_EQ(std::string(failure.what()), "Path not found: " + inside);
  }
}

TEST(MemoryFileSystem, AFullDiskAndARefusedNameAreFileFailures) {
  platform::MemoryFileSystem files;
  files.LimitTotalBytes(4);
  std::unique_ptr<platform::ByteFile> file = files.OpenForUpdate("OUT");
  const std::uint8_t bytes[5] = {};
  try {
    file->WriteAt(0, bytes, 5);
    FAIL() << "wrote past the limit";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(failure.Reason(), "Disk full");
    EXPECT_EQ(failure.Name(), "OUT");
  }
  files.RefuseOpen("LOCKED", "Permission denied");
  const FileStatus locked = files.Status("LOCKED");
  EXPECT_EQ(locked.kind, FileStatus::Kind::kUnknown);
  EXPECT_EQ(locked.reason, "Permission denied");
  EXPECT_FALSE(locked.Exists());
  EXPECT_THROW(files.OpenForReading("LOCKED"), FileFailure);
}

TEST(MemoryFileSystem, AFileOpenWhileRenamedKeepsItsBytes) {
  platform::MemoryFileSystem files;
  std::unique_ptr<platform::ByteFile> file = files.OpenForUpdate("TEMP");
  files.Rename("TEMP", "FINAL");
  const std::uint8_t bytes[3] = {1, 2, 3};
  file->WriteAt(0, bytes, 3);
  EXPECT_EQ(files.Get("FINAL"), (platform::MemoryFileSystem::Bytes{1, 2, 3}));
  EXPECT_EQ(files.Names(), std::vector<std::string>{"FINAL"});
}

}  // namespace
