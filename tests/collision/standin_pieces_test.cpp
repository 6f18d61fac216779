// Stand-in host pieces the collector and the collision set rely on: the polygon neighbourhood, selections and
// their tags, the in/exclude list, particles and the particle system, smoothing in the ray collider, and the forms
// of a spline.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "c4d_baseselect.h"
#include "c4d_inexclude.h"
#include "c4d_neighbor.h"
#include "c4d_particles.h"
#include "c4d_particlesystem.h"
#include "c4d_selectiontag.h"
#include "c4d_smoothingtag.h"
#include "c4d_splineforms.h"
#include "collision_fixtures.h"

namespace {

// Copies the polygon indices the neighbourhood lists around a point into a vector. A point used by
// no polygon, or one beyond the point count, leaves count at zero and gives an empty vector.
std::vector<Int32> PointPolys(Neighbor& nb, Int32 point) {
  Int32* polys = nullptr;
  Int32 count = 0;
  nb.GetPointPolys(point, &polys, &count);
  return std::vector<Int32>(polys, polys + count);
}

TEST(Neighbor, FindsThePolygonsAroundPointsAndAcrossEdges) {
  CountedPolygon* box = MakeBox();
  Neighbor nb;
  ASSERT_TRUE(nb.Init(box->GetPointCount(), box->GetPolygonR(), box->GetPolygonCount()));
  // Each corner of the box touches three of its six quads.
  EXPECT_EQ(PointPolys(nb, 7), (std::vector<Int32>{1, 3, 5}));
  EXPECT_EQ(PointPolys(nb, 0), (std::vector<Int32>{0, 2, 4}));
  // The six quads name 6 × 4 = 24 polygon edges, and each is shared by two faces, which leaves 12.
  EXPECT_EQ(nb.GetEdgeCount(), 12);
  // Polygon 0 is (0, 2, 3, 1): its edges 0-2, 2-3, 3-1, 1-0 border the -X, +Y, +X and -Y faces.
  const PolyInfo* info = nb.GetPolyInfo(0);
  ASSERT_NE(info, nullptr);
  // face holds, for each of polygon 0's edges in order, the polygon across that edge.
  EXPECT_EQ(std::vector<Int32>(info->face, info->face + 4), (std::vector<Int32>{4, 3, 5, 2}));
  // Polygon 0 comes first, so it is the first to name every one of its edges and none of them is
  // marked.
  for (Bool m : info->mark) EXPECT_FALSE(m);
  // The same edge, seen from the other side, has the same index and is marked: it is named once, unmarked.
  const PolyInfo* minusX = nb.GetPolyInfo(4);  // (0, 4, 6, 2): its edge 3 runs 2-0
  EXPECT_EQ(minusX->face[3], 0);
  EXPECT_EQ(minusX->edge[3], info->edge[0]);
  EXPECT_TRUE(minusX->mark[3]);
  // The box has polygons 0 .. 5, so 6 is one past the end and -1 is below it; both give null, not
  // a record.
  EXPECT_EQ(nb.GetPolyInfo(6), nullptr);
  EXPECT_EQ(nb.GetPolyInfo(-1), nullptr);
  BaseObject* op = box;
  BaseObject::Free(op);
}

TEST(Neighbor, TrianglesUnusedPointsAndBadInput) {
  // A quad and a triangle sharing the edge 1-2; point 4 is used by nothing.
  const CPolygon polys[] = {CPolygon(0, 1, 2, 3), CPolygon(1, 5, 2)};
  Neighbor nb;
  // The point count of 6 includes point 4, which no polygon uses, and point 5, the triangle's
  // apex.
  ASSERT_TRUE(nb.Init(6, polys, 2));
  EXPECT_EQ(PointPolys(nb, 2), (std::vector<Int32>{0, 1}));
  EXPECT_TRUE(PointPolys(nb, 4).empty());
  EXPECT_TRUE(PointPolys(nb, 99).empty());
  const PolyInfo* tri = nb.GetPolyInfo(1);
  // Triangle edges: 1-5, 5-2, the empty c-d, then 2-1 back to a.
  EXPECT_EQ(std::vector<Int32>(tri->face, tri->face + 4), (std::vector<Int32>{-1, -1, -1, 0}));
  // A triangle has c == d, so the slot for its c-d edge gets no edge index.
  EXPECT_EQ(tri->edge[2], -1);
  // The quad's edge 1 runs 1-2, the same edge as the triangle's 2-1, so polygon 1 is across it.
  EXPECT_EQ(nb.GetPolyInfo(0)->face[1], 1);
  // The quad's four edges plus the triangle's three, less the shared edge 1-2, makes six.
  EXPECT_EQ(nb.GetEdgeCount(), 6);

  // Only the polygons of a selection count.
  BaseSelect onlyTriangle;
  onlyTriangle.Select(1);
  ASSERT_TRUE(nb.Init(6, polys, 2, &onlyTriangle));
  // With the selection only polygon 1 is taken in, so point 2 lies on the triangle alone.
  EXPECT_EQ(PointPolys(nb, 2), (std::vector<Int32>{1}));

  // A corner outside the points is refused, and leaves an empty neighbourhood.
  const CPolygon bad[] = {CPolygon(0, 1, 7)};
  // Corner 7 lies beyond the three points, so Init fails and nothing from this or the earlier Init
  // stays behind.
  EXPECT_FALSE(nb.Init(3, bad, 1));
  EXPECT_TRUE(PointPolys(nb, 0).empty());
  EXPECT_EQ(nb.GetPolyInfo(0), nullptr);
  // A negative point count is refused as well.
  EXPECT_FALSE(nb.Init(-1, polys, 2));
}

TEST(Selections, ToArrayGivesOneBytePerElementFromTheHostAllocator) {
  BaseSelect bs;
  bs.Select(1);
  bs.Select(3);
  bs.Select(9);  // beyond the count asked for
  // Toggle clears index 9 again, so only 1 and 3 stay selected and the count is 2.
  bs.Toggle(9);
  EXPECT_EQ(bs.GetCount(), 2);
  UChar* bytes = bs.ToArray(5);
  ASSERT_NE(bytes, nullptr);
  // One byte per index 0 .. 4, set to 1 where selected; the bytes are freed with DeleteMem, the
  // host's allocator.
  EXPECT_EQ(std::vector<UChar>(bytes, bytes + 5), (std::vector<UChar>{0, 1, 0, 1, 0}));
  DeleteMem(bytes);
  EXPECT_EQ(bs.ToArray(-1), nullptr);
  EXPECT_FALSE(bs.Select(-2));
  SetAllocationFailure(0);
  // Once SetAllocationFailure(0) is in force, ToArray must give null rather than a buffer; the -1
  // call comes right after it.
  EXPECT_EQ(bs.ToArray(5), nullptr);
  SetAllocationFailure(-1);
}

TEST(Selections, APolygonSelectionTagTravelsWithACopyOfItsObject) {
  CountedPolygon* box = MakeBox();
  auto* tag = static_cast<SelectionTag*>(box->MakeTag(Tpolygonselection));
  ASSERT_NE(tag, nullptr);
  tag->GetBaseSelect()->Select(2);
  BaseObject* copy = box->GetClone(COPYFLAGS_NO_HIERARCHY);
  auto* copied = dynamic_cast<SelectionTag*>(copy->GetTag(Tpolygonselection));
  ASSERT_NE(copied, nullptr);
  // The clone carries its own copy of the selection tag: the same selected polygon, but not the
  // same BaseSelect.
  EXPECT_TRUE(copied->GetBaseSelect()->IsSelected(2));
  EXPECT_EQ(copied->GetBaseSelect()->GetCount(), 1);
  EXPECT_NE(copied->GetBaseSelect(), tag->GetBaseSelect());
  // A type that is not a selection type gets no SelectionTag.
  EXPECT_EQ(SelectionTag::Alloc(Tsmoothing), nullptr);
  BaseObject::Free(copy);
  BaseObject* op = box;
  BaseObject::Free(op);
}

TEST(InExclude, EntriesResolveInTheirDocumentAndKeepTheirFlags) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* a = BaseObject::Alloc(Onull);
  BaseObject* b = BaseObject::Alloc(Onull);
  doc->InsertObject(a, nullptr);
  doc->InsertObject(b, nullptr);
  BaseObject* loose = BaseObject::Alloc(Onull);
  InExcludeData list;
  EXPECT_TRUE(list.InsertObject(a, 1));
  EXPECT_TRUE(list.InsertObject(loose, 0));
  EXPECT_TRUE(list.InsertObject(b, 3));
  // Inserting an object that is already listed still reports success, but the count stays 3 and a
  // keeps its flags of 1.
  EXPECT_TRUE(list.InsertObject(a, 0));  // already listed
  EXPECT_FALSE(list.InsertObject(nullptr, 0));
  ASSERT_EQ(list.GetObjectCount(), 3);
  EXPECT_EQ(list.ObjectFromIndex(doc, 0), a);
  // The loose object sits at index 1; it is in no document, so it does not resolve.
  EXPECT_EQ(list.ObjectFromIndex(doc, 1), nullptr);  // lives in no document
  EXPECT_EQ(list.ObjectFromIndex(nullptr, 1), nullptr);  // asked with no document
  // Index 3 equals the count of 3, so it is out of range.
  EXPECT_EQ(list.ObjectFromIndex(doc, 3), nullptr);
  EXPECT_EQ(list.GetFlags(0), 1);
  EXPECT_EQ(list.GetFlags(2), 3);
  list.SetFlags(2, 0);
  EXPECT_EQ(list.GetFlags(2), 0);

