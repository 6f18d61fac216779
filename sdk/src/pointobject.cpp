#include "c4d_pointobject.h"

#include <memory>
#include <new>

#include "c4d_basetag.h"

bool PointObject::Message(Int32 type, void* data) {
  if (type == MSG_UPDATE) SetDirty(DIRTYFLAGS_DATA);
  return BaseObject::Message(type, data);
}

void PointObject::CopyTo(BaseObject* dest) const {
  BaseObject::CopyTo(dest);
  if (auto* p = dynamic_cast<PointObject*>(dest)) p->points_ = points_;
}

PolygonObject* PolygonObject::Alloc(Int32 pcnt, Int32 vcnt) {
  auto* op = new PolygonObject();
  op->ResizeObject(pcnt, vcnt);
  return op;
}

Bool PolygonObject::ResizeObject(Int32 pcnt, Int32 vcnt) {
  if (pcnt < 0 || vcnt < 0) return false;
  points_.resize(static_cast<size_t>(pcnt));
  polys_.resize(static_cast<size_t>(vcnt));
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
  // Out of memory: no spline, and nothing of it stays behind.
  try {
    std::unique_ptr<SplineObject> sp(new SplineObject());
    sp->GetDataInstance()->SetInt32(SPLINEOBJECT_TYPE, type);
    sp->ResizeObject(pcnt, 0);
    return sp.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Bool SplineObject::ResizeObject(Int32 pcnt, Int32 scnt) {
  if (pcnt < 0 || scnt < 0) return false;
  points_.resize(static_cast<size_t>(pcnt));
  segments_.assign(static_cast<size_t>(scnt), Segment{});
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
  auto* lo = new LineObject();
  lo->points_.resize(static_cast<size_t>(pcnt < 0 ? 0 : pcnt));
  lo->segments_.resize(static_cast<size_t>(scnt < 0 ? 0 : scnt));
  return lo;
}

void LineObject::CopyTo(BaseObject* dest) const {
  PointObject::CopyTo(dest);
  if (auto* p = dynamic_cast<LineObject*>(dest)) p->segments_ = segments_;
}

// The built-in object and tag kinds of the stand-in host. Each kind is one line here.
void RegisterBuiltinObjectKinds() {
  static bool done = false;
  if (done) return;
  done = true;
  ObjectTypes::Add(Opolygon, 0, [] { return new PolygonObject(); });
  ObjectTypes::Add(Ospline, OBJECT_ISSPLINE, [] { return new SplineObject(); });
  ObjectTypes::Add(Oline, 0, [] { return new LineObject(); });
  ObjectTypes::Add(Onull, 0, [] { return ObjectTypes::Plain(Onull); });
}
