/*
 * Implements the point-based objects (polygon, spline and line) and registers them as built-in
 * kinds. Each Alloc builds its object inside AnswerOnFailure, so running out of memory answers
 * null. ResizeObject sets the point count and the polygon or segment count, and answers false when
 * memory runs out. Each CopyTo copies the base parts first and then its own arrays, but only when
 * the destination is of its own kind.
 */
#include "c4d_pointobject.h"

#include <algorithm>
#include <memory>
#include <new>

#include "c4d_basetag.h"
#include "out_of_memory.h"

bool PointObject::Message(Int32 type, void* data) {
  // MSG_UPDATE marks the data dirty before the base class handles the message.
  if (type == MSG_UPDATE) SetDirty(DIRTYFLAGS_DATA);
  return BaseObject::Message(type, data);
}

void PointObject::CopyTo(BaseObject* dest) const {
  BaseObject::CopyTo(dest);
  if (auto* p = dynamic_cast<PointObject*>(dest)) p->points_ = points_;
}

PolygonObject* PolygonObject::Alloc(Int32 pcnt, Int32 vcnt) {
  return AnswerOnFailure<PolygonObject*>(nullptr, [&]() -> PolygonObject* {
    std::unique_ptr<PolygonObject> op(new PolygonObject());
    // Negative counts become 0, and the unique_ptr deletes the object if resizing fails.
    if (!op->ResizeObject(std::max(pcnt, 0), std::max(vcnt, 0))) return nullptr;
    return op.release();
  });
}

Bool PolygonObject::ResizeObject(Int32 pcnt, Int32 vcnt) {
  // Negative counts are refused before anything changes.
  if (pcnt < 0 || vcnt < 0) return false;
  const size_t points = points_.size();
  try {
    // Points are resized first; if the polygon resize then throws, the point array is cut back to
    // at most its old length.
    points_.resize(static_cast<size_t>(pcnt));
    polys_.resize(static_cast<size_t>(vcnt));
  } catch (const std::bad_alloc&) {
    points_.resize(std::min(points, points_.size()));  // shrinking takes no memory
    return false;
  }
  return true;
}

void PolygonObject::CopyTo(BaseObject* dest) const {
  PointObject::CopyTo(dest);
  if (auto* p = dynamic_cast<PolygonObject*>(dest)) {
    p->polys_ = polys_;
    p->ngons_ = ngons_;
    polygonSelection_.CopyTo(&p->polygonSelection_);
  }
}

SplineObject* SplineObject::Alloc(Int32 pcnt, Int32 type) {
  return AnswerOnFailure<SplineObject*>(nullptr, [&]() -> SplineObject* {
    std::unique_ptr<SplineObject> sp(new SplineObject());
    sp->GetDataInstance()->SetInt32(SPLINEOBJECT_TYPE, type);
    if (!sp->ResizeObject(std::max(pcnt, 0), 0)) return nullptr;
    return sp.release();
  });
}

Bool SplineObject::ResizeObject(Int32 pcnt, Int32 scnt) {
  if (pcnt < 0 || scnt < 0) return false;
  const size_t points = points_.size();
  try {
    // The new segments are built separately and swapped in last, so running out of memory leaves
    // the old segments; a successful resize replaces every segment with a default one.
    std::vector<Segment> segments(static_cast<size_t>(scnt), Segment{});
    points_.resize(static_cast<size_t>(pcnt));
    segments_.swap(segments);
  } catch (const std::bad_alloc&) {
    points_.resize(std::min(points, points_.size()));  // shrinking takes no memory
    return false;
  }
  return true;
}

void SplineObject::CopyTo(BaseObject* dest) const {
  PointObject::CopyTo(dest);
  if (auto* p = dynamic_cast<SplineObject*>(dest)) {
    p->segments_ = segments_;
    p->tangents_ = tangents_;
  }
}

LineObject* LineObject::Alloc(Int32 pcnt, Int32 scnt) {
  return AnswerOnFailure<LineObject*>(nullptr, [&]() -> LineObject* {
    std::unique_ptr<LineObject> lo(new LineObject());
    // This sizes the arrays directly instead of calling ResizeObject, and takes negative counts as
    // 0.
    lo->points_.resize(static_cast<size_t>(pcnt < 0 ? 0 : pcnt));
    lo->segments_.resize(static_cast<size_t>(scnt < 0 ? 0 : scnt));
    return lo.release();
  });
}

void LineObject::CopyTo(BaseObject* dest) const {
  PointObject::CopyTo(dest);
  if (auto* p = dynamic_cast<LineObject*>(dest)) p->segments_ = segments_;
}

// The built-in object and tag kinds of the stand-in host. Each kind is one line here.
void RegisterBuiltinObjectKinds() {
  // Guarded so that repeated calls register each kind only once.
  static bool done = false;
  if (done) return;
  done = true;
  ObjectTypes::Add(Opolygon, 0, [] { return new PolygonObject(); });
  ObjectTypes::Add(Ospline, OBJECT_ISSPLINE, [] { return new SplineObject(); });
  ObjectTypes::Add(Oline, 0, [] { return new LineObject(); });
  ObjectTypes::Add(Onull, 0, [] { return ObjectTypes::Plain(Onull); });
}
