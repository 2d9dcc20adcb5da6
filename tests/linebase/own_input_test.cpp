// Export and import, and the drawing of compare and the page of view, never
// write over their own input: an output that is, after its links (symbolic
// or hard), a file of the input is refused before anything is written,
// whatever the format.

#include <gtest/gtest.h>

#include <map>

#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
namespace fs = std::filesystem;

// Every entry of the folder: a link by its target, a file by its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& directory) {
  // A map keeps the entries sorted by name, so two snapshots compare equal whatever order the
  // folder is listed in.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename();
    // The link is looked at before the contents, because reading through it would give the bytes
    // of its target. A link replaced by a plain file with the same bytes would then look
    // unchanged.
    entries[name] =
        entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string() : ReadText(entry.path());
  }
  return entries;
}

// One refused run. The prepare function may be nullptr when the arguments name a file of the input
// directly; the lambdas in the table capture nothing, so they convert to this plain pointer.
struct OwnInputCase {
  const char* name;
  void (*prepare)(const fs::path& directory);  // links made before the run
  std::vector<std::string> arguments;          // "@NAME" is NAME in the folder
  std::string message;                         // after "linebase: ", "@" standing for the folder
};

// The target is a bare name, which the system resolves from the folder the link lies in, so the
// link points to the copy in the same temporary folder.
void Link(const fs::path& directory, const char* target, const char* name) {
  fs::create_symlink(target, directory / name);
}

// The message depends on how the output meets the input. Named directly, it "is a file of the
// input base"; reached through a link, the file behind it is named as well. The first two rows
// give --format because .NDX and .LSF are not names of an export format. The Shapefile rows show
// that the files written or read beside the .shp count too. The import rows pass --overwrite, so
// the refusal cannot be merely that a file of the base exists.
const OwnInputCase kCases[] = {
    {"a GeoJSON export onto the index file",
     nullptr,
     {"export", "@COAST", "@COAST.NDX", "--format", "GeoJSON"},
     "cannot write @COAST.NDX: it is a file of the input base @COAST"},
    {"a GeoPackage export onto the point file",
     nullptr,
     {"export", "@COAST", "@COAST.LSF", "--format", "GPKG"},
     "cannot write @COAST.LSF: it is a file of the input base @COAST"},
    {"a CSV export into a link to the point file",
     [](const fs::path& d) { Link(d, "COAST.LSF", "out.csv"); },
     {"export", "@COAST", "@out.csv"},
     "cannot write @out.csv: it is @COAST.LSF, a file of the input base @COAST"},
    {"an SVG drawing into a hard link of the index file",
     [](const fs::path& d) { fs::create_hard_link(d / "COAST.NDX", d / "out.svg"); },
     {"export", "@COAST", "@out.svg"},
     "cannot write @out.svg: it is @COAST.NDX, a file of the input base @COAST"},
    {"a GeoPackage export into a link to the point file",
     [](const fs::path& d) { Link(d, "COAST.LSF", "out.gpkg"); },
     {"export", "@COAST", "@out.gpkg"},
     "cannot write @out.gpkg: it is @COAST.LSF, a file of the input base @COAST"},
    {"a Shapefile export whose .dbf is a link to the index file",
     [](const fs::path& d) { Link(d, "COAST.NDX", "out.dbf"); },
     {"export", "@COAST", "@out.shp"},
     "cannot write @out.dbf: it is @COAST.NDX, a file of the input base @COAST"},
    {"a drawing of compare into a link to the index file of AFTER",
     [](const fs::path& d) {
       // AFTER is made of real copies, not links, so that out.svg leads to a file of the second
       // base alone and the message has to name AFTER and not COAST.
       fs::copy_file(d / "COAST.NDX", d / "AFTER.NDX");
       fs::copy_file(d / "COAST.LSF", d / "AFTER.LSF");
       Link(d, "AFTER.NDX", "out.svg");
     },
     {"compare", "@COAST", "@AFTER", "@out.svg"},
     "cannot write @out.svg: it is @AFTER.NDX, a file of the input base @AFTER"},
    {"a view into a hard link of the point file of its base",
     [](const fs::path& d) { fs::create_hard_link(d / "COAST.LSF", d / "out.html"); },
     {"view", "@COAST", "@out.html"},
     "cannot write @out.html: it is @COAST.LSF, a file of the input base @COAST"},
    {"an import into a base whose index file is a link to the GeoJSON input",
     [](const fs::path& d) { Link(d, "in.geojson", "NEW.NDX"); },
     {"import", "@in.geojson", "@NEW", "--drawing", "--overwrite"},
     "cannot create the base @NEW: @NEW.NDX is the input @in.geojson"},
    {"an import into a base whose point file is a hard link of the CSV input",
     [](const fs::path& d) { fs::create_hard_link(d / "in.csv", d / "NEW.LSF"); },
     {"import", "@in.csv", "@NEW", "--drawing", "--overwrite"},
     "cannot create the base @NEW: @NEW.LSF is the input @in.csv"},
    {"an import into a base whose index file is a link to the GeoPackage input",
     [](const fs::path& d) { Link(d, "in.gpkg", "NEW.NDX"); },
     {"import", "@in.gpkg", "@NEW", "--drawing", "--overwrite"},
     "cannot create the base @NEW: @NEW.NDX is the input @in.gpkg"},
    {"an import into a base whose point file is a link to the Shapefile's .dbf",
     [](const fs::path& d) { Link(d, "in.dbf", "NEW.LSF"); },
     {"import", "@in.shp", "@NEW", "--drawing", "--overwrite"},
     "cannot create the base @NEW: @NEW.LSF is @in.dbf, a file of the input @in.shp"},
};

