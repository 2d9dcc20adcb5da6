#pragma once

// Segments of lines that cross, found with GEOS: its STRtree gives the pairs
// whose envelopes meet, its segment intersection tells whether and where
// they do.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <geos_c.h>

namespace linebase {

// The segment from point `point` to point + 1 (from 0) of a line, in x, y
// (longitude, latitude in a map base). Never of zero length.
struct Segment {
  double x0, y0, x1, y1;
  std::int64_t line;
  std::int32_t point;
};

struct MeetingPoint {
  double x, y;
};

class SegmentCrossings {
 public:
  SegmentCrossings();
  ~SegmentCrossings();
  SegmentCrossings(const SegmentCrossings&) = delete;
  SegmentCrossings& operator=(const SegmentCrossings&) = delete;

  // Where a and b cross or touch, or overlap (the first point they share),
  // and nothing when they do not meet or share an end point: segments that
  // follow each other in a line, lines that meet at a node.
  std::optional<MeetingPoint> Meet(const Segment& a, const Segment& b) const;

  // Every pair of the segments that meets, a before b in the vector.
  void EachPair(const std::vector<Segment>& segments,
                const std::function<void(const Segment& a, const Segment& b, MeetingPoint at)>& visit) const;

  // Whether a segment of first meets one of second.
  bool AnyMeet(const std::vector<Segment>& first, const std::vector<Segment>& second) const;

 private:
  class Tree;
  GEOSContextHandle_t context_;
  std::string error_;  // GEOS's last message
};

}  // namespace linebase
