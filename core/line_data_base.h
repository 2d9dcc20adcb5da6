#pragma once

// The line data base: an index file (base.NDX, 20-byte records: a header
// record, then one record per line) and a point file (base.LSF: a header
// block, four control points, then one record per point). Every number is
// MBF. The map variant (KELVO bases) holds latitude and longitude as MBF
// doubles in 16-byte point records, the drawing variant (PIRANE bases) x and
// y as MBF singles in 8-byte records; both are this one template, over the
// coordinate type (double for map bases, float for drawing bases).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/coordinate_order.h"
#include "core/line_buffer.h"
#include "core/line_records.h"
#include "core/mbf.h"
#include "platform/failure.h"
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "platform/record_file.h"

namespace core {

constexpr std::size_t kIndexRecordLength = 20;
// Point records 1 to 5 hold the header block and the four control points.
constexpr float kReservedPointRecords = 5.0f;
template <typename T>
struct BaseHeaders {
  static constexpr std::size_t kPointRecordLength = 2 * Mbf<T>::kBytes;
  float LineCount = 0;
  float ReservedPointRecords = 0;
  float PointRecordsUsed = 0;
  // Bytes 12-19 of index record 1 as stored, for tools that show them. Not
  // written back: an output's bytes 12-19 repeat the last line record written.
  std::array<std::uint8_t, 8> IndexHeaderTail{};
  // Not interpreted: copied byte for byte from input to output.
  std::array<std::uint8_t, kPointRecordLength> PointHeaderBlock{};
  std::array<CoordinatePair<T>, 4> ControlPoints{};
};

// How the points of a line were read.
struct LinePointsRead {
  std::int32_t count = 0;
  // The range ran past the last record of the point file, or past the last
  // record number a single can address (at_record_limit); count points were
  // read up to there.
  bool cut = false;
  bool at_record_limit = false;
  std::int64_t last_record_read = 0;
};

template <typename T>
class LineDataBase {
 public:
  static constexpr std::size_t kPointRecordLength = 2 * Mbf<T>::kBytes;
  enum class Use { kInput, kOutput };

  // OpenLineDataBase: base.NDX and base.LSF, the name exactly as typed. An
  // input base is opened for reading only; a missing file is created empty.
  // An output base is written into new partial files that replace the old
  // base only when Close puts them in place, whole: until then an old base
  // of that name stays as it was, and a base abandoned (a failure) leaves it
  // so. A second run into the same output base is refused
  // (platform::FileInUse).
  LineDataBase(platform::FileSystem& files, const std::string& base_name, Use use)
      : replacement_(use == Use::kOutput ? std::make_unique<platform::FileReplacement>(files) : nullptr),
        index_(Open(files, base_name + ".NDX"), kIndexRecordLength),
        points_(Open(files, base_name + ".LSF"), kPointRecordLength) {}

  // Index record 1, point record 1, point records 2 to 5, in that order.
  BaseHeaders<T> ReadBaseHeaders() {
    BaseHeaders<T> headers;
    std::uint8_t record[kIndexRecordLength];
    index_.Read(1, record);
    headers.LineCount = MbfSingleToFloat(record);
    headers.ReservedPointRecords = MbfSingleToFloat(record + 4);
    headers.PointRecordsUsed = MbfSingleToFloat(record + 8);
    std::copy(record + 12, record + 20, headers.IndexHeaderTail.begin());
    points_.Read(1, headers.PointHeaderBlock.data());
    for (std::size_t i = 0; i < 4; ++i) headers.ControlPoints[i] = ReadPoint(static_cast<float>(i + 2));
    return headers;
  }

  // Index record line + 1; the record number is formed in single precision.
  LineIndexRecord ReadLineIndex(float line) {
    std::uint8_t record[kIndexRecordLength];
    index_.Read(RecordNumber(line + 1.0f, index_.Name()), record);
    return LineIndexRecord{MbfSingleToFloat(record), MbfSingleToFloat(record + 4),
                           MbfSingleToFloat(record + 8), MbfSingleToFloat(record + 12),
                           MbfSingleToFloat(record + 16)};
  }

  // Line records present in the index file (a partly present last record
  // counts), whatever its header claims.
  std::int64_t LineRecordsPresent() const { return std::max<std::int64_t>(index_.RecordsPresent() - 1, 0); }
  std::int64_t PointRecordsPresent() const { return points_.RecordsPresent(); }

  // The lines a pass visits: 1 ... LinesToVisit(LineCount).
  std::int64_t LinesToVisit(float line_count) const {
    return core::LinesToVisit(line_count, LineRecordsPresent());
  }

