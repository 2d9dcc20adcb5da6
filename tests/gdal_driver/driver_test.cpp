// GDAL's LineBase driver in this process, registered directly: a base read
// through GDAL's own API, and written by ogr2ogr in its library form
// (GDALVectorTranslate), as any GDAL client reads and writes it. The same
// driver loaded as a plugin by GDAL's programs, python3-gdal and GeoPandas is
// tested in clients_test.py.

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogrsf_frmts.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "gdal_driver/line_base_driver.h"
#include "linebase/bases/header_items.h"
#include "linebase/linebase_support.h"
#include "support/gdal_sources.h"

namespace {

using gdal_sources::Source;
using gdal_sources::WriteSource;
using linebase_test::BaseBytes;
using linebase_test::Bytes;
using linebase_test::CanonicalBase;
using linebase_test::Linebase;
using linebase_test::Result;
using linebase_test::TestLine;
using testing_support::TempDirectory;
namespace fs = std::filesystem;

// Each test calls this first, so any of them can run alone. Registering GDAL's own drivers as well
// gives the tests GeoPackage, and lets other drivers take part when a file is identified.
void Register() {
  GDALRegister_LineBase();
  GDALAllRegister();
}

// GDAL's failures while alive, kept rather than printed.
class Errors {
 public:
  // GDAL keeps its error handlers on a stack for the thread, so objects of this class must end in
  // the reverse order of their making. Scoped local variables do that by themselves.
  Errors() { CPLPushErrorHandlerEx(&Errors::Keep, this); }
  ~Errors() { CPLPopErrorHandler(); }
  // The handler stack holds this object's address. A copy would pop a handler it never pushed, and
  // a moved object would leave the stack pointing at the old place.
  Errors(const Errors&) = delete;
  Errors& operator=(const Errors&) = delete;
  const std::vector<std::string>& Failures() const { return failures_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }
  // Text for assertion messages: failures alone, one a line, in the order they came. Warnings stay
  // out and are reached by Warnings().
  std::string All() const {
    std::string all;
    for (const std::string& message : failures_) all += message + "\n";
    return all;
  }

 private:
  // Static because GDAL takes a plain function pointer; the object comes back as the user data
  // given at the push. Debug messages match neither test and are dropped, while a fatal error
  // counts as a failure. GDAL records its last error before it calls a handler, so Translate can
  // still ask for it while an Errors is alive.
  static void Keep(CPLErr level, CPLErrorNum, const char* message) {
    auto* self = static_cast<Errors*>(CPLGetErrorHandlerUserData());
    if (level >= CE_Failure) self->failures_.emplace_back(message);
    if (level == CE_Warning) self->warnings_.emplace_back(message);
  }
  std::vector<std::string> failures_;
  std::vector<std::string> warnings_;
};

// Null when no driver opens the path. No driver is named, so GDAL has to find the right one
// itself, which puts the driver's identification of files under test too. Without
// GDAL_OF_VERBOSE_ERROR, GDAL adds no message of its own about an unrecognized file, and the
// failures kept are those of the drivers.
GDALDatasetUniquePtr Open(const fs::path& path, std::vector<std::string> options = {}) {
  // The pointers borrow from options, which lives to the end of the call. GDAL finds the end of
  // such a list by its null pointer, so an empty list still needs one.
  std::vector<const char*> list;
  for (const std::string& option : options) list.push_back(option.c_str());
  list.push_back(nullptr);
  return GDALDatasetUniquePtr(
      GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, list.data(), nullptr));
}

// ogr2ogr [arguments] destination source, in process; true when it wrote
// the destination and closed it without a failure.
bool Translate(const fs::path& destination, const fs::path& source,
               const std::vector<std::string>& arguments) {
  GDALDatasetUniquePtr input = Open(source);
  if (!input) return false;
  std::vector<char*> argv;
  // GDAL wants pointers to writable characters, and arguments is const. argv points into these
  // copies, so copies must not grow or change until the options are parsed.
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(argv.data(), nullptr);
  // Null here means that an argument was not understood, so nothing has been written yet.
  if (options == nullptr) return false;
  GDALDatasetH source_handle = GDALDataset::ToHandle(input.get());
  int usage_error = 0;
  // A destination given by name with a null dataset makes GDAL create it. The source stays owned
  // by input, which has to live until the output is closed.
  GDALDatasetH output =
      GDALVectorTranslate(destination.c_str(), nullptr, 1, &source_handle, options, &usage_error);
  // Freed before the result is looked at, so that the early return below leaks nothing.
  GDALVectorTranslateOptionsFree(options);
  if (output == nullptr) return false;
  // A driver may finish its files, and fail, only at closing, and the output handle cannot tell of
  // that. The last error is therefore cleared, the dataset closed, and the error type read, in
  // this order. Without the reset an older failure would be taken for one of the closing; a
  // warning does not count.
  CPLErrorReset();
  GDALClose(output);
  return CPLGetLastErrorType() < CE_Failure;
}

