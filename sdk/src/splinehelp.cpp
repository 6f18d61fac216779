/*
 * Builds one walkable polyline per segment from a line or spline object, optionally in global
 * space, and keeps running lengths along each. It answers positions along a segment by a fraction
 * of its points or of its length. Storage comes from host memory, so Alloc and Free must be
 * paired.
 */
#include "c4d_splinehelp.h"

#include <algorithm>
#include <memory>
#include <new>

#include "c4d_general.h"
#include "c4d_pointobject.h"

SplineHelp* SplineHelp::Alloc() {
  // The object is built in place in NewMemClear memory, so it must be released with Free, not
  // delete.
  void* storage = NewMemClear(sizeof(SplineHelp));
  return storage ? new (storage) SplineHelp() : nullptr;
}

// Runs the destructor before giving the memory back, and nulls the caller's pointer in every case.
void SplineHelp::Free(SplineHelp*& sh) {
  if (sh) {
    sh->~SplineHelp();
    DeleteMem(sh);
  }
  sh = nullptr;
}

Bool SplineHelp::InitSplineWith(const BaseObject* op, SPLINEHELPFLAGS flags) {
  try {
    // On bad_alloc the partial segments are dropped, so a failed load leaves none.
    return Load(op, flags);
  } catch (const std::bad_alloc&) {
    segments_.clear();
    return false;
  }
}

Bool SplineHelp::Load(const BaseObject* op, SPLINEHELPFLAGS flags) {
  segments_.clear();
  std::unique_ptr<LineObject> owned;
  const PointObject* source = dynamic_cast<const LineObject*>(op);
  std::vector<Segment> table;
  // A line object is read directly; a spline is first turned into its line form at lod 1, owned
  // here until return.
  if (source) {
    table = static_cast<const LineObject*>(source)->Segments();
  } else if (auto* spline = dynamic_cast<const SplineObject*>(op)) {
    owned.reset(spline->GetLineObject(nullptr, 1.0));
    if (!owned) return false;
    source = owned.get();
    table = owned->Segments();
  } else {
    return false;
  }
  const std::vector<Vector>& points = source->Points();
  // Without a table, all points form one segment whose closed state comes from the object's data.
  if (table.empty())
    table.push_back(Segment{static_cast<Int32>(points.size()), op->GetDataInstance()->GetBool(SPLINEOBJECT_CLOSED)});
  const Matrix mg = (flags & SPLINEHELPFLAGS::GLOBALSPACE) ? op->GetMg() : Matrix();
  size_t start = 0;
  for (const Segment& seg : table) {
    // Negative counts become zero and counts past the remaining points are cut.
    const size_t cnt = std::min(static_cast<size_t>(std::max(seg.cnt, 0)), points.size() - start);
    Run run;
    for (size_t i = 0; i < cnt; ++i) run.corners.push_back(mg * points[start + i]);
    // A closed run repeats its first corner so the closing edge is walked too.
    if (seg.closed && cnt > 1) run.corners.push_back(run.corners.front());
    Float total = 0.0;
    for (size_t i = 0; i < run.corners.size(); ++i) {
      if (i > 0) total += (run.corners[i] - run.corners[i - 1]).GetLength();
      // lengths[i] is the distance from the first corner to corner i; corners (0,0,0), (3,0,0),
      // (3,4,0) give 0, 3, 7.
      run.lengths.push_back(total);
    }
    segments_.push_back(std::move(run));
    start += cnt;
  }
  // True when the source had any points, even if some went unused by the table.
  return !points.empty();
}

Vector SplineHelp::GetPosition(Float offset, Int32 segment, Bool realoffset, Bool) const {
  if (segment < 0 || segment >= GetSegmentCount()) return Vector();
  const Run& run = segments_[static_cast<size_t>(segment)];
  if (run.corners.empty()) return Vector();
  if (run.corners.size() == 1) return run.corners.front();
  const Float t = std::clamp(offset, 0.0, 1.0);
  const size_t pieces = run.corners.size() - 1;
  size_t piece = 0;
  Float within = 0.0;
  // By length: offset 0.5 on lengths 0, 3, 7 seeks 3.5, lands on piece 1, and gives within =
  // (3.5-3)/4 = 0.125.
  if (realoffset && run.lengths.back() > 0.0) {
    const Float at = t * run.lengths.back();
    // The last piece whose start lies at or before the length asked for.
    piece = static_cast<size_t>(std::upper_bound(run.lengths.begin(), run.lengths.end(), at) - run.lengths.begin());
    // One back from upper_bound is the piece holding the target; the cap keeps offset 1 on the
    // last piece.
    piece = std::min(piece == 0 ? 0 : piece - 1, pieces - 1);
    const Float len = run.lengths[piece + 1] - run.lengths[piece];
    within = len > 0.0 ? (at - run.lengths[piece]) / len : 0.0;
  } else {
    // By point count, each piece gets an equal share of the offset; 3 corners and offset 0.75 give
    // piece 1, within 0.5.
    const Float at = t * static_cast<Float>(pieces);
    piece = std::min(static_cast<size_t>(at), pieces - 1);
    within = at - static_cast<Float>(piece);
  }
  const Vector& a = run.corners[piece];
  const Vector& b = run.corners[piece + 1];
  return a + (b - a) * within;
}