  // Where the files end short of what the format and LineCount ask.
  BaseDamage Damage(float line_count) const {
    return DamageOfBase(line_count, index_.RecordsPresent(), index_.EndsInsideARecord(),
                        points_.RecordsPresent(), points_.EndsInsideARecord());
  }

  CoordinatePair<T> ReadPoint(float record_number) {
    std::uint8_t record[kPointRecordLength];
    points_.Read(RecordNumber(record_number, points_.Name()), record);
    return DecodePointRecord(record);
  }

  // One point record of kPointRecordLength bytes.
  static CoordinatePair<T> DecodePointRecord(const std::uint8_t* record) {
    return {Mbf<T>::Decode(record), Mbf<T>::Decode(record + Mbf<T>::kBytes)};
  }

  // The points FirstPoint ... LastPoint of a line whose point numbers are
  // both positive (any state but kNonPositive), visited as the filters visit
  // them: J = FirstPoint, then J + 1 in single precision, while J <=
  // LastPoint, each J rounded to its record. A line is read whole, however
  // long, but never past the last record of the point file nor past the last
  // record number a single addresses: a damaged range cannot ask for points
  // the file does not hold. A kRecordZero range stops the run with "Bad
  // record number: IN.NDX" (the index file holds the number); a kReversed
  // one reads nothing (and counts as cut when FirstPoint is whole and
  // LastPoint lies past the end of the point file).
  LinePointsRead ReadLinePoints(const LineIndexRecord& line, LineBuffer<T>& buffer) {
    const LinePointsRead read = ReadLinePoints(line, buffer.first, buffer.second);
    buffer.count = read.count;
    return read;
  }

  LinePointsRead ReadLinePoints(const LineIndexRecord& line, std::vector<T>& first, std::vector<T>& second) {
    const LinePointsRead read = ReadLinePointRecords(line, bytes_);
    DecodePointRecords(bytes_.data(), read.count, first, second);
    return read;
  }

  // The point records of ReadLinePoints as stored, one after the other, not
  // yet decoded: records holds read.count records of kPointRecordLength
  // bytes.
  LinePointsRead ReadLinePointRecords(const LineIndexRecord& line, std::vector<std::uint8_t>& records) {
    LinePointsRead read;
    if (const std::optional<LinePointsRead> whole = WholeRange(line)) {
      // Whole point numbers: consecutive records, read as one run.
      read = *whole;
      records.resize(static_cast<std::size_t>(read.count) * kPointRecordLength);
      if (read.count > 0) {
        points_.ReadRun(read.last_record_read - read.count + 1, static_cast<std::size_t>(read.count),
                        records.data());
      }
      return read;
    }
    // Fractional point numbers: each J rounds to its own record.
    const std::int64_t present = points_.RecordsPresent();
    const float start = line.FirstPoint;
    const float last = line.LastPoint;
    records.clear();
    for (float j = start; j <= last;) {
      const std::int64_t record = RecordNumber(j, index_.Name());
      if (record > present) {
        read.cut = true;
        break;
      }
      records.resize(records.size() + kPointRecordLength);
      points_.Read(record, records.data() + records.size() - kPointRecordLength);
      ++read.count;
      read.last_record_read = record;
      const float next = j + 1.0f;
      if (next == j) {
        read.cut = read.at_record_limit = next <= last;
        break;
      }
      j = next;
    }
    return read;
  }

  // The first and the last of the points ReadLinePoints reads, without those
  // between them where the point numbers are whole; none when it reads none.
  std::optional<std::array<CoordinatePair<T>, 2>> ReadLineEnds(const LineIndexRecord& line) {
    std::uint8_t record[kPointRecordLength];
    if (const std::optional<LinePointsRead> whole = WholeRange(line)) {
      if (whole->count == 0) return std::nullopt;
      points_.Read(whole->last_record_read - whole->count + 1, record);
      const CoordinatePair<T> first = DecodePointRecord(record);
      points_.Read(whole->last_record_read, record);
      return std::array<CoordinatePair<T>, 2>{first, DecodePointRecord(record)};
    }
    const LinePointsRead read = ReadLinePointRecords(line, ends_);
    if (read.count == 0) return std::nullopt;
    return std::array<CoordinatePair<T>, 2>{
        DecodePointRecord(ends_.data()),
        DecodePointRecord(ends_.data() + static_cast<std::size_t>(read.count - 1) * kPointRecordLength)};
  }

