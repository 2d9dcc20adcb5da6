// The calls of the file services that change names (status, rename, remove,
// temporary names), run alike on the files of the system and in memory, and
// the failures of the files as a reason and a name.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_replacement.h"
#include "platform/memory_files.h"
#include "platform/posix_files.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using platform::FileFailure;
using platform::FileStatus;

// A file system with a folder to work in: names are made with Path.
class PosixPlace {
 public:
  platform::FileSystem& Files() { return files_; }
  std::string Path(const std::string& name) const { return (directory_.Path() / name).string(); }

 private:
  // Declared before files_, so it is destroyed after it: the folder outlives the file system that
  // works in it.
  testing_support::TempDirectory directory_;
  platform::PosixFileSystem files_;
};

// Offers the same two members as PosixPlace, which is all that FileSystemTest asks of a Place. No
// folder is made first: "folder/" is simply the start of each name.
class MemoryPlace {
 public:
  platform::FileSystem& Files() { return files_; }
  std::string Path(const std::string& name) const { return "folder/" + name; }

 private:
  platform::MemoryFileSystem files_;
};

// googletest builds a new fixture, and with it a new Place, for each test and each type, so a name
// written in one test is not found by the next. Tests reach the place only through the protected
// members.
template <typename Place>
class FileSystemTest : public testing::Test {
 protected:
  // Creates the file when the name is new and writes from offset 0. Nothing here cuts off a longer
  // old content, so the tests write either a fresh name or a text of the same length as the one
  // already there.
  void Write(const std::string& name, const std::string& text) {
    std::unique_ptr<platform::ByteFile> file = place_.Files().OpenForUpdate(place_.Path(name));
    file->WriteAt(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    file->Close();
  }
  // The buffer gets the whole size before the read, so bytes left over from a longer older file
  // would show up in the comparison.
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
// Every TYPED_TEST below is run once per type in Places, so an expectation there has to hold for
// both file systems, down to the wording of the reasons.
TYPED_TEST_SUITE(FileSystemTest, Places);

TYPED_TEST(FileSystemTest, StatusTellsAFileAndItsSizeFromAMissingName) {
  // The fixture's base class depends on the type parameter, so its members are found only through
  // this->.
  this->Write("a", "12345");
  const FileStatus file = this->Files().Status(this->Path("a"));
  EXPECT_EQ(file.kind, FileStatus::Kind::kFile);
  EXPECT_EQ(file.size, 5u);
  EXPECT_TRUE(file.Exists());

  // A missing name is an answer, not an exception: Status returns the kind and puts the reason
  // beside it.
  const FileStatus missing = this->Files().Status(this->Path("b"));
  EXPECT_EQ(missing.kind, FileStatus::Kind::kMissing);
  EXPECT_EQ(missing.reason, "Path not found");
  EXPECT_FALSE(missing.Exists());
  // Looking created nothing.
  EXPECT_EQ(this->Files().Status(this->Path("b")).kind, FileStatus::Kind::kMissing);
}

TYPED_TEST(FileSystemTest, RenameReplacesTheFileUnderTheNewName) {
  this->Write("new", "new bytes");
  // Longer than the replacement (17 bytes against 9), so a rename that wrote the new bytes over
  // the old ones would leave a tail behind.
  this->Write("old", "old bytes, longer");
  this->Files().Rename(this->Path("new"), this->Path("old"));
  EXPECT_EQ(this->Read("old"), "new bytes");
  EXPECT_FALSE(this->Files().Status(this->Path("new")).Exists());
}

TYPED_TEST(FileSystemTest, RenameOfAMissingFileFailsNamingTheTarget) {
  // FAIL records the failure and returns from the test, so a Rename that throws nothing cannot
  // pass unnoticed.
  try {
    this->Files().Rename(this->Path("none"), this->Path("target"));
    FAIL() << "renamed a file that is not there";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(failure.Reason(), "Path not found");
    // The failure carries the target's name although it is the source that is missing; what() is
    // the reason, a colon and a blank, then that name.
    EXPECT_EQ(failure.Name(), this->Path("target"));
    EXPECT_EQ(std::string(failure.what()), "Path not found: " + this->Path("target"));
  }
  EXPECT_FALSE(this->Files().Status(this->Path("target")).Exists());
}

TYPED_TEST(FileSystemTest, RemoveTellsWhetherAFileWasRemoved) {
  this->Write("a", "x");
  EXPECT_TRUE(this->Files().Remove(this->Path("a")));
  EXPECT_FALSE(this->Files().Status(this->Path("a")).Exists());
  // Removing a name that is already gone gives false and does not throw.
  EXPECT_FALSE(this->Files().Remove(this->Path("a")));
}

TYPED_TEST(FileSystemTest, TemporaryNamesLieBesideTheNameAndDiffer) {
  const std::string name = this->Path("OUT.svg");
  const std::string temporary = this->Files().TemporaryName(name, "linebase");
  // rfind with position 0 can match only at the start, so this is a test for a prefix. As the
  // prefix is the full name, the temporary file lies in the same folder, where a later rename need
  // not cross file systems.
  EXPECT_EQ(temporary.rfind(name + ".linebase-", 0), 0u) << temporary;
  EXPECT_GT(temporary.size(), (name + ".linebase-").size());
  EXPECT_NE(this->Files().TemporaryName(this->Path("OTHER"), "linebase"), temporary);
}

// A folder a library wrote into goes with all it holds, but never what its
// links lead to; a link to a folder is no folder to remove.
TEST(RemoveFolder, RemovesWhatTheFolderHoldsAndNoTargetOfItsLinks) {
  testing_support::TempDirectory directory;
  const fs::path folder = directory.Path() / "OUT.gpkg.partial.d";
  fs::create_directories(folder / "shapes");
  fs::create_directory(directory.Path() / "kept");
  testing_support::WriteText(directory.Path() / "kept" / "file", "kept");
  testing_support::WriteText(folder / "OUT.gpkg", "written");
  testing_support::WriteText(folder / "shapes" / "A.shp", "written");
  fs::create_symlink(directory.Path() / "kept", folder / "link-to-folder");
  fs::create_symlink(directory.Path() / "kept" / "file", folder / "shapes" / "link-to-file");
  // This link lies outside the folder to be removed; it is itself handed to RemoveFolder below,
  // while the two links above are found inside the folder.
  fs::create_directory_symlink(directory.Path() / "kept", directory.Path() / "link");

  platform::PosixFileSystem files;
  // A link to a folder, a plain file and a missing name are each refused with false, and nothing
  // is thrown.
  EXPECT_FALSE(files.RemoveFolder((directory.Path() / "link").string()));
  EXPECT_FALSE(files.RemoveFolder((directory.Path() / "kept" / "file").string()));
  EXPECT_FALSE(files.RemoveFolder((directory.Path() / "none").string()));
  EXPECT_TRUE(files.RemoveFolder(folder.string()));
  // symlink_status does not follow links, so even a dangling link left under this name would count
  // as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  // Two links in the removed folder led here, one to the folder and one to the file. The bytes
  // survive only if the links themselves are removed and not followed.
  EXPECT_EQ(testing_support::ReadFile(directory.Path() / "kept" / "file"),
            (testing_support::Bytes{'k', 'e', 'p', 't'}));
  EXPECT_TRUE(fs::is_symlink(directory.Path() / "link"));

  platform::MemoryFileSystem memory;
  memory.PutText("OUT.partial.d/a", "a");
  memory.PutText("OUT.partial.d/b/c", "c");
  // Shares the text "OUT.partial.d" but not the "/" after it: a removal that matched the bare
  // prefix would take this file too.
  memory.PutText("OUT.partial.dx", "beside it");
  EXPECT_TRUE(memory.RemoveFolder("OUT.partial.d"));
  EXPECT_EQ(memory.Names(), std::vector<std::string>{"OUT.partial.dx"});
  // In memory the folder existed only through the names below it, so with those gone there is
  // nothing left to remove.
  EXPECT_FALSE(memory.RemoveFolder("OUT.partial.d"));
}

// Leaves the file open, unlike the fixture's Write: the tests below go on to commit or abandon the
// replacement while they still hold the file.
void WriteText(platform::ByteFile& file, const std::string& text) {
  file.WriteAt(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A pair of files replaced together, as the two files of a base.
TYPED_TEST(FileSystemTest, AReplacementLeavesTheOldFilesUntilItIsCommitted) {
  // The pass without a commit comes first and leaves the old texts in place, so the second pass
  // starts from the same state.
  for (const bool commit : {false, true}) {
    this->Write("B.NDX", "old index");
    this->Write("B.LSF", "old points");
    {
      // The block ends the replacement's life before the checks below. Without a Commit it is the
      // destructor that has to remove both partial files. The two files are declared later, so
      // they are closed before that happens.
      platform::FileReplacement replacement(this->Files());
      std::unique_ptr<platform::ByteFile> index = replacement.Add(this->Path("B.NDX"));
      std::unique_ptr<platform::ByteFile> points = replacement.Add(this->Path("B.LSF"));
      WriteText(*index, "new index");
      WriteText(*points, "new points");
      EXPECT_EQ(this->Read("B.NDX"), "old index");
      EXPECT_EQ(this->Read("B.LSF"), "old points");
      // What is written goes to the name with ".partial" added, and can be read there before any
      // commit or close.
      EXPECT_EQ(this->Read("B.NDX.partial"), "new index");
      if (commit) replacement.Commit();
    }
    EXPECT_EQ(this->Read("B.NDX"), commit ? "new index" : "old index");
    EXPECT_EQ(this->Read("B.LSF"), commit ? "new points" : "old points");
    EXPECT_FALSE(this->Files().Status(this->Path("B.NDX.partial")).Exists()) << commit;
    EXPECT_FALSE(this->Files().Status(this->Path("B.LSF.partial")).Exists()) << commit;
  }
}

TYPED_TEST(FileSystemTest, ASecondWriterIsRefusedAndADeadOnesPartialFileTakenOver) {
  this->Write("B.NDX.partial", "left by a run that was killed, longer than what comes");
  platform::FileReplacement first(this->Files());
  std::unique_ptr<platform::ByteFile> file = first.Add(this->Path("B.NDX"));
  // Add must empty the file it takes over. Otherwise "first", only 5 bytes, would be followed by
  // the rest of the dead run's longer text.
  EXPECT_EQ(file->Size(), 0u);
  platform::FileReplacement second(this->Files());
  try {
    // The first replacement is still alive and uncommitted, which is what tells this case from the
    // leftover file above. The failure names the file to be replaced, not its partial file.
    second.Add(this->Path("B.NDX"));
    FAIL() << "a second writer was let in";
  } catch (const platform::FileInUse& failure) {
    EXPECT_EQ(std::string(failure.what()), "In use by another run: " + this->Path("B.NDX"));
  }
  WriteText(*file, "first");
  // Abandon may clean up only what this replacement has taken itself; the partial file under that
  // name belongs to the first.
  second.Abandon();
  EXPECT_EQ(this->Read("B.NDX.partial"), "first") << "the refused writer removed nothing";
  first.Commit();
  EXPECT_EQ(this->Read("B.NDX"), "first");
  // Once the first is done, the name is free again.
  platform::FileReplacement third(this->Files());
  // The first replacement is still in scope here, so it is Commit and not the destructor that
  // gives up the name.
  EXPECT_NO_THROW(third.Add(this->Path("B.NDX")));
}

TEST(FileReplacement, AFailedRenameLeavesThePointFileWithoutItsIndex) {
  platform::MemoryFileSystem files;
  files.PutText("B.NDX", "old index");
  files.PutText("B.LSF", "old points");
  // Only the second file's rename is refused, so Commit fails when the pair is half done.
  files.RefuseRenameOnto("B.LSF", "Permission denied");
  {
    platform::FileReplacement replacement(files);
    // The returned files are dropped unwritten: this test is about which names remain, not about
    // new contents.
    replacement.Add("B.NDX");
    replacement.Add("B.LSF");
    try {
      replacement.Commit();
      FAIL() << "no failure";
    } catch (const platform::PlacingFailure& failure) {
      EXPECT_EQ(std::string(failure.what()), "Permission denied: B.LSF");
    }
  }
  // The full list of names shows that the old index is gone and that neither partial file is left.
  // The points keep their old bytes, since their rename never took place.
  EXPECT_EQ(files.Names(), std::vector<std::string>{"B.LSF"});
  EXPECT_EQ(files.Get("B.LSF"),
            (platform::MemoryFileSystem::Bytes{'o', 'l', 'd', ' ', 'p', 'o', 'i', 'n', 't', 's'}));
}

// A link names the file replaced: the link stays, the file it leads to is
// replaced with its permission bits, its partial file written beside it.
TEST(PosixFileSystem, ALinkedFileIsReplacedWhereItLies) {
  testing_support::TempDirectory directory;
  const fs::path real = directory.Path() / "real";
  fs::create_directory(real);
  platform::PosixFileSystem files;
  files.OpenForUpdate((real / "target.NDX").string())->Close();
  // Group may read and others may not, a set of bits that the usual defaults for a new file do not
  // give, so the check at the end can tell kept bits from fresh ones.
  fs::permissions(real / "target.NDX",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The link's target is relative, so it has to be resolved from the link's own folder and not
  // from the working directory.
  fs::create_symlink("real/target.NDX", directory.Path() / "B.NDX");
  const std::string name = (directory.Path() / "B.NDX").string();
  EXPECT_EQ(platform::PartialName(files, name), (real / "target.NDX.partial").string());
  {
    platform::FileReplacement replacement(files);
    std::unique_ptr<platform::ByteFile> file = replacement.Add(name);
    WriteText(*file, "new");
    EXPECT_TRUE(fs::exists(real / "target.NDX.partial"));
    replacement.Commit();
  }
  // A rename onto the link's own name would have put a plain file in the link's place.
  EXPECT_TRUE(fs::is_symlink(directory.Path() / "B.NDX"));
  EXPECT_EQ(testing_support::ReadFile(real / "target.NDX"), (testing_support::Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(fs::status(real / "target.NDX").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(fs::exists(real / "target.NDX.partial"));
}

TEST(PosixFileSystem, OnlyARegularFileIsReplaced) {
  testing_support::TempDirectory directory;
  platform::PosixFileSystem files;
  fs::create_directory(directory.Path() / "FOLDER");
  // A FIFO exists and is neither a folder nor a regular file, so it covers a second reason for
  // refusal. ASSERT, because the loop below needs it to be there.
  ASSERT_EQ(::mkfifo((directory.Path() / "FIFO").c_str(), 0644), 0);
  const std::pair<const char*, const char*> cases[] = {{"FOLDER", "Path is a directory"},
                                                       {"FIFO", "Bad file mode"}};
  for (const auto& [name, reason] : cases) {
    platform::FileReplacement replacement(files);
    try {
      replacement.Add((directory.Path() / name).string());
      FAIL() << name << " was taken for a file";
    } catch (const FileFailure& failure) {
      EXPECT_EQ(failure.Reason(), reason) << name;
    }
    // The refusal leaves no partial file beside the name.
    EXPECT_FALSE(fs::exists(directory.Path() / (std::string(name) + ".partial"))) << name;
  }
}

TEST(PosixFileSystem, StatusOfAFolderIsNoFile) {
  testing_support::TempDirectory directory;
  platform::PosixFileSystem files;
  const FileStatus folder = files.Status(directory.Path().string());
  EXPECT_EQ(folder.kind, FileStatus::Kind::kOther);
  // Exists is true for a folder as well, so a caller that needs a regular file has to look at the
  // kind.
  EXPECT_TRUE(folder.Exists());
  // A path through a file, not a folder, is missing, as a path through a
  // missing folder is.
  const std::string file = (directory.Path() / "file").string();
  files.OpenForUpdate(file)->Close();
  // The system reports these two cases with different errors, ENOTDIR here and ENOENT for the
  // next; Status gives one kind for both.
  EXPECT_EQ(files.Status(file + "/inside").kind, FileStatus::Kind::kMissing);
  EXPECT_EQ(files.Status((directory.Path() / "none" / "inside").string()).kind, FileStatus::Kind::kMissing);
}

TEST(PosixFileSystem, AFailedOpenIsAFileFailureWithTheConsolesReason) {
  testing_support::TempDirectory directory;
  platform::PosixFileSystem files;
  // OpenForUpdate creates a missing file but not the folder it should lie in.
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
    // One byte more than the limit of 4.
    file->WriteAt(0, bytes, 5);
    FAIL() << "wrote past the limit";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(failure.Reason(), "Disk full");
    EXPECT_EQ(failure.Name(), "OUT");
  }
  files.RefuseOpen("LOCKED", "Permission denied");
  const FileStatus locked = files.Status("LOCKED");
  // A refused name is kUnknown, not kMissing, yet Exists is false for both. Only the kind tells a
  // name that is free from one that could not be looked at.
  EXPECT_EQ(locked.kind, FileStatus::Kind::kUnknown);
  EXPECT_EQ(locked.reason, "Permission denied");
  EXPECT_FALSE(locked.Exists());
  EXPECT_THROW(files.OpenForReading("LOCKED"), FileFailure);
}

TEST(MemoryFileSystem, AFileOpenWhileRenamedKeepsItsBytes) {
  platform::MemoryFileSystem files;
  // An open file is bound to its contents and not to its name, as an open descriptor is on POSIX:
  // the bytes written after the rename appear under FINAL, and TEMP does not come back.
  std::unique_ptr<platform::ByteFile> file = files.OpenForUpdate("TEMP");
  files.Rename("TEMP", "FINAL");
  const std::uint8_t bytes[3] = {1, 2, 3};
  file->WriteAt(0, bytes, 3);
  EXPECT_EQ(files.Get("FINAL"), (platform::MemoryFileSystem::Bytes{1, 2, 3}));
  EXPECT_EQ(files.Names(), std::vector<std::string>{"FINAL"});
}

}  // namespace