  // Held by a container, the list is copied with it and found by its type.
  BaseContainer bc;
  // The container holds its own copy of the list: deleting from the held copy leaves the original
  // at three entries.
  bc.SetData(7, GeData(list));
  auto* held = static_cast<InExcludeData*>(bc.GetCustomDataType(7, ID_INEXCLUDE_DATATYPE));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->ObjectFromIndex(doc, 2), b);
  b->Remove();
  BaseObject::Free(b);
  // Once b is removed and freed, its entry resolves to null, even when no document is given.
  EXPECT_EQ(held->ObjectFromIndex(nullptr, 2), nullptr);  // gone
  EXPECT_TRUE(held->DeleteObject(0));
  EXPECT_EQ(held->GetObjectCount(), 2);
  EXPECT_EQ(list.GetObjectCount(), 3);
  BaseObject::Free(loose);
  BaseDocument::Free(doc);
}

TEST(Particles, AnEmitterReadsItsParticlesThroughItsOwnTag) {
  ParticleObject* emitter = ParticleObject::Alloc();
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->GetParticleCount(), 0);
  ParticleTag* tag = ParticleTag::Alloc();
  emitter->InsertTag(tag);
  ASSERT_TRUE(tag->SetCount(3));
  tag->GetParticleW(1)->off = Vector(1, 2, 3);
  tag->GetParticleW(1)->bits = PARTICLEFLAGS_ALIVE | PARTICLEFLAGS_VISIBLE;
  EXPECT_EQ(emitter->GetParticleCount(), 3);
  EXPECT_EQ(emitter->GetParticleR(tag, 1)->off, Vector(1, 2, 3));
  // Index 3 equals the particle count, so there is no particle to read.
  EXPECT_EQ(emitter->GetParticleR(tag, 3), nullptr);
  // Another emitter's tag is refused.
  ParticleObject* other = ParticleObject::Alloc();
  ParticleTag* otherTag = ParticleTag::Alloc();
  other->InsertTag(otherTag);
  otherTag->SetCount(1);
  // The tag belongs to another emitter, so this emitter gives no particle through it.
  EXPECT_EQ(emitter->GetParticleR(otherTag, 0), nullptr);
  // A copy carries the particles.
  auto* copy = static_cast<ParticleObject*>(emitter->GetClone(COPYFLAGS_NO_HIERARCHY));
  EXPECT_EQ(copy->GetParticleCount(), 3);
  // The 3 is the ALIVE and VISIBLE bits set on particle 1, carried over into the copy's own
  // particle tag.
  EXPECT_EQ(copy->GetParticleR(copy->GetTag(Tparticle), 1)->bits, 3);
  for (BaseObject* op : {static_cast<BaseObject*>(emitter), static_cast<BaseObject*>(other),
                         static_cast<BaseObject*>(copy)}) {
    BaseObject* f = op;
    BaseObject::Free(f);
  }
}