// What a client reads of a feature.
struct Feature {
  GIntBig fid;
  std::int64_t line;
  double code;
  std::string kind;
  double aux1, aux2;
  // x, y of each part: a LineString's one, a MultiLineString's rings.
  std::vector<std::vector<std::array<double, 2>>> parts;
  // Kept apart from parts, since a MultiLineString of one part and a LineString would otherwise
  // compare equal. The default lets expected rows leave it out.
  bool multi = false;

  // Compares doubles exactly, without a tolerance: a coordinate that loses a bit on its way
  // through the driver is a difference.
  bool operator==(const Feature&) const = default;
};

// GoogleTest finds this function by its argument's type and uses it in failure messages. It gives
// the number of parts but neither their positions nor aux1 and aux2, so two features that differ
// there print alike.
void PrintTo(const Feature& feature, std::ostream* out) {
  *out << "FID " << feature.fid << " line " << feature.line << " code " << feature.code << " " << feature.kind
       << (feature.multi ? " multi " : " ") << feature.parts.size() << " parts";
}

// Copies everything out, so the result does not depend on the feature's life. A feature without
// geometry gives no parts and multi false. The geometry must otherwise be a LineString or a
// MultiLineString, as the conversions below do not turn one type into another.
Feature Read(OGRFeature& feature) {
  Feature read{feature.GetFID(),
               feature.GetFieldAsInteger64("line"),
               feature.GetFieldAsDouble("code"),
               feature.GetFieldAsString("kind"),
               feature.GetFieldAsDouble("aux1"),
               feature.GetFieldAsDouble("aux2"),
               {}};
  const OGRGeometry* geometry = feature.GetGeometryRef();
  if (geometry == nullptr) return read;
  const auto positions = [](const OGRLineString& line) {
    std::vector<std::array<double, 2>> points;
    for (const OGRPoint& point : line) points.push_back({point.getX(), point.getY()});
    return points;
  };
  // wkbFlatten drops the Z and M marks from the type, so the comparison holds whatever the
  // dimension.
  read.multi = wkbFlatten(geometry->getGeometryType()) == wkbMultiLineString;
  if (read.multi) {
    for (const OGRLineString* ring : *geometry->toMultiLineString()) read.parts.push_back(positions(*ring));
  } else {
    read.parts.push_back(positions(*geometry->toLineString()));
  }
  return read;
}

// Goes through GDAL's iteration, so filters set on the layer apply. It leaves the reading position
// at the end; whoever reads on must set it anew.
std::vector<Feature> ReadAll(OGRLayer& layer) {
  std::vector<Feature> features;
  layer.ResetReading();
  for (auto& feature : layer) features.push_back(Read(*feature));
  return features;
}

// Keeps the order in which the layer gives its features, so a comparison with a list of FIDs
// checks order as well as choice.
std::vector<GIntBig> Fids(OGRLayer& layer) {
  std::vector<GIntBig> fids;
  for (const Feature& feature : ReadAll(layer)) fids.push_back(feature.fid);
  return fids;
}

// Lines of every kind, as stored (x, y; latitude, longitude in a map base).
const std::vector<TestLine> kLines = {
    {5, {{1.5, -2.25}, {3, 4}, {5, -6}}, 1, 2},
    {250, {}, 3, 4},
    {450, {{7, 8}}, 0, 0.5},
    {451, {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {5, 5}}},
    {452, {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}}},
    {12, {{10, 20}, {11, 21}}, -1, 0},
};

