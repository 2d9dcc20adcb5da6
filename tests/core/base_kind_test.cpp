/*
 * Checks how a base is recognised before it is opened: whether its point file holds 8-byte drawing
 * records or 16-byte map records, and which base a typed name means. Small bases are built as
 * bytes, damaged in chosen fields, put into a memory file system and asked about. The expected
 * results name the evidence that settled the question as well as the variant, so a right answer
 * reached for the wrong reason fails too.
 */
#include "core/base_kind.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/memory_files.h"
#include "support/test_bases.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::BaseBytes;
using Told = core::VariantEvidence::Told;
using core::BaseVariant;

// Three points each: a drawing base of 8 records (64 bytes, also four
// 16-byte records), a map base of 8 records (128 bytes, also 16 8-byte ones).
BaseBytes Drawing(int points) {
  // Five leading records come before the points, so the line runs from record 6 to 5 + points.
  // Four points make 9 records or 72 bytes, which 16 does not divide.
  BaseBuilder base(false);
  for (int i = 0; i < points; ++i) base.Points({{double(i), 1}});
  return base.Record(6, 5 + points, 5).Build();
}
BaseBytes Map() { return BaseBuilder(true).Line(5, {{40, -75}, {41, -75}, {42, -75}}).Build(); }
// Bytes 8 to 11 of the index header hold the count of point records as an MBF single.
BaseBytes WithPointRecordsUsed(BaseBytes base, double used) {
  const testing_support::Bytes value = testing_support::MbfSingle(used);
  std::copy(value.begin(), value.end(), base.index.begin() + 8);
  return base;
}
// The index header takes 20 bytes and the first line record begins with FirstPoint, so that line's
// LastPoint lies at bytes 24 to 27.
BaseBytes WithLastPoint(BaseBytes base, double last) {
  const testing_support::Bytes value = testing_support::MbfSingle(last);
  std::copy(value.begin(), value.end(), base.index.begin() + 24);
  return base;
}

struct VariantCase {
  const char* id;
  BaseBytes base;
  bool index_present;
  Told told;
  std::optional<BaseVariant> variant;
};

// A length that 16 divides fits both variants, and the index must decide: 128 bytes are 8 map or
// 16 drawing records, and a count of 8 means a map. With the count damaged to 0, the last line's
// end at 8 decides the same way; with that changed to 7, which is neither 8 nor 16, nothing does.
TEST(BaseKind, TheVariantIsToldByTheLengthCheckedAgainstTheIndex) {
  BaseBytes ragged = Drawing(3);
  // 64 + 3 = 67 bytes are no whole number of records of either size.
  ragged.points.resize(ragged.points.size() + 3);
  const VariantCase cases[] = {
      {"an odd number of 8-byte records", Drawing(4), true, Told::kEightByteRecords, BaseVariant::kDrawing},
      {"even 8-byte records counted by PointRecordsUsed", Drawing(3), true, Told::kPointRecordsUsed,
       BaseVariant::kDrawing},
      {"16-byte records counted by PointRecordsUsed", Map(), true, Told::kPointRecordsUsed,
       BaseVariant::kMap},
      {"a damaged PointRecordsUsed: the last line's end tells", WithPointRecordsUsed(Map(), 0), true,
       Told::kHighestLastPoint, BaseVariant::kMap},
      {"a drawing base with a damaged PointRecordsUsed", WithPointRecordsUsed(Drawing(3), 3), true,
       Told::kHighestLastPoint, BaseVariant::kDrawing},
      {"neither tells", WithLastPoint(WithPointRecordsUsed(Map(), 0), 7), true, Told::kCannotTell,
       std::nullopt},
      {"no whole records", ragged, true, Told::kNotWholeRecords, std::nullopt},
      {"no index file", Map(), false, Told::kCannotTell, std::nullopt},
      {"an empty base", BaseBytes{{}, {}}, true, Told::kCannotTell, std::nullopt},
  };
  for (const VariantCase& row : cases) {
    platform::MemoryFileSystem files;
    if (row.index_present) files.Put("B.NDX", row.base.index);
    files.Put("B.LSF", row.base.points);
    const core::VariantEvidence evidence = core::TellVariantOfBase(files, "B");
    EXPECT_EQ(evidence.told, row.told) << row.id;
    EXPECT_EQ(evidence.variant, row.variant) << row.id;
    EXPECT_EQ(files.Has("B.NDX"), row.index_present) << row.id << ": nothing created";
  }
  // With neither file there, asking must not create one.
  platform::MemoryFileSystem none;
  EXPECT_EQ(core::TellVariantOfBase(none, "B").told, Told::kCannotTell);
  EXPECT_TRUE(none.Names().empty());
}

struct NameCase {
  const char* given;
  const char* present;  // the base whose files exist
  const char* named;
};

// The extension is dropped in upper, lower or mixed case, and even when no such base exists
// (GONE). It stays when a base of the full name is there, when it is a foreign one such as .SHP,
// and when nothing would be left before it.
TEST(BaseKind, ANameWithItsExtensionNamesTheBaseWithout) {
  const NameCase cases[] = {
      {"COAST", "COAST", "COAST"},     {"COAST.NDX", "COAST", "COAST"}, {"coast.lsf", "coast", "coast"},
      {"COAST.Ndx", "COAST", "COAST"}, {"A.NDX", "A.NDX", "A.NDX"},  // a base whose name ends in .NDX
      {"GONE.NDX", "COAST", "GONE"},   {"X.SHP", "COAST", "X.SHP"},     {".NDX", "COAST", ".NDX"},
  };
  for (const NameCase& row : cases) {
    platform::MemoryFileSystem files;
    const BaseBytes base = Drawing(1);
    files.Put(std::string(row.present) + ".NDX", base.index);
    files.Put(std::string(row.present) + ".LSF", base.points);
    EXPECT_EQ(core::BaseNamed(files, row.given), row.named) << row.given;
  }
}

}  // namespace
