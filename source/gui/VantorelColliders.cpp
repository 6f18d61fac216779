// The collision set of a build: copies of the polygon geometry that the paths bounce off, brought to unit axes,
// offset and shelled, restricted to a polygon selection, each with its own ray collider.
#include "Vantorel.h"

#include "c4d_neighbor.h"
#include "c4d_selectiontag.h"
#include "GetPointFuctions.h"
#include "VantorelParams.h"

namespace {

// Gives the object's matrix unit axes and scales its points to match, so that the object keeps its shape in world
// space while distances measured in its own space are world distances. A shear between the axes stays.
void NormalizeAxes(BaseObject* op) {
  Matrix m = op->GetMg();
  const Float l1 = m.v1.GetLength(), l2 = m.v2.GetLength(), l3 = m.v3.GetLength();
  if (l1 == 1.0 && l2 == 1.0 && l3 == 1.0) return;
  if (l1 != 0.0) m.v1 = m.v1 / l1;
  if (l2 != 0.0) m.v2 = m.v2 / l2;
  if (l3 != 0.0) m.v3 = m.v3 / l3;
  op->SetMg(m);
  if (auto* poly = dynamic_cast<PolygonObject*>(op))
    for (Vector& p : poly->Points()) p = Vector(p.x * l1, p.y * l2, p.z * l3);
}

// One normal per point: the normalised mean of the normals cross(b - a, c - a) of the polygons around the point,
// whose fourth corner plays no part. Zero for a point that no polygon uses, and for every point when the polygons
// refer to points the object does not have or the neighbour search cannot be had (then found is false).
std::vector<Vector> VertexNormals(const PolygonObject* poly, Bool& found) {
  const Int32 pointCount = poly->GetPointCount();
  std::vector<Vector> normals(static_cast<size_t>(pointCount));
  Neighbor nb;
  found = nb.Init(pointCount, poly->GetPolygonR(), poly->GetPolygonCount());
  if (!found) return normals;
  const Vector* p = poly->GetPointR();
  const CPolygon* polys = poly->GetPolygonR();
  for (Int32 i = 0; i < pointCount; ++i) {
    Int32* around = nullptr;
    Int32 count = 0;
    nb.GetPointPolys(i, &around, &count);
    if (count == 0) continue;
    Vector sum;
    for (Int32 j = 0; j < count; ++j) {
      const CPolygon& f = polys[around[j]];
      sum += Cross(p[f.b] - p[f.a], p[f.b] - p[f.c]);
    }
    normals[static_cast<size_t>(i)] = -(sum * (1.0 / count)).GetNormalized();
  }
  return normals;
}

// False when memory ran out for some of the points.
Bool AppendTransformed(BaseArray<Vector>& out, const Matrix& t, const PolygonObject* poly) {
  for (const Vector& p : poly->Points())
    if (!out.Append(t * p)) return false;
  return true;
}

}  // namespace