// Opens the same lines in both variants and under three names, and expects the same layer each
// time except for the order of coordinates, the coordinate system and the metadata. A dataset is
// opened afresh for each name, so no reading state carries over.
TEST(LineBaseDriver, ABaseIsOneLayerOfAFeatureALineWithItsFieldsAndTheBasesAsMetadata) {
  Register();
  for (const bool map : {false, true}) {
    SCOPED_TRACE(map ? "map base" : "drawing base");
    TempDirectory directory;
    testing_support::PutBase(directory.Path(), "B", CanonicalBase(map, kLines));
    // By either file, or by the base's name.
    for (const char* name : {"B.NDX", "B.LSF", "B"}) {
      SCOPED_TRACE(name);
      GDALDatasetUniquePtr dataset = Open(directory.Path() / name);
      ASSERT_TRUE(dataset);
      EXPECT_STREQ(dataset->GetDriver()->GetDescription(), "LineBase");
      ASSERT_EQ(dataset->GetLayerCount(), 1);
      OGRLayer& layer = *dataset->GetLayer(0);
      EXPECT_STREQ(layer.GetName(), "B");
      EXPECT_TRUE(layer.TestCapability(OLCFastFeatureCount));
      // FALSE forbids a costly count, for which GDAL's answer would be -1. Getting 6 shows that
      // the number is known without reading the features.
      EXPECT_EQ(layer.GetFeatureCount(FALSE), 6);
      // Piece lines: LineStrings and MultiLineStrings.
      EXPECT_EQ(layer.GetGeomType(), wkbUnknown);
      const OGRSpatialReference* crs = layer.GetSpatialRef();
      if (map) {
        ASSERT_NE(crs, nullptr);
        EXPECT_STREQ(crs->GetAuthorityCode(nullptr), "4326");
        EXPECT_EQ(crs->GetDataAxisToSRSAxisMapping(), (std::vector<int>{2, 1}));  // longitude, latitude
      } else {
        EXPECT_EQ(crs, nullptr);
      }
      std::vector<std::string> fields;
      for (int i = 0; i < layer.GetLayerDefn()->GetFieldCount(); ++i)
        fields.push_back(layer.GetLayerDefn()->GetFieldDefn(i)->GetNameRef());
      EXPECT_EQ(fields, (std::vector<std::string>{"line", "code", "kind", "aux1", "aux2"}));
      // The block in hexadecimal, two digits a byte: 16 bytes, a0 to af, in a map base, and 8
      // bytes, a0 to a7, in a drawing base.
      const std::string header = map ? "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf" : "a0a1a2a3a4a5a6a7";
      EXPECT_STREQ(layer.GetMetadataItem(linebase::kVariantItem), map ? "map" : "drawing");
      EXPECT_EQ(std::string(layer.GetMetadataItem(linebase::kHeaderBlockItem)), header);
      // Four pairs, with x first like the geometry. The stored pair 1.5, -2.25 therefore reads
      // "-2.25 1.5" in a map base.
      EXPECT_STREQ(layer.GetMetadataItem(linebase::kControlPointsItem),
                   map ? "-2.25 1.5 -4.5 3 -6.75 4.5 -9 6" : "1.5 -2.25 3 -4.5 4.5 -6.75 6 -9");

      // A map base stores latitude first, while GDAL's x is the longitude. The stored pair (10,
      // 20) is thus expected as x 20, y 10 in a map base, and as x 10, y 20 in a drawing base.
      const auto xy = [&](double first, double second) {
        return map ? std::array<double, 2>{second, first} : std::array<double, 2>{first, second};
      };
      const std::vector<Feature> expected = {
          {1, 1, 5, "whole-line", 1, 2, {{xy(1.5, -2.25), xy(3, 4), xy(5, -6)}}},
          {2, 2, 250, "copied", 3, 4, {}},
          {3, 3, 450, "piece", 0, 0.5, {{xy(7, 8)}}},
          {4,
           4,
           451,
           "piece",
           0,
           0,
           {{xy(0, 0), xy(1, 0), xy(1, 1), xy(0, 0)}, {xy(5, 5), xy(6, 5), xy(5, 5)}},
           true},
          {5, 5, 452, "piece", 0, 0, {{xy(0, 0), xy(1, 0), xy(1, 1), xy(0, 0), xy(5, 5), xy(6, 5)}}},
          {6, 6, 12, "whole-line", -1, 0, {{xy(10, 20), xy(11, 21)}}},
      };
      EXPECT_EQ(ReadAll(layer), expected);
      // By FID, and from an index on.
      std::unique_ptr<OGRFeature> fourth(layer.GetFeature(4));
      ASSERT_NE(fourth, nullptr);
      EXPECT_EQ(Read(*fourth), expected[3]);
      // The FIDs just outside 1 to 6 give null.
      EXPECT_EQ(layer.GetFeature(7), nullptr);
      EXPECT_EQ(layer.GetFeature(0), nullptr);
      layer.ResetReading();
      // The index counts from 0 and the FIDs from 1, so index 4 leads to FID 5.
      ASSERT_EQ(layer.SetNextByIndex(4), OGRERR_NONE);
      std::unique_ptr<OGRFeature> fifth(layer.GetNextFeature());
      ASSERT_NE(fifth, nullptr);
      EXPECT_EQ(fifth->GetFID(), 5);

      OGREnvelope extent;
      ASSERT_TRUE(layer.TestCapability(OLCFastGetExtent));
      ASSERT_EQ(layer.GetExtent(&extent, FALSE), OGRERR_NONE);
      const std::array<double, 4> box =
          map ? std::array<double, 4>{-6, 0, 21, 11} : std::array<double, 4>{0, -6, 11, 21};
      EXPECT_EQ((std::array<double, 4>{extent.MinX, extent.MinY, extent.MaxX, extent.MaxY}), box);
    }
  }
}

