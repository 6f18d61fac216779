// Points of spline and line objects, read from their point tables or sampled along their deformed form.
#include "GetPointFuctions_Spline.h"

#include <algorithm>
#include <utility>

#include "c4d_splinehelp.h"
#include "VantorelOwned.h"

namespace {

// Hands out the points of an object segment by segment: one array per segment, or all of them in one array.
// Segment counts that reach past the points are cut at the last point.
class SegmentSplitter {
 public:
  SegmentSplitter(const BaseObject* op, Int32 pointCount) : pointCount_(pointCount) {
    segments_ = static_cast<const Segment*>(op->GetTagDataR(Tsegment));
    segmentCount_ = segments_ ? op->GetTagDataCount(Tsegment) : 0;
  }

  // Delivers the points pointAt(0), pointAt(1), ... into out.
  template <typename PointAt>
  void Deliver(PointArrayList& out, Bool separateArrays, PointAt pointAt) const {
    if (segmentCount_ <= 0) {
      PointArray all;
      for (Int32 i = 0; i < pointCount_; ++i) all.Append(pointAt(i));
      AppendPointArray(out, std::move(all));
      return;
    }
    PointArray merged;
    Int32 next = 0;
    for (Int32 s = 0; s < segmentCount_; ++s) {
      const Int32 count = std::min(std::max(segments_[s].cnt, 0), pointCount_ - next);
      PointArray segment;
      PointArray& target = separateArrays ? segment : merged;
      for (Int32 k = 0; k < count; ++k) target.Append(pointAt(next + k));
      next += count;
      if (separateArrays) AppendPointArray(out, std::move(segment));
    }
    if (!separateArrays) AppendPointArray(out, std::move(merged));
  }

 private:
  const Segment* segments_ = nullptr;
  Int32 segmentCount_ = 0;
  Int32 pointCount_ = 0;
};

// What mode 2 reads in place of the object: its final, deformed or generated form.
BaseObject* FinalForm(BaseObject* op) {
  if (BaseObject* dc = op->GetDeformCache()) return dc;
  if (BaseObject* cache = op->GetCache()) return cache->GetDeformCache() ? cache->GetDeformCache() : cache;
  return op;
}

constexpr Int32 kPositionOnly = 3;
constexpr Int32 kFinalForm = 2;

}  // namespace

void GetLineElementPositions(BaseObject* op, PointArrayList& out, Matrix frameMatrix, Matrix objectMatrix,
                             Bool separateArrays, Int32 elementMode) {
  if (!op) return;
  const Matrix toFrameInverse = ~frameMatrix;
  if (elementMode == kPositionOnly) {
    PointArray position;
    position.Append(toFrameInverse * op->GetMg().off);
    AppendPointArray(out, std::move(position));
    return;
  }
  if (elementMode == kFinalForm) op = FinalForm(op);
  const auto* points = static_cast<const Vector*>(op->GetTagDataR(Tpoint));
  const Int32 pointCount = points ? op->GetTagDataCount(Tpoint) : 0;
  const Matrix toFrame = toFrameInverse * objectMatrix;
  SegmentSplitter(op, pointCount).Deliver(out, separateArrays, [&](Int32 i) { return toFrame * points[i]; });
}

void GetSplineElementPositions(BaseObject* op, PointArrayList& out, Bool separateArrays, Matrix frameMatrix,
                               Int32 elementMode) {
  if (!op) return;
  BaseObject* cache = op->GetCache();
  BaseObject* deformed = cache ? cache->GetDeformCache() : nullptr;
  if (!deformed) {
    GetLineElementPositions(op, out, frameMatrix, op->GetMg(), separateArrays, elementMode);
    return;
  }
  // The deformed form is sampled in its own space, as many samples as the spline has points of its own.
  const vantorel::Owned<SplineHelp> sampler(SplineHelp::Alloc());
  if (sampler)
    sampler->InitSplineWith(deformed, SPLINEHELPFLAGS::USERDEFORMERS | SPLINEHELPFLAGS::CONTINUECURVE |
                                          SPLINEHELPFLAGS::RETAINLINEOBJECT);
  const Int32 sampleCount = op->GetTagDataR(Tpoint) ? op->GetTagDataCount(Tpoint) : 0;
  const Matrix toFrame = ~frameMatrix * op->GetMg();
  SegmentSplitter(op, sampleCount).Deliver(out, separateArrays, [&](Int32 i) {
    const Float offset = static_cast<Float>(static_cast<Float32>(i) / static_cast<Float32>(sampleCount));
    return toFrame * (sampler ? sampler->GetPosition(offset, 0, true, false) : Vector());
  });
}
