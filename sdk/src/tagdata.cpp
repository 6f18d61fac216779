// The variable tag data of objects: points, polygons, segments and tangents, which the stand-in keeps in the
// point object classes themselves.
#include "c4d_baseobject.h"
#include "c4d_pointobject.h"

namespace {
// Every form of the data: its first entry and the number of entries.
struct TagData {
  const void* data = nullptr;
  Int32 count = 0;
};

template <typename T>
TagData Of(const std::vector<T>& v) {
  return TagData{v.empty() ? nullptr : v.data(), static_cast<Int32>(v.size())};
}

TagData Lookup(const BaseObject* op, Int32 type) {
  switch (type) {
    case Tpoint:
      if (auto* p = dynamic_cast<const PointObject*>(op)) return Of(p->Points());
      break;
    case Tpolygon:
      if (auto* p = dynamic_cast<const PolygonObject*>(op)) return Of(p->Polygons());
      break;
    case Tsegment:
      if (auto* s = dynamic_cast<const SplineObject*>(op))
        return TagData{s->GetSegmentR(), s->GetSegmentCount()};
      if (auto* l = dynamic_cast<const LineObject*>(op)) return Of(l->Segments());
      break;
    case Ttangent:
      if (auto* s = dynamic_cast<const SplineObject*>(op)) return TagData{s->GetTangentR(), s->GetTangentCount()};
      break;
    default: break;
  }
  return TagData{};
}
}  // namespace

const void* BaseObject::GetTagDataR(Int32 type) const { return Lookup(this, type).data; }

Int32 BaseObject::GetTagDataCount(Int32 type) const { return Lookup(this, type).count; }
