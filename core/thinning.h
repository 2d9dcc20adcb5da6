#pragma once

// Douglas-Peucker thinning driven by an explicit stack of pending floaters,
// with squared distances throughout and one extra first split for lines that
// are not closed. Written once over the coordinate type: float for drawing
// bases, double for map bases; every quantity is held and computed in that
// type, so single-precision results are the real single-precision results.
// Compiled for both in thinning.cpp (one thread) and threaded_thinning.cpp
// (the threads of the run); the farthest-point search they share is in
// farthest_point.h and point_boxes.h, their common steps in
// thinning_steps.h.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/line_buffer.h"
#include "core/line_kind.h"
#include "platform/console.h"

namespace core {

template <typename T>
class PointBoxes;

// How the thinning of one long line uses the threads of the run. After a
// split the two parts are independent: when both are long they are thinned
// as parallel tasks. The farthest point of a long segment is searched in
// parallel parts. The kept points are the same whatever the schedule: the
// splits are those of the thinning on one thread.
struct LineThreads {
  bool enabled = false;                  // off: every line is thinned on the calling thread
  std::int32_t line_points = 1 << 15;    // lines this long or longer use threads
  std::int32_t part_points = 1 << 13;    // a split whose two parts are both this long makes a task
  std::int32_t scan_points = 1 << 16;    // interior points from which a search runs in parts
  std::int32_t search_budget = 1 << 14;  // points such a search scans through the boxes before it does
};

// The stack and kept list of one ThinLine call, kept between calls so that
// thinning a line allocates nothing once the longest line has been seen.
class ThinningWorkspace {
 public:
  explicit ThinningWorkspace(platform::Console& console, LineThreads threads = {});
  ~ThinningWorkspace();

  // The indices in the line last thinned by ThinLine or ThinByPieces (or
  // ThinByKind of a whole-line or piece kind) of the points it kept, in
  // their order: as many as the points it left.
  const std::int32_t* KeptIndices() const { return kept_.data(); }

  template <typename T>
  friend void ThinPiece(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work,
                        std::int32_t first, std::int32_t kept_at);
  template <typename T>
  friend void ThinLineWithThreads(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work,
                                  std::int32_t first, std::int32_t kept_at);
  template <typename T>
  friend void ThinLine(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work);
  template <typename T>
  friend void ThinByPieces(T* x, T* y, std::int32_t& count, T squared_tolerance, ThinningWorkspace& work);

 private:
  void Reset(std::int32_t capacity) {
    if (stack_.size() < static_cast<std::size_t>(capacity)) stack_.resize(static_cast<std::size_t>(capacity));
    capacity_ = capacity;
    stack_top_ = 0;
  }
  // Room for the kept indices of a line of count points.
  void ReserveKept(std::int32_t count) {
    if (kept_.size() < static_cast<std::size_t>(count)) kept_.resize(static_cast<std::size_t>(count));
  }
  void Push(std::int32_t value) {
    if (stack_top_ >= capacity_) {
      console_.PrintLine("****** INTERNAL ERROR THE STACK HAS OVERFLOWED ");
      return;
    }
    stack_[static_cast<std::size_t>(stack_top_++)] = value;
  }
  void Pop(std::int32_t& target) {
    if (stack_top_ < 1) {
      console_.PrintLine(" **** INTERNAL ERROR - THE STACK HAS UNDERFLOWED ");
      return;
    }
    target = stack_[static_cast<std::size_t>(--stack_top_)];
  }
  void Peek(std::int32_t& target) {
    if (stack_top_ < 1) {
      console_.PrintLine(" **** INTERNAL ERROR - STACK UNDERFLOW");
      return;
    }
    target = stack_[static_cast<std::size_t>(stack_top_ - 1)];
  }
  bool StackEmpty() const { return stack_top_ <= 0; }

  // Builds the boxes of the points of the line x, y of n points.
  template <typename T>
  const PointBoxes<T>* BuildBoxes(const T* x, const T* y, std::int32_t n);

  platform::Console& console_;
  LineThreads threads_;
  std::vector<std::int32_t> stack_;
  std::vector<std::int32_t> kept_;        // the kept indices of the line
  std::vector<std::uint8_t> kept_marks_;  // with threads: 1 for each kept point
  // Made for the first line long enough to need them.
  std::unique_ptr<PointBoxes<float>> float_boxes_;
  std::unique_ptr<PointBoxes<double>> double_boxes_;
  std::int32_t capacity_ = 0;
  std::int32_t stack_top_ = 0;
};

// ThinLine: removes the points of x[0..n-1], y[0..n-1] that lie strictly
// within the tolerance of the simplified line; the kept points are compacted
// in place, in their order, and n becomes their count. The first and the
// last point are always kept. Indices count from 0. A long line is thinned on
// the threads of the run when the workspace allows it.
template <typename T>
void ThinLine(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work);

// Thinning by pieces (piece codes): a piece runs from its first point to
// PieceEnd; each piece is thinned alone and the kept pieces are joined again in
// their order. A single point left after the last closed piece is kept as a
// piece of its own.
template <typename T>
void ThinByPieces(T* x, T* y, std::int32_t& count, T squared_tolerance, ThinningWorkspace& work);

// The thinning a line's kind asks for: whole-line codes as one line, piece
// codes by pieces; copied codes are left as they are.
template <typename T>
void ThinByKind(LineKind kind, LineBuffer<T>& line, T squared_tolerance, ThinningWorkspace& work);

// ThinLine of a piece of a line that starts at its point first: the indices
// of the points kept, first + their index in the piece, are stored from
// kept_at on in the workspace's kept indices, which have room for them.
template <typename T>
void ThinPiece(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work, std::int32_t first,
               std::int32_t kept_at);

// ThinPiece of a long piece on the threads of the run: the same kept points,
// in the same order.
template <typename T>
void ThinLineWithThreads(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work,
                         std::int32_t first, std::int32_t kept_at);

}  // namespace core