TEST(ParticleSystem, GroupsParticlesAndTheDocumentHook) {
  BaseDocument* doc = BaseDocument::Alloc();
  EXPECT_EQ(GetParticleSystem(doc), nullptr);
  EXPECT_EQ(GetParticleSystem(nullptr), nullptr);
  ParticleSystem* system = ParticleSystem::Install(doc);
  ASSERT_NE(system, nullptr);
  // Install is done once per document; a second call returns the system that is already there.
  EXPECT_EQ(ParticleSystem::Install(doc), system);
  EXPECT_EQ(GetParticleSystem(doc), system);

  ParticleGroup* g1 = system->AllocGroup();
  ParticleGroup* g2 = system->AllocGroup();
  ParticleGroup* g21 = system->AllocGroup(g2);
  ParticleGroup* g3 = system->AllocGroup();
  BaseArray<ParticleGroup*> top;
  // Without recursion only the top-level groups are listed; with it, each subgroup follows its
  // parent, as g21 follows g2.
  EXPECT_EQ(system->GetParticleGroups(nullptr, top, 0, false), 3);
  EXPECT_EQ(top.Std(), (std::vector<ParticleGroup*>{g1, g2, g3}));
  BaseArray<ParticleGroup*> all;
  EXPECT_EQ(system->GetParticleGroups(nullptr, all, 0, true), 4);
  EXPECT_EQ(all.Std(), (std::vector<ParticleGroup*>{g1, g2, g21, g3}));
  BaseArray<ParticleGroup*> under;
  EXPECT_EQ(system->GetParticleGroups(g2, under, 0, false), 1);
  EXPECT_EQ(g21->GetUp(), g2);
  EXPECT_EQ(g1->GetUp(), nullptr);
  // Groups live in the document, so links to them resolve there.
  EXPECT_EQ(g21->GetDocument(), doc);
  BaseContainer bc;
  bc.SetLink(PARTICLEGEOMETRY_GROUP, g21);
  EXPECT_EQ(bc.GetLink(PARTICLEGEOMETRY_GROUP, doc), g21);

  const Int32 p = system->AddParticle(g2, Vector(1, 0, 0));
  const Int32 q = system->AddParticle(g2, Vector(2, 0, 0));
  // A killed particle is no longer alive but keeps its node in the group's chain, so p is still
  // listed below.
  system->Kill(p);
  EXPECT_FALSE(system->Alive(p));
  EXPECT_TRUE(system->Alive(q));
  // An id that was never handed out counts as not alive.
  EXPECT_FALSE(system->Alive(99));
  std::vector<Int32> ids;
  for (const ParticleNode* n = g2->GetFirstNode(); n; n = n->GetNext()) ids.push_back(n->GetParticleId());
  EXPECT_EQ(ids, (std::vector<Int32>{p, q}));
  // A copy keeps the chain but belongs to no system.
  BaseObject* copy = g2->GetClone(COPYFLAGS_NO_HIERARCHY);
  auto* group = static_cast<ParticleGroup*>(copy);
  EXPECT_EQ(group->GetNodeCount(), 2);
  EXPECT_EQ(group->GetDown(), nullptr);
  // The copied group belongs to no system, so adding a particle to it fails and gives -1.
  EXPECT_EQ(system->AddParticle(group, Vector()), -1);
  BaseObject::Free(copy);
  BaseDocument::Free(doc);

  // A hook of another kind under the system's id is not a particle system.
  BaseDocument* other = BaseDocument::Alloc();
  // The hook is found by its id but is of the wrong type, so GetParticleSystem still gives null.
  other->AddSceneHook(ID_PARTICLESYSTEM, BaseObject::Alloc(Onull));
  EXPECT_EQ(GetParticleSystem(other), nullptr);
  BaseDocument::Free(other);
}