TEST(LineBaseDriver, AFeatureReadOutlivesItsBase) {
  Register();
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "M", CanonicalBase(true, kLines));
  std::unique_ptr<OGRFeature> feature;
  {
    GDALDatasetUniquePtr dataset = Open(directory.Path() / "M.NDX");
    ASSERT_TRUE(dataset);
    // GetFeature hands the feature to its caller, so it may be kept past the block in which the
    // dataset closes.
    feature.reset(dataset->GetLayer(0)->GetFeature(4));
    ASSERT_NE(feature, nullptr);
  }
  // Its geometry still knows its coordinate system, which the layer made.
  ASSERT_NE(feature->GetGeometryRef(), nullptr);
  // Both the coordinate system and the layer definition are counted references in GDAL. The
  // feature must hold its own, or these two lines would read freed memory.
  EXPECT_STREQ(feature->GetGeometryRef()->getSpatialReference()->GetAuthorityCode(nullptr), "4326");
  EXPECT_STREQ(feature->GetDefnRef()->GetName(), "M");
}

TEST(LineBaseDriver, ABaseOfWholeLinesOnlyIsALayerOfLineStrings) {
  Register();
  TempDirectory directory;
  // The second line has no points and so no geometry. It must not widen the layer's type to
  // wkbUnknown, as the piece lines of kLines do.
  testing_support::PutBase(directory.Path(), "W", CanonicalBase(false, {{5, {{0, 0}, {1, 1}}}, {250, {}}}));
  GDALDatasetUniquePtr dataset = Open(directory.Path() / "W.NDX");
  ASSERT_TRUE(dataset);
  EXPECT_EQ(dataset->GetLayer(0)->GetGeomType(), wkbLineString);
}

TEST(LineBaseDriver, SpatialAndAttributeFiltersChooseTheFeatures) {
  Register();
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "B", CanonicalBase(false, kLines));
  GDALDatasetUniquePtr dataset = Open(directory.Path() / "B.NDX");
  ASSERT_TRUE(dataset);
  OGRLayer& layer = *dataset->GetLayer(0);
  // Each row sets at least one of the two filters; the check of the fast count below relies on
  // that.
  struct Case {
    const char* where;                               // nullptr: none
    std::optional<std::array<double, 4>> rectangle;  // x0, y0, x1, y1
    std::vector<GIntBig> fids;
  };
  const Case kCases[] = {
      {"kind = 'piece'", std::nullopt, {3, 4, 5}},
      {"code < 100 AND aux1 < 0", std::nullopt, {6}},
      {nullptr, std::array<double, 4>{4.5, 4.5, 5.5, 5.5}, {4, 5}},
      {nullptr, std::array<double, 4>{9, 19, 12, 22}, {6}},
      {"kind = 'piece'", std::array<double, 4>{6.5, 7.5, 7.5, 8.5}, {3}},
      {nullptr, std::array<double, 4>{100, 100, 101, 101}, {}},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(std::string(row.where != nullptr ? row.where : "") +
                 (row.rectangle ? " and a rectangle" : ""));
    ASSERT_EQ(layer.SetAttributeFilter(row.where), OGRERR_NONE);
    if (row.rectangle) {
      const auto& r = *row.rectangle;
      layer.SetSpatialFilterRect(r[0], r[1], r[2], r[3]);
    } else {
      // The layer is shared by the rows, so the rectangle of the row before has to be taken away.
      // A null expression does the same for the attribute filter above.
      layer.SetSpatialFilter(nullptr);
    }
    EXPECT_FALSE(layer.TestCapability(OLCFastFeatureCount));
    EXPECT_EQ(Fids(layer), row.fids);
    // TRUE lets GDAL count by reading if it must; the count has to agree with the features that
    // the iteration gave.
    EXPECT_EQ(layer.GetFeatureCount(TRUE), static_cast<GIntBig>(row.fids.size()));
  }
  // With both filters gone, the full count must be there again without a forced read.
  layer.SetAttributeFilter(nullptr);
  layer.SetSpatialFilter(nullptr);
  EXPECT_EQ(layer.GetFeatureCount(FALSE), 6);
}