// Replaces each "@" wherever it stands, since a message can name several files: "@NEW.LSF is
// @in.dbf" becomes two full paths. With the folder /tmp/t, "@COAST" gives /tmp/t/COAST. Text
// without "@", such as "--format", comes back as it was.
std::string InFolder(std::string text, const fs::path& directory) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, directory.string() + "/");
  }
  return text;
}

// Runs on the real file system, as the cases need symbolic and hard links. The base and its
// exports are made once in a source folder, and each row works on a fresh copy, so the links of
// one row cannot reach another.
TEST(OwnInput, AnOutputThatIsAFileOfTheInputIsRefusedAndNothingChanges) {
  TempDirectory source;
  testing_support::PutBase(
      source.Path(), "COAST",
      CanonicalBase(false, {{5, {{0, 0}, {1, 1}, {2, 0}}}, {450, {{0, 0}, {1, 0}, {0, 0}}}}));
  const std::string coast = (source.Path() / "COAST").string();
  // These exports are the inputs of the import rows. Being made by linebase itself, they are valid
  // input, so a refusal there comes from the output and not from the format. The export to in.shp
  // also leaves the in.dbf that the last row links to.
  for (const char* input : {"in.geojson", "in.csv", "in.gpkg", "in.shp"}) {
    ASSERT_EQ(Linebase({"export", coast, (source.Path() / input).string()}).status, 0) << input;
  }
  for (const OwnInputCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    // Copies each file found, not a fixed list, so the files that go with the .shp come along. The
    // links are added afterwards and lead to these copies.
    for (const auto& entry : fs::directory_iterator(source.Path())) {
      fs::copy_file(entry.path(), directory.Path() / entry.path().filename());
    }
    if (row.prepare) row.prepare(directory.Path());
    // Taken after prepare, so the links belong to the state that has to be kept.
    const std::map<std::string, std::string> before = Snapshot(directory.Path());
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments)
      arguments.push_back(InFolder(argument, directory.Path()));
    const Result result = Linebase(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "linebase: " + InFolder(row.message, directory.Path()) + "\n");
    // Compares names, link targets and contents together: a truncated input, a replaced link and a
    // leftover partial file would each show up.
    EXPECT_EQ(Snapshot(directory.Path()), before);
  }
}

}  // namespace
}  // namespace linebase_test