// A roof of two quads meeting at a right angle along the ridge x = 0, z = 1.
CountedPolygon* MakeRoof() {
  // Both faces slope at 45 degrees, the left with normal (-1, 0, 1)/√2 and the right with (1, 0,
  // 1)/√2, so they meet at a 90-degree crease.
  return MakePolygon({Vector(-1, -1, 0), Vector(0, -1, 1), Vector(0, 1, 1), Vector(-1, 1, 0), Vector(1, -1, 0),
                      Vector(1, 1, 0)},
                     {CPolygon(0, 1, 2, 3), CPolygon(1, 4, 5, 2)});
}

TEST(RayColliderSmoothing, TheAngleLimitDecidesWhichFacesAreSmoothedTogether) {
  const Vector left = Vector(-1, 0, 1).GetNormalized();
  // Halfway between the left eave (normal of the left face only) and the ridge (both faces averaged).
  const Vector smoothed = (0.5 * left + 0.5 * Vector(0, 0, 1)).GetNormalized();
  struct Case {
    const char* what;
    bool tag;
    bool useLimit;
    Float limitDeg;
    Vector expected;
  };
  const Case cases[] = {
      {"no smoothing tag", false, true, 0.0, left},
      {"limit above the crease", true, true, 100.0, smoothed},
      {"limit below the crease", true, true, 80.0, left},
      {"no limit", true, false, 10.0, smoothed},
  };
  for (const Case& c : cases) {
    CountedPolygon* roof = MakeRoof();
    if (c.tag) {
      SmoothingTag* tag = SmoothingTag::Alloc();
      tag->GetDataInstance()->SetBool(SMOOTHINGTAG_USE_ANGLE_LIMIT, c.useLimit);
      tag->GetDataInstance()->SetFloat(SMOOTHINGTAG_ANGLE_LIMIT, DegToRad(c.limitDeg));
      roof->InsertTag(tag);
    }
    GeRayCollider* rc = GeRayCollider::Alloc();
    ASSERT_TRUE(rc->Init(roof, false));
    // Starting at z = 5 and going down, the ray meets face 0 at z = 0.5, which is 4.5 away.
    ASSERT_TRUE(rc->Intersect(Vector(-0.5, 0.3, 5), Vector(0, 0, -1), 10.0));
    GeRayColResult r;
    ASSERT_TRUE(rc->GetNearestIntersection(&r));
    EXPECT_EQ(r.face_id, 0) << c.what;
    EXPECT_NEAR(r.distance, 4.5, 1e-12) << c.what;
    EXPECT_FALSE(r.backface) << c.what;
    EXPECT_NEAR(r.s_normal.x, c.expected.x, 1e-12) << c.what;
    EXPECT_NEAR(r.s_normal.y, c.expected.y, 1e-12) << c.what;
    EXPECT_NEAR(r.s_normal.z, c.expected.z, 1e-12) << c.what;
    GeRayCollider::Free(rc);
    BaseObject* op = roof;
    BaseObject::Free(op);
  }
}