Bool QPXVantorel::BuildColliderSet(BaseObject* op, BaseDocument* doc, const BaseContainer& bc, ColliderSet& set) {
  // The set owns what it holds: anything left from an earlier use goes first.
  ReleaseColliderSet(set);
  // Links: the selection tag (only a polygon selection counts), its object, and the terminator, which is never
  // another generator of this kind.
  auto* tag = dynamic_cast<SelectionTag*>(bc.GetLink(vantorel::PolygonSelection, doc));
  if (tag && tag->GetType() != Tpolygonselection) tag = nullptr;
  BaseObject* tagObject = tag ? tag->GetObject() : nullptr;
  auto* terminator = dynamic_cast<BaseObject*>(bc.GetLink(vantorel::TerminatorObject, doc));
  if (terminator && terminator->GetType() == ID_QPXVANTOREL) terminator = nullptr;

  // Whatever is lost for lack of memory is left out, and the build is then cut short.
  Bool whole = true;
  BaseArray<Int32> sourceKinds;
  Int32 selectionIndex = -1;
  whole = CollectSourceObjects(bc.GetInt32(vantorel::SourceGeo), op, doc, bc, set.sourceClones, sourceKinds,
                               terminator, tagObject, selectionIndex) &&
          whole;
  whole = CollectSourceGeometry(terminator, SourceModeFilter::Polygons, set.terminatorClones, sourceKinds, nullptr,
                                1) &&
          whole;

  // The colliders before shells: source copies, then terminator copies.
  BaseArray<BaseObject*> colliders;
  for (BaseObject* c : set.sourceClones) whole = colliders.Append(c) && whole;
  for (BaseObject* c : set.terminatorClones) whole = colliders.Append(c) && whole;
  const Int sourceCount = set.sourceClones.GetCount();

  if (tag && tagObject) {
    auto* tagPoly = dynamic_cast<PolygonObject*>(tagObject);
    const Int32 polygonCount = tagPoly ? tagPoly->GetPolygonCount() : 0;
    if (set.selectedPolygons.Resize(polygonCount)) {
      UChar* bytes = tag->GetBaseSelect()->ToArray(polygonCount);
      // Without the host's array (out of memory) nothing counts as selected.
      for (Int32 i = 0; i < polygonCount; ++i) set.selectedPolygons[i] = bytes && bytes[i] != 0 ? 1 : 0;
      whole = (bytes || polygonCount == 0) && whole;
      DeleteMem(bytes);
    } else {
      whole = false;
    }
  }

  for (BaseObject* c : colliders) {
    whole = set.colliderObjects.Append(c) && whole;
    NormalizeAxes(c);
  }
  whole = set.selectionColliders.Append(selectionIndex) && whole;

  // Surface offset s and shell w: each collider moves by s + w along its vertex normals, and its shell copy lies at
  // s - w. Normals are taken before anything moves.
  const Float s = bc.GetFloat(vantorel::SurfaceOffset);
  const Float w = bc.GetFloat(vantorel::Shell);
  const Bool visualize = bc.GetBool(vantorel::VisualizeSurface);
  innerSurfacePoints.Flush();
  outerSurfacePoints.Flush();
  if (s != 0.0 || w != 0.0) {
    const Matrix inverseOp = ~op->GetMg();
    for (Int i = 0; i < colliders.GetCount(); ++i) {
      auto* c = dynamic_cast<PolygonObject*>(colliders[i]);
      if (!c) continue;
      Bool normalsFound = false;
      const std::vector<Vector> normals = VertexNormals(c, normalsFound);
      whole = normalsFound && whole;
      const Matrix t = inverseOp * c->GetMg();
      if (w != 0.0) {
        auto* shell = dynamic_cast<PolygonObject*>(c->GetClone(COPYFLAGS_NONE));
        whole = shell && whole;
        if (shell) {
          std::vector<Vector>& pts = shell->Points();
          for (size_t k = 0; k < pts.size(); ++k) pts[k] = (pts[k] + s * normals[k]) + (-w) * normals[k];
          BaseArray<BaseObject*>& owner = i >= sourceCount ? set.terminatorClones : set.shellClones;
          if (!owner.Append(shell)) {
            BaseObject* lost = shell;
            BaseObject::Free(lost);
            whole = false;
          } else {
            whole = set.colliderObjects.Append(shell) && whole;
            if (selectionIndex != -1 && selectionIndex == i)
              whole = set.selectionColliders.Append(static_cast<Int32>(set.colliderObjects.GetCount() - 1)) && whole;
            if (visualize) whole = AppendTransformed(innerSurfacePoints, t, shell) && whole;
          }
        }
      }
      std::vector<Vector>& pts = c->Points();
      for (size_t k = 0; k < pts.size(); ++k) pts[k] = (pts[k] + s * normals[k]) + w * normals[k];
      if (visualize) {
        if (s >= 0.0) whole = AppendTransformed(outerSurfacePoints, t, c) && whole;
        else if (w == 0.0) whole = AppendTransformed(innerSurfacePoints, t, c) && whole;
      }
    }
  }

  // One ray collider per collision object; one that cannot be made stays empty and is made on first use.
  // Each goes into the set before its preparation, which may fail part-way.
  // A collider that cannot take its polygons hits nothing.
  whole = set.rayColliders.Resize(set.colliderObjects.GetCount()) && whole;
  for (Int k = 0; k < set.rayColliders.GetCount(); ++k) {
    set.rayColliders[k] = GeRayCollider::Alloc();
    GeRayCollider* rc = set.rayColliders[k];
    whole = rc && rc->Init(set.colliderObjects[k], false) && whole;
  }
  if (!whole) buildCutShort = true;
  return true;
}

void QPXVantorel::ReleaseColliderSet(ColliderSet& set) { set.Release(); }

void ColliderSet::Release() noexcept {
  for (GeRayCollider*& rc : rayColliders) GeRayCollider::Free(rc);
  for (BaseArray<BaseObject*>* owner : {&sourceClones, &terminatorClones, &shellClones})
    for (BaseObject*& clone : *owner) BaseObject::Free(clone);
  rayColliders.Reset();
  sourceClones.Reset();
  terminatorClones.Reset();
  shellClones.Reset();
  colliderObjects.Reset();
  selectionColliders.Reset();
  selectedPolygons.Reset();
}