  // count point records into first and second, grown as needed.
  static void DecodePointRecords(const std::uint8_t* records, std::int32_t count, std::vector<T>& first,
                                 std::vector<T>& second) {
    Reserve(first, second, count);
    for (std::int32_t k = 0; k < count; ++k) {
      const CoordinatePair<T> point =
          DecodePointRecord(records + static_cast<std::size_t>(k) * kPointRecordLength);
      first[k] = point.first;
      second[k] = point.second;
    }
  }

  // The output side. Overflow stops the run when MBF cannot hold a value.
  void WritePoint(float record_number, T first, T second) {
    std::uint8_t record[kPointRecordLength];
    Encode(first, record);
    Encode(second, record + Mbf<T>::kBytes);
    points_.Write(RecordNumber(record_number, points_.Name()), record);
  }

  // count points into consecutive records from first_record (a whole record
  // number below 2^24), as WritePoint would store them one by one.
  void WritePoints(float first_record, const T* first, const T* second, std::int32_t count) {
    if (count <= 0) return;
    bytes_.resize(static_cast<std::size_t>(count) * kPointRecordLength);
    WritePointRecords(first_record, bytes_.data(), count,
                      EncodePointRecords(first, second, count, bytes_.data()));
  }

  // Point records made by EncodePointRecords; when it found a value that MBF
  // cannot hold (encoded false), the run stops with "Overflow" as WritePoints
  // would, and nothing is written.
  void WritePointRecords(float first_record, const std::uint8_t* records, std::int32_t count, bool encoded) {
    if (!encoded) RefuseValue(points_);
    if (count > 0)
      points_.WriteRun(RecordNumber(first_record, points_.Name()), static_cast<std::size_t>(count), records);
  }

  // count points as point records; false, and the records unfinished, when
  // MBF cannot hold one of the values.
  static bool EncodePointRecords(const T* first, const T* second, std::int32_t count, std::uint8_t* records) {
    for (std::int32_t k = 0; k < count; ++k) {
      std::uint8_t* record = records + static_cast<std::size_t>(k) * kPointRecordLength;
      if (!Mbf<T>::Encode(first[k], record) || !Mbf<T>::Encode(second[k], record + Mbf<T>::kBytes))
        return false;
    }
    return true;
  }

  // Index record line + 1. The index buffer persists between writes: bytes
  // 12-19 of the header written at the finish repeat those of the last line
  // record written.
  void WriteLineIndex(float line, const LineIndexRecord& record) {
    EncodeSingle(record.FirstPoint, index_buffer_.data());
    EncodeSingle(record.LastPoint, index_buffer_.data() + 4);
    EncodeSingle(record.LineCode, index_buffer_.data() + 8);
    EncodeSingle(record.Auxiliary1, index_buffer_.data() + 12);
    EncodeSingle(record.Auxiliary2, index_buffer_.data() + 16);
    index_.Write(RecordNumber(line + 1.0f, index_.Name()), index_buffer_.data());
  }

  // Point record 1 (the header block) and point records 2 to 5 (the control
  // points), then bytes 0-11 of index record 1. The index header tells how
  // many records are valid, so it is stored last, once every line record and
  // point before it has reached the files: a run that fails on the way (a
  // full disk) never leaves a header that passes the base for complete.
  void WriteBaseHeaders(const BaseHeaders<T>& headers) {
    points_.Write(1, headers.PointHeaderBlock.data());
    for (std::size_t i = 0; i < 4; ++i) {
      WritePoint(static_cast<float>(i + 2), headers.ControlPoints[i].first, headers.ControlPoints[i].second);
    }
    EncodeSingle(headers.LineCount, index_buffer_.data());
    EncodeSingle(headers.ReservedPointRecords, index_buffer_.data() + 4);
    EncodeSingle(headers.PointRecordsUsed, index_buffer_.data() + 8);
    points_.Flush();
    index_.Flush();
    index_.Write(1, index_buffer_.data());
    index_.Flush();
  }

  // Closes the files; an output base is put in place first, the index file
  // last (platform::FileReplacement::Commit).
  void Close() {
    points_.Flush();
    index_.Flush();
    if (replacement_) replacement_->Commit();
    points_.Close();
    index_.Close();
  }

  const std::string& IndexFileName() const { return index_.Name(); }

 private:
  std::unique_ptr<platform::ByteFile> Open(platform::FileSystem& files, const std::string& name) {
    return replacement_ ? replacement_->Add(name) : files.OpenForReading(name);
  }