TEST(SplineForms, ALinearSplineKeepsItsPointsInLineForm) {
  SplineObject* sp = SplineObject::Alloc(5, SPLINETYPE_LINEAR);
  sp->ResizeObject(5, 2);
  sp->Points() = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(5, 5, 5), Vector(6, 5, 5)};
  sp->Segments()[0] = Segment{3, true};
  sp->Segments()[1] = Segment{2, false};
  sp->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, true);
  sp->SetMl(Translation(1, 2, 3));
  LineObject* line = sp->GetLineObject(nullptr, 1.0);
  ASSERT_NE(line, nullptr);
  // In line form a linear spline keeps its points unchanged, together with its segments, closed
  // flag and local matrix.
  EXPECT_EQ(line->Points(), sp->Points());
  ASSERT_EQ(line->GetSegmentCount(), 2);
  EXPECT_EQ(line->Segments()[0].cnt, 3);
  EXPECT_TRUE(line->Segments()[0].closed);
  EXPECT_EQ(line->Segments()[1].cnt, 2);
  EXPECT_TRUE(line->GetDataInstance()->GetBool(SPLINEOBJECT_CLOSED));
  EXPECT_EQ(line->GetMl(), Translation(1, 2, 3));
  BaseObject* a = line;
  BaseObject* b = sp;
  BaseObject::Free(a);
  BaseObject::Free(b);
}

