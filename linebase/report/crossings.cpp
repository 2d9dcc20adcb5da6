#include "linebase/report/crossings.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace linebase {
namespace {

// Pairs of stretches this small are tested pair by pair, without a tree.
constexpr std::size_t kPairsWithoutTree = 256;
constexpr std::size_t kNodeCapacity = 10;  // entries of a node of the STRtree

// Kept for the failure it goes with (no exception may pass through GEOS).
void KeepMessage(const char* message, void* kept) {
  *static_cast<std::string*>(kept) = message != nullptr ? message : "";
}

}  // namespace

// The segments' envelopes in a GEOS STRtree; the segments are not copied.
class SegmentCrossings::Tree {
 public:
  Tree(GEOSContextHandle_t context, const std::vector<Segment>& segments)
      : context_(context), tree_(GEOSSTRtree_create_r(context, kNodeCapacity)) {
    for (const Segment& segment : segments) {
      // The tree keeps a copy of the envelope, not the geometry.
      Envelope envelope(context_, segment);
      GEOSSTRtree_insert_r(context_, tree_, envelope.geometry, const_cast<Segment*>(&segment));
    }
  }
  ~Tree() { GEOSSTRtree_destroy_r(context_, tree_); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // The segments whose envelopes meet that of the given one.
  const std::vector<const Segment*>& Near(const Segment& segment) {
    found_.clear();
    Envelope envelope(context_, segment);
    GEOSSTRtree_query_r(context_, tree_, envelope.geometry, &Tree::Found, this);
    return found_;
  }

 private:
  struct Envelope {
    Envelope(GEOSContextHandle_t context, const Segment& s)
        : context(context),
          geometry(GEOSGeom_createRectangle_r(context, std::min(s.x0, s.x1), std::min(s.y0, s.y1),
                                              std::max(s.x0, s.x1), std::max(s.y0, s.y1))) {}
    ~Envelope() { GEOSGeom_destroy_r(context, geometry); }
    GEOSContextHandle_t context;
    GEOSGeometry* geometry;
  };

  static void Found(void* item, void* self) {
    static_cast<Tree*>(self)->found_.push_back(static_cast<const Segment*>(item));
  }

  GEOSContextHandle_t context_;
  GEOSSTRtree* tree_;
  std::vector<const Segment*> found_;
};

SegmentCrossings::SegmentCrossings() : context_(GEOS_init_r()) {
  GEOSContext_setErrorMessageHandler_r(context_, &KeepMessage, &error_);
}

SegmentCrossings::~SegmentCrossings() { GEOS_finish_r(context_); }

std::optional<MeetingPoint> SegmentCrossings::Meet(const Segment& a, const Segment& b) const {
  const auto same = [](double x0, double y0, double x1, double y1) { return x0 == x1 && y0 == y1; };
  if (same(a.x0, a.y0, b.x0, b.y0) || same(a.x0, a.y0, b.x1, b.y1) || same(a.x1, a.y1, b.x0, b.y0) ||
      same(a.x1, a.y1, b.x1, b.y1)) {
    return std::nullopt;
  }
  MeetingPoint at{};
  const int met =
      GEOSSegmentIntersection_r(context_, a.x0, a.y0, a.x1, a.y1, b.x0, b.y0, b.x1, b.y1, &at.x, &at.y);
  if (met == 0) throw std::runtime_error("GEOS: " + error_);
  if (met != 1) return std::nullopt;
  return at;
}

void SegmentCrossings::EachPair(
    const std::vector<Segment>& segments,
    const std::function<void(const Segment&, const Segment&, MeetingPoint)>& visit) const {
  Tree tree(context_, segments);
  for (const Segment& a : segments) {
    for (const Segment* b : tree.Near(a)) {
      if (b <= &a) continue;  // each pair once
      if (const std::optional<MeetingPoint> at = Meet(a, *b)) visit(a, *b, *at);
    }
  }
}

bool SegmentCrossings::AnyMeet(const std::vector<Segment>& first, const std::vector<Segment>& second) const {
  if (first.size() * second.size() <= kPairsWithoutTree) {
    for (const Segment& a : first) {
      for (const Segment& b : second) {
        if (Meet(a, b)) return true;
      }
    }
    return false;
  }
  Tree tree(context_, second);
  for (const Segment& a : first) {
    for (const Segment* b : tree.Near(a)) {
      if (Meet(a, *b)) return true;
    }
  }
  return false;
}

}  // namespace linebase
