// Points of one polygon or point object by point mode.
#include "GetPointFuctions_Polygon.h"

#include <utility>

#include "c4d_neighbor.h"

namespace {

// The centre of a polygon: the mean of its three or four corners.
Vector PolygonCentre(const Vector* p, const CPolygon& poly) {
  if (poly.c == poly.d) return (p[poly.a] + p[poly.b] + p[poly.c]) * 0.3333333333333333;
  return (p[poly.a] + p[poly.b] + p[poly.c] + p[poly.d]) * 0.25;
}

// The neighbourhood and the face table of a polygon object, freed with the object of this type.
struct Faces {
  Neighbor neighbor;
  Int32 faceCount = 0;
  Int32* faceOf = nullptr;
  ~Faces() { DeleteMem(faceOf); }
  // False when the object has no polygons, its neighbourhood cannot be built or its face table cannot be had.
  bool Init(const PolygonObject& op, const CPolygon* polys, Int32 polyCount, Int32 pointCount) {
    if (!polys || polyCount <= 0) return false;
    if (!neighbor.Init(pointCount, polys, polyCount)) return false;
    return op.GetPolygonTranslationMap(faceCount, faceOf);
  }
};

// Sums each face's polygon centres in increasing polygon order. When the per-face sums cannot be had, no face
// point can be formed and every one is left out.
void FaceCentres(const Faces& faces, const Vector* points, const CPolygon* polys, Int32 polyCount,
                 const Matrix& toFrame, PointArray& out) {
  const Int32 faceCount = faces.faceCount > 0 ? faces.faceCount : 0;
  BaseArray<Vector> sums;
  BaseArray<Int32> counts;
  if (!sums.Resize(faceCount) || !counts.Resize(faceCount)) return;
  for (Int32 j = 0; j < polyCount; ++j) {
    const Int32 f = faces.faceOf[j];
    if (f < 0 || f >= faceCount) continue;
    sums[f] += toFrame * PolygonCentre(points, polys[j]);
    ++counts[f];
  }
  for (Int32 f = 0; f < faceCount; ++f)
    out.Append(counts[f] == 0 ? Vector() : sums[f] * (1.0 / static_cast<Float>(counts[f])));
}

void EdgeMidpoints(const Faces& faces, const Vector* points, const CPolygon* polys, Int32 polyCount,
                   const Matrix& toFrame, PointArray& out) {
  for (Int32 j = 0; j < polyCount; ++j) {
    const PolyInfo* info = faces.neighbor.GetPolyInfo(j);
    if (!info) continue;
    const CPolygon& poly = polys[j];
    for (Int32 side = 0; side < 4; ++side) {
      if (info->mark[side]) continue;  // another polygon names this edge
      if (side == 2 && poly.c == poly.d) continue;  // a triangle has no third side
      const Int32 across = info->face[side];
      if (across >= 0 && across < polyCount && faces.faceOf[across] == faces.faceOf[j]) continue;  // inside an N-gon
      const Vector& u = points[poly[side]];
      const Vector& v = points[poly[(side + 1) & 3]];
      out.Append(toFrame * ((u + v) * 0.5));
    }
  }
}

}  // namespace

void GetPolygonObjectElementPositions(BaseObject* op, Int32 mode, const Matrix& frameMatrix, PointArrayList& out) {
  if (!op) return;
  const Matrix toFrame = ~frameMatrix * op->GetMg();
  const auto* points = static_cast<const Vector*>(op->GetTagDataR(Tpoint));
  const Int32 pointCount = points ? op->GetTagDataCount(Tpoint) : 0;
  PointArray result;
  switch (mode) {
    case PolygonPointMode::AllPoints:
      for (Int32 i = 0; i < pointCount; ++i) result.Append(toFrame * points[i]);
      break;
    case PolygonPointMode::ObjectPosition:
      result.Append(~frameMatrix * op->GetMg().off);
      break;
    case PolygonPointMode::EdgeMidpoints:
    case PolygonPointMode::FaceCenters: {
      if (op->GetType() != Opolygon) return;
      const auto* polygonObject = dynamic_cast<const PolygonObject*>(op);
      const auto* polys = static_cast<const CPolygon*>(op->GetTagDataR(Tpolygon));
      const Int32 polyCount = polys ? op->GetTagDataCount(Tpolygon) : 0;
      Faces faces;
      if (!polygonObject || !faces.Init(*polygonObject, polys, polyCount, pointCount)) return;
      if (mode == PolygonPointMode::FaceCenters)
        FaceCentres(faces, points, polys, polyCount, toFrame, result);
      else
        EdgeMidpoints(faces, points, polys, polyCount, toFrame, result);
      break;
    }
    default:
      return;
  }
  AppendPointArray(out, std::move(result));
}