TEST(SplineForms, ACurvedSplineIsSubdividedThroughItsPoints) {
  const std::vector<Vector> pts = {Vector(0, 0, 0), Vector(1, 2, 0), Vector(3, 2, 1), Vector(4, 0, 0)};
  for (Bool closed : {false, true}) {
    SplineObject* sp = SplineObject::Alloc(4, SPLINETYPE_CUBIC);
    sp->Points() = pts;
    sp->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, closed);
    LineObject* line = sp->GetLineObject(nullptr, 1.0);
    ASSERT_NE(line, nullptr);
    const Int32 pieces = LineFormPiecesPerSpan(SPLINETYPE_CUBIC, 1.0);
    EXPECT_EQ(pieces, 8);
    // With 8 pieces per span, an open spline of four points has 3 spans, so 3 × 8 + 1 = 25 points.
    // A closed one has 4 spans and 32 points, since the span back to the start repeats no point.
    EXPECT_EQ(line->GetPointCount(), closed ? 4 * pieces : 3 * pieces + 1);
    ASSERT_EQ(line->GetSegmentCount(), 1);
    EXPECT_EQ(line->Segments()[0].closed, closed);
    // Every control point is met, and the pieces between them are short.
    for (size_t k = 0; k < pts.size(); ++k) {
      // Control point k sits at index k × pieces of the line.
      const Vector d = line->Points()[k * static_cast<size_t>(pieces)] - pts[k];
      EXPECT_LT(d.GetLength(), 1e-12);
    }
    for (Int32 i = 1; i < line->GetPointCount(); ++i)
      EXPECT_LT((line->Points()[static_cast<size_t>(i)] - line->Points()[static_cast<size_t>(i - 1)]).GetLength(), 1.0);
    BaseObject* a = line;
    BaseObject* b = sp;
    BaseObject::Free(a);
    BaseObject::Free(b);
  }
  // A linear spline gets one piece per span at any setting; a B-spline at 0.0 also gets one.
  EXPECT_EQ(LineFormPiecesPerSpan(SPLINETYPE_LINEAR, 5.0), 1);
  EXPECT_EQ(LineFormPiecesPerSpan(SPLINETYPE_BSPLINE, 0.0), 1);
}

TEST(SplineForms, TheRealSplineOfAnObject) {
  // RegisterTestKinds runs before MakeObject builds objects of the test kinds.
  RegisterTestKinds();
  SplineObject* sp = MakeSpline({Vector(), Vector(1, 0, 0)}, false);
  EXPECT_EQ(sp->GetRealSpline(), sp);
  BaseObject* circle = MakeObject(kTestSplineGenerator);
  // A spline generator gives its cache as its real spline, and gives null while it has no cache.
  EXPECT_EQ(circle->GetRealSpline(), nullptr);  // no cache yet
  SplineObject* generated = MakeSpline({Vector(), Vector(0, 1, 0)}, true);
  circle->SetCache(generated);
  EXPECT_EQ(circle->GetRealSpline(), generated);
  // A generator that is no spline generator has no real spline, whatever its cache.
  BaseObject* other = MakeObject(kTestGenerator);
  other->SetCache(MakeSpline({Vector(), Vector(0, 1, 0)}, true));
  EXPECT_EQ(other->GetRealSpline(), nullptr);
  for (BaseObject* op : {static_cast<BaseObject*>(sp), circle, other}) BaseObject::Free(op);
}

}  // namespace