// What linebase says of a base it refuses, without its "linebase: ".
std::string LinebaseRefusal(const fs::path& base) {
  const Result result = Linebase({"info", base.string()});
  EXPECT_EQ(result.status, 1);
  const std::string prefix = "linebase: ";
  EXPECT_EQ(result.err.rfind(prefix, 0), 0u) << result.err;
  // Cuts the prefix and the output's last character. For "linebase: bad" and a newline, that is 14
  // characters less 10 less 1, which leaves "bad".
  return result.err.substr(prefix.size(), result.err.size() - prefix.size() - 1);
}

// The expected text is taken from the linebase program at run time and not spelled out, so a
// change of wording there must show in the driver as well.
TEST(LineBaseDriver, ADamagedBaseIsRefusedWithTheMessageOfLinebase) {
  Register();
  struct Case {
    const char* name;
    Bytes points;             // of B.LSF
    const char* tail;         // after linebase's message in GDAL's
    const char* open_option;  // with which the base opens after all, or nullptr
  };
  const BaseBytes drawing = CanonicalBase(false, {{5, {{0, 0}, {1, 1}}}});
  // Whole 16-byte records too (8 of them, or 16 of 8 bytes), and neither
  // PointRecordsUsed nor the line (7 records) tells the variant.
  Bytes ambiguous = drawing.points;
  // Zeros fill the file to 128 bytes. The line's 7 records fit into 8 records of 16 bytes as well
  // as into 16 of 8 bytes, so neither reading can be ruled out.
  ambiguous.resize(16 * 8, 0);
  constexpr const char* kOpenOption = " (with GDAL: the open option VARIANT=map or VARIANT=drawing)";
  // Three bytes cut from whole 8-byte records leave a length that neither 8 nor 16 divides.
  const Case kCases[] = {
      {"a point file of no whole number of records", Bytes(drawing.points.begin(), drawing.points.end() - 3),
       kOpenOption, "VARIANT=drawing"},
      {"a base whose variant nothing tells", ambiguous, kOpenOption, "VARIANT=drawing"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    testing_support::PutBase(directory.Path(), "B", {drawing.index, row.points});
    const std::string expected = LinebaseRefusal(directory.Path() / "B") + row.tail;
    // Lives through the second opening too, so errors.All() below also shows the refusal of the
    // first.
    Errors errors;
    EXPECT_FALSE(Open(directory.Path() / "B.NDX"));
    ASSERT_FALSE(errors.Failures().empty());
    // The first failure is the one compared, so the driver must state its reason before anything
    // else is reported.
    EXPECT_EQ(errors.Failures().front(), expected);
    if (row.open_option != nullptr) {
      // The same files, now with the variant stated: the option has to settle what the files leave
      // open.
      GDALDatasetUniquePtr dataset = Open(directory.Path() / "B.NDX", {row.open_option});
      ASSERT_TRUE(dataset) << errors.All();
      EXPECT_EQ(dataset->GetLayer(0)->GetFeatureCount(), 1);
    }
  }
}

TEST(LineBaseDriver, FilesOfNoBaseAreNotClaimedAndABaseIsNotOpenedForUpdate) {
  Register();
  TempDirectory directory;
  // A dBase index is a .ndx too; an index file without its point file is no base.
  testing_support::WriteText(directory.Path() / "names.ndx", "not a line data base\n");
  const BaseBytes base = CanonicalBase(false, {{5, {{0, 0}, {1, 1}}}});
  testing_support::PutBase(directory.Path(), "B", base);
  fs::remove(directory.Path() / "B.LSF");
  for (const char* name : {"names.ndx", "B.NDX", "B"}) {
    SCOPED_TRACE(name);
    Errors errors;
    EXPECT_FALSE(Open(directory.Path() / name));
    // Drivers of other formats may complain about these files. What must not appear is a message
    // about a line data base, since a file that this driver does not claim is none of its
    // business.
    for (const std::string& message : errors.Failures())
      EXPECT_EQ(message.find("line data base"), std::string::npos);
  }
  // Puts the point file back, so that the refusal below is due to the update flag and not to a
  // missing file.
  testing_support::PutBase(directory.Path(), "B", base);
  Errors errors;
  EXPECT_EQ(GDALDataset::Open((directory.Path() / "B.NDX").c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE),
            nullptr);
  ASSERT_FALSE(errors.Failures().empty());
  EXPECT_NE(errors.Failures().front().find(
                "a line data base is only read here; ogr2ogr -f LineBase writes a new one"),
            std::string::npos);
}

const std::vector<gdal_sources::SourceField> kFields = {
    {"line", OFTInteger}, {"code", OFTReal}, {"aux1", OFTReal}, {"aux2", OFTReal}, {"KIND", OFTString}};

// layer_options and import_options must ask for the same thing in the two programs' own words,
// since the bases they lead to are compared byte for byte.
struct WriteCase {
  const char* name;
  Source source;
  const char* variant;
  std::vector<std::string> layer_options;  // -lco of ogr2ogr, the import options of the same meaning
  std::vector<std::string> import_options;
};

// Writes each source twice, through the driver as OUT and by linebase import as IMPORTED. No bytes
// are spelled out here: the imported base is the measure.
TEST(LineBaseDriver, Ogr2ogrWritesTheBaseThatLinebaseImportWrites) {
  Register();
  const linebase::HeaderItems header = {{linebase::kVariantItem, "map"},
                                        {linebase::kHeaderBlockItem, "000102030405060708090a0b0c0d0e0f"},
                                        {linebase::kControlPointsItem, "-75 39 1 2 3 4 5 6"}};
  const WriteCase kCases[] = {
      {"each geometry, a piece code's parts one line of rings",
       {0,
        kFields,
        {{{"1", "12", "0", "0", ""}, "MULTILINESTRING ((0 0,1 1),(5 5,6 6,7 5))"},
         {{"2", "450", "1", "2", ""}, "POLYGON ((0 0,10 0,10 10,0 0),(2 2,3 2,3 3,2 2))"},
         {{"3", "499", "0", "0", ""}, "MULTILINESTRING ((0 0,1 0,1 1),(4 4))"},
         {{"4", "250", "3", "4", ""}, "POINT (4 5)"},
         {{"5", "251", "0", "0", ""}, nullptr}}},
       "drawing",
       {},
       {}},
      {"features out of the order of their line field",
       {0,
        kFields,
        {{{"3", "5", "0", "0", ""}, "LINESTRING (3 3,4 4)"},
         {{"1", "6", "0", "0", ""}, "LINESTRING (1 1,2 2)"},
         {{"2", "7", "0", "0", ""}, "LINESTRING (0 0,5 5)"}}},
       "drawing",
       {},
       {}},
      {"the code from a field named, or given",
       {0,
        kFields,
        {{{"1", "", "0", "0", "450"}, "LINESTRING (0 0,1 1)"}, {{"2", "", "0", "0", ""}, "POINT (1 1)"}}},
       "drawing",
       {"CODE_FIELD=KIND", "CODE=33"},
       {"--code-field", "KIND", "--code", "33"}},
      {"a map base on WGS 84 from Web Mercator, its fields from the layer metadata",
       {3857, kFields, {{{"1", "5", "0", "0", ""}, "LINESTRING (-8376830 4764860,0 0)"}}, false, header},
       "map",
       {},
       {}},
  };
  for (const WriteCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    const fs::path in = directory.Path() / "in.gpkg";
    WriteSource(in, row.source);
    std::vector<std::string> arguments = {"-f", "LineBase", "-dsco", std::string("VARIANT=") + row.variant};
    // ogr2ogr takes one option after each -lco, so every option gets its own.
    for (const std::string& option : row.layer_options) arguments.insert(arguments.end(), {"-lco", option});
    Errors errors;
    ASSERT_TRUE(Translate(directory.Path() / "OUT.NDX", in, arguments)) << errors.All();
    std::vector<std::string> import = {"import", in.string(), (directory.Path() / "IMPORTED").string(),
                                       std::string("--") + row.variant};
    import.insert(import.end(), row.import_options.begin(), row.import_options.end());
    const Result imported = Linebase(import);
    ASSERT_EQ(imported.status, 0) << imported.err;
    // Read after Translate has closed its output, when the files are complete.
    const BaseBytes written = testing_support::GetBase(directory.Path(), "OUT");
    const BaseBytes expected = testing_support::GetBase(directory.Path(), "IMPORTED");
    EXPECT_EQ(written.index, expected.index);
    EXPECT_EQ(written.points, expected.points);
  }
}

// arguments holds the whole command, variant included, so that a row can leave the variant out.
struct RefusedWriteCase {
  const char* name;
  Source source;
  std::vector<std::string> arguments;  // of ogr2ogr
  const char* message;                 // among GDAL's failures
};

// Each row tries to write over an existing base and has to fail with its message, leaving the
// bytes and the list of files as before.
TEST(LineBaseDriver, AWriteRefusedLeavesAnOldBaseAsItWas) {
  Register();
  // In the second row the first feature is acceptable and the second is not, so the refusal comes
  // when writing is already under way. Its point (5000, 5000) has y as its latitude, and 5000
  // exceeds 90.
  const RefusedWriteCase kCases[] = {
      {"no variant",
       {0, kFields, {{{"1", "5", "0", "0", ""}, "LINESTRING (0 0,1 1)"}}},
       {"-f", "LineBase"},
       "a new line data base needs its variant: -dsco VARIANT=map"},
      {"a drawing's x, y for a map base",
       {0,
        kFields,
        {{{"1", "5", "0", "0", ""}, "LINESTRING (0 0,1 1)"},
         {{"2", "5", "0", "0", ""}, "LINESTRING (0 0,5000 5000)"}}},
       {"-f", "LineBase", "-dsco", "VARIANT=map"},
       "feature 2 of layer lines, point 2: latitude 5000 lies beyond 90 degrees north or south"},
      {"no code field",
       {0, {{"KIND", OFTString}}, {{{"5"}, "LINESTRING (0 0,1 1)"}}},
       {"-f", "LineBase", "-dsco", "VARIANT=drawing"},
       "layer lines has no field \"code\" (name its code field with -lco CODE_FIELD=NAME, or give -lco "
       "CODE=N)"},
      {"the metadata of a map base into a drawing base",
       {0,
        kFields,
        {{{"1", "5", "0", "0", ""}, "LINESTRING (0 0,1 1)"}},
        false,
        {{linebase::kVariantItem, "map"}}},
       {"-f", "LineBase", "-dsco", "VARIANT=drawing"},
       "layer lines was exported from a map base: write it with -dsco VARIANT=map"},
  };
  for (const RefusedWriteCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    const fs::path in = directory.Path() / "in.gpkg";
    WriteSource(in, row.source);
    // Its one line, code 9 at (9, 9), occurs in none of the sources, so a base replaced by mistake
    // would differ.
    const BaseBytes old = CanonicalBase(false, {{9, {{9, 9}}}});
    testing_support::PutBase(directory.Path(), "OUT", old);
    Errors errors;
    // False whether GDAL gives no output at all or the failure comes at closing; the rows need not
    // know which.
    EXPECT_FALSE(Translate(directory.Path() / "OUT.NDX", in, row.arguments));
    bool found = false;
    // Searches all failures, since GDAL may put messages of its own before or after the driver's.
    for (const std::string& message : errors.Failures())
      found = found || message.find(row.message) != std::string::npos;
    EXPECT_TRUE(found) << errors.All();
    const BaseBytes after = testing_support::GetBase(directory.Path(), "OUT");
    EXPECT_EQ(after.index, old.index);
    EXPECT_EQ(after.points, old.points);
    // The exact list of files: a temporary or half-written file left beside the old base fails the
    // test.
    EXPECT_EQ(linebase_test::FilesIn(directory.Path()),
              (std::set<std::string>{"in.gpkg", "OUT.NDX", "OUT.LSF"}));
  }
}

// The five bases of the round trips of linebase's tests.
void FixtureBases(const fs::path& directory) {
  // Covers magnitudes from 3.0e-38 to 1.7e38, negative and fractional codes, a line without
  // points, lines of a single point, and a line of code 250 that does have points.
  testing_support::PutBase(
      directory, "SMALL",
      CanonicalBase(false, {
                               {5, {{0, 0}, {1.5, -2.25}, {-3.75, 1e30}, {0.1, 1e-30}}, 1, 2},
                               {450, {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {9, 9}, {8, 9}, {9, 9}}},
                               {250, {{123.456, -98765.4}, {3.0e-38, 1.7e38}}, -1, 0.5},
                               {-123456789, {{1, 1}}, 1e-30, 1.7e38},
                               {12, {{7, 8}}},
                               {99.5, {}},
                               {-3, {{-1, -1}, {1, 1}}, 6, -7},
                           }));
  // Coordinates with 13 decimals, which single precision could not hold, and a point close to the
  // pole and to the 180th meridian.
  testing_support::PutBase(
      directory, "KSMALL",
      CanonicalBase(true, {
                              {12, {{39.1234567890123, -75.1234567890123}, {-89.9999999, 179.9999999}}, 3, 4},
                              {250, {{0.1, 0.2}}},
                              {450, {{1, 1}, {1, 2}, {2, 2}, {1, 1}}, 0, 1},
                              {5, {}, 9, 10},
                          }));
  // A base without lines must survive the round trip too, although no feature carries anything
  // across.
  testing_support::PutBase(directory, "EMPTY", CanonicalBase(false, {}));
  // The sample program writes the remaining two bases into the directory. The quotes keep a path
  // with spaces in one piece.
  const std::string command =
      std::string("'") + MAKE_SAMPLE_PATH + "' '" + directory.string() + "' >/dev/null";
  // GoogleTest allows ASSERT only in functions that return void, and it ends this function, not
  // the test that called it.
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// Compares three copies of each base with the original: 2 goes out and back through the driver, 3
// goes out through the driver and back by linebase import, and 4 goes out by linebase export and
// back through the driver. Equal index files need the header and control points to travel as well,
// not just the lines.
TEST(LineBaseDriver, ThroughAGeoPackageAndBackByteForByte) {
  Register();
  TempDirectory directory;
  FixtureBases(directory.Path());
  // The variant is named for the way back because a new base is not written without one.
  for (const auto& [base, variant] :
       {std::pair{"SMALL", "drawing"}, std::pair{"KSMALL", "map"}, std::pair{"EMPTY", "drawing"},
        std::pair{"COAST", "drawing"}, std::pair{"KCOAST", "map"}}) {
    SCOPED_TRACE(base);
    const fs::path gpkg = directory.Path() / (std::string(base) + ".gpkg");
    Errors errors;
    ASSERT_TRUE(Translate(gpkg, directory.Path() / (std::string(base) + ".NDX"), {"-f", "GPKG"}))
        << errors.All();
    // Back through the driver, and by linebase import.
    ASSERT_TRUE(Translate(directory.Path() / (std::string(base) + "2.NDX"), gpkg,
                          {"-f", "LineBase", "-dsco", std::string("VARIANT=") + variant}))
        << errors.All();
    const Result imported =
        Linebase({"import", gpkg.string(), (directory.Path() / (std::string(base) + "3")).string(),
                  std::string("--") + variant});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // Success is not enough here: the import must not print even a warning about a GeoPackage that
    // the driver's layer was written to.
    EXPECT_EQ(imported.err, "");
    const BaseBytes original = testing_support::GetBase(directory.Path(), base);
    for (const char* copy : {"2", "3"}) {
      const BaseBytes again = testing_support::GetBase(directory.Path(), std::string(base) + copy);
      EXPECT_EQ(again.index, original.index) << copy;
      EXPECT_EQ(again.points, original.points) << copy;
    }
    // linebase export's GeoPackage, back through the driver.
    const fs::path exported = directory.Path() / (std::string(base) + "-export.gpkg");
    ASSERT_EQ(Linebase({"export", (directory.Path() / base).string(), exported.string()}).status, 0);
    ASSERT_TRUE(Translate(directory.Path() / (std::string(base) + "4.NDX"), exported,
                          {"-f", "LineBase", "-dsco", std::string("VARIANT=") + variant}))
        << errors.All();
    const BaseBytes fourth = testing_support::GetBase(directory.Path(), std::string(base) + "4");
    EXPECT_EQ(fourth.index, original.index);
    EXPECT_EQ(fourth.points, original.points);
  }
}

}  // namespace