  // How a range of whole point numbers from 1 to 2^24 reads (the records
  // last_record_read - count + 1 ... last_record_read); none for another.
  std::optional<LinePointsRead> WholeRange(const LineIndexRecord& line) const {
    const float start = line.FirstPoint;
    const float last = line.LastPoint;
    if (!(start == std::floor(start) && start >= 1.0f && start <= kLargestExactRecord)) return std::nullopt;
    LinePointsRead read;
    const std::int64_t from = static_cast<std::int64_t>(start);
    std::int64_t to = static_cast<std::int64_t>(std::min(std::floor(last), kLargestExactRecord));
    if (to > points_.RecordsPresent()) {
      to = points_.RecordsPresent();
      read.cut = true;
    } else if (last > kLargestExactRecord) {
      read.cut = read.at_record_limit = true;
    }
    read.count = static_cast<std::int32_t>(std::max<std::int64_t>(to - from + 1, 0));
    read.last_record_read = read.count > 0 ? from + read.count - 1 : 0;
    return read;
  }

  static void Reserve(std::vector<T>& first, std::vector<T>& second, std::int32_t count) {
    if (first.size() < static_cast<std::size_t>(count)) {
      const std::size_t size = std::max<std::size_t>(static_cast<std::size_t>(count), 2 * first.size());
      first.resize(size);
      second.resize(size);
    }
  }

  [[noreturn]] static void RefuseValue(const platform::RecordFile& file) {
    throw platform::RunFailure("Overflow: " + file.Name());
  }
  void Encode(T value, std::uint8_t* bytes) const {
    if (!Mbf<T>::Encode(value, bytes)) RefuseValue(points_);
  }
  void EncodeSingle(float value, std::uint8_t* bytes) const {
    if (!FloatToMbfSingle(value, bytes)) RefuseValue(index_);
  }

  // Declared first: it outlives the record files, and removes the partial
  // files of a base abandoned while it still holds their locks.
  std::unique_ptr<platform::FileReplacement> replacement_;
  platform::RecordFile index_;
  platform::RecordFile points_;
  // Left as zero bytes until the first line record is written.
  std::array<std::uint8_t, kIndexRecordLength> index_buffer_{};
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> ends_;  // a line of fractional point numbers, for ReadLineEnds
};

// Output allocation: lines numbered 1, 2, ... in the order written, their
// points in consecutive point records from record 6. The counters are singles,
// as the index file holds them; a base that would need record numbers beyond
// 2^24, which singles cannot tell apart, is refused rather than overwritten.
template <typename T>
class LineWriter {
 public:
  explicit LineWriter(LineDataBase<T>& output) : output_(output) {}

  float LinesWritten() const { return lines_written_; }
  float PointRecordsUsed() const { return point_records_used_; }

  // A line of count points (possibly none) with the code and auxiliary values
  // of its input record.
  void WriteLine(const T* first, const T* second, std::int32_t count, const LineIndexRecord& line) {
    Write(count, line, [&](float first_record) { output_.WritePoints(first_record, first, second, count); });
  }

  // The same for a line whose points are point records of
  // LineDataBase::EncodePointRecords (encoded as it returned).
  void WriteLineRecords(const std::uint8_t* records, std::int32_t count, bool encoded,
                        const LineIndexRecord& line) {
    Write(count, line,
          [&](float first_record) { output_.WritePointRecords(first_record, records, count, encoded); });
  }

  // The output headers at the finish: the lines and point records written,
  // ReservedPointRecords 5, the input's header block and control points.
  void WriteHeaders(const BaseHeaders<T>& input_headers) {
    BaseHeaders<T> headers = input_headers;
    headers.LineCount = lines_written_;
    headers.ReservedPointRecords = kReservedPointRecords;
    headers.PointRecordsUsed = point_records_used_;
    output_.WriteBaseHeaders(headers);
  }

 private:
  template <typename WritePoints>
  void Write(std::int32_t count, const LineIndexRecord& line, WritePoints write_points) {
    if (lines_written_ + 2.0f > kLargestExactRecord ||
        static_cast<double>(count) > static_cast<double>(kLargestExactRecord - point_records_used_)) {
      throw platform::RunFailure("Overflow: record numbers beyond 16777216 needed in " +
                                 output_.IndexFileName());
    }
    lines_written_ += 1.0f;
    const float first_record = point_records_used_ + 1.0f;
    const float last_record = static_cast<float>(count) + point_records_used_;
    write_points(first_record);
    output_.WriteLineIndex(lines_written_, LineIndexRecord{first_record, last_record, line.LineCode,
                                                           line.Auxiliary1, line.Auxiliary2});
    point_records_used_ += static_cast<float>(count);
  }

  LineDataBase<T>& output_;
  float lines_written_ = 0.0f;
  float point_records_used_ = kReservedPointRecords;
};

using MapDataBase = LineDataBase<double>;
using DrawingDataBase = LineDataBase<float>;

}  // namespace core
