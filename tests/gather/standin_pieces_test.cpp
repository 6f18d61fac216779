// The stand-in host pieces that the point gathering leans on: the spline sampler, N-gons and their face table,
// the variable tag data of point objects, and the settings tag kind with its description.
#include "c4d_description.h"
#include "gather_fixtures.h"

namespace {

TEST(SplineHelp, PositionsByLengthOrByParameter) {
  // Corners at x = 0, 40, 100: two pieces of lengths 40 and 60.
  LineObject* line = MakeLine({Vector(0, 0, 0), Vector(40, 0, 0), Vector(100, 0, 0)});
  line->SetMl(Move(0, 5, 0));
  SplineHelp* sh = SplineHelp::Alloc();
  ASSERT_NE(sh, nullptr);
  ASSERT_TRUE(sh->InitSplineWith(line, SPLINEHELPFLAGS::NONE));
  struct Case {
    Float offset;
    Bool real;
    Float x;
  };
  for (const Case& c : {Case{0.0, true, 0}, Case{0.25, true, 25}, Case{0.5, true, 50}, Case{1.0, true, 100},
                        Case{0.25, false, 20}, Case{0.75, false, 70}, Case{-1.0, true, 0}, Case{2.0, false, 100}})
    EXPECT_TRUE(SamePoints({sh->GetPosition(c.offset, 0, c.real)}, {Vector(c.x, 0, 0)})) << c.offset << c.real;
  EXPECT_EQ(sh->GetPosition(0.5, 1, true), Vector());
  // In world space on request.
  ASSERT_TRUE(sh->InitSplineWith(line, SPLINEHELPFLAGS::GLOBALSPACE));
  EXPECT_TRUE(SamePoints({sh->GetPosition(0.5, 0, true)}, {Vector(50, 5, 0)}));
  SplineHelp::Free(sh);
  EXPECT_EQ(sh, nullptr);
  FreeObject(line);
}

TEST(SplineHelp, SegmentsAndClosedSegments) {
  // Segment 0: an open run 0 -> 10; segment 1: a closed square of side 10 (length 40).
  LineObject* line = MakeLine({Vector(0, 0, 0), Vector(10, 0, 0), Vector(0, 0, 0), Vector(10, 0, 0),
                               Vector(10, 10, 0), Vector(0, 10, 0)},
                              {2, 4});
  line->Segments()[1].closed = true;
  SplineHelp* sh = SplineHelp::Alloc();
  ASSERT_TRUE(sh->InitSplineWith(line, SPLINEHELPFLAGS::NONE));
  EXPECT_EQ(sh->GetSegmentCount(), 2);
  EXPECT_TRUE(SamePoints({sh->GetPosition(0.5, 0, true)}, {Vector(5, 0, 0)}));
  EXPECT_TRUE(SamePoints({sh->GetPosition(0.875, 1, true)}, {Vector(0, 5, 0)}));  // on the closing side
  // A curved spline is sampled along its line form: the ends stay where they are.
  SplineObject* curve = MakeSpline({Vector(0, 0, 0), Vector(5, 5, 0), Vector(10, 0, 0)});
  curve->GetDataInstance()->SetInt32(SPLINEOBJECT_TYPE, SPLINETYPE_CUBIC);
  ASSERT_TRUE(sh->InitSplineWith(curve, SPLINEHELPFLAGS::NONE));
  EXPECT_TRUE(SamePoints({sh->GetPosition(0.0, 0, true), sh->GetPosition(1.0, 0, true)},
                         {Vector(0, 0, 0), Vector(10, 0, 0)}));
  // Objects without points, or of other kinds, prepare nothing.
  BaseObject* null = BaseObject::Alloc(Onull);
  EXPECT_FALSE(sh->InitSplineWith(null, SPLINEHELPFLAGS::NONE));
  EXPECT_EQ(sh->GetPosition(0.5, 0, true), Vector());
  SplineHelp::Free(sh);
  FreeObject(line);
  FreeObject(curve);
  FreeObject(null);
  // Without host memory there is no sampler.
  SetAllocationFailure(0);
  EXPECT_EQ(SplineHelp::Alloc(), nullptr);
  SetAllocationFailure(-1);
}

TEST(Ngons, TheFaceTableNumbersFacesByTheirLowestPolygon) {
  PolygonObject* op = MakePolygonObject({Vector(), Vector(), Vector()},
                                        {CPolygon(0, 1, 2), CPolygon(0, 1, 2), CPolygon(0, 1, 2), CPolygon(0, 1, 2),
                                         CPolygon(0, 1, 2)});
  EXPECT_TRUE(op->AddNgon({3, 1}));
  EXPECT_FALSE(op->AddNgon({1, 4}));  // 1 is taken
  EXPECT_FALSE(op->AddNgon({4, 5}));  // 5 is no polygon
  EXPECT_FALSE(op->AddNgon({4, 4}));
  EXPECT_FALSE(op->AddNgon({}));
  EXPECT_EQ(op->GetNgonCount(), 1);
  Int32 faces = 0;
  Int32* map = nullptr;
  ASSERT_TRUE(op->GetPolygonTranslationMap(faces, map));
  EXPECT_EQ(faces, 4);
  EXPECT_EQ(std::vector<Int32>(map, map + 5), (std::vector<Int32>{0, 1, 2, 1, 3}));
  DeleteMem(map);
  // A copy keeps its N-gons.
  BaseObject* copy = op->GetClone(COPYFLAGS_NONE);
  EXPECT_EQ(static_cast<PolygonObject*>(copy)->GetNgonCount(), 1);
  BaseObject::Free(copy);
  FreeObject(op);
}

TEST(TagData, PointObjectsHandOutTheirTables) {
  SplineObject* sp = MakeSpline({Vector(1, 0, 0), Vector(2, 0, 0)}, {2});
  sp->Tangents().push_back(Tangent{Vector(0, 1, 0), Vector(0, -1, 0)});
  EXPECT_EQ(sp->GetTagDataCount(Tpoint), 2);
  EXPECT_EQ(static_cast<const Vector*>(sp->GetTagDataR(Tpoint))[1], Vector(2, 0, 0));
  EXPECT_EQ(sp->GetTagDataCount(Tsegment), 1);
  EXPECT_EQ(static_cast<const Segment*>(sp->GetTagDataR(Tsegment))[0].cnt, 2);
  EXPECT_EQ(sp->GetTagDataCount(Ttangent), 1);
  EXPECT_EQ(sp->GetTagDataR(Tpolygon), nullptr);
  EXPECT_EQ(sp->GetTagDataCount(Tpolygon), 0);
  EXPECT_TRUE(sp->IsInstanceOf(Opoint));
  BaseObject* null = BaseObject::Alloc(Onull);
  EXPECT_EQ(null->GetTagDataR(Tpoint), nullptr);
  EXPECT_FALSE(null->IsInstanceOf(Opoint));
  FreeObject(sp);
  FreeObject(null);
}

TEST(SourceSettingsTagKind, IsAPlainTagWithADescriptionThatHostMemoryCanRefuse) {
  BaseTag* tag = BaseTag::Alloc(Tsourcesettings);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetType(), Tsourcesettings);
  Description* d = Description::Alloc();
  DESCFLAGS_DESC flags = DESCFLAGS_DESC::NONE;
  ASSERT_TRUE(GetNodeDescription(tag, d, flags));
  EXPECT_EQ(d->GetEntry(0).id.GetFirstId(), 1);
  EXPECT_EQ(d->GetChildIds(SOURCESETTINGS_GROUP),
            (std::vector<Int32>{SOURCESETTINGS_SOURCE, SOURCESETTINGS_ELEMENTKIND, SOURCESETTINGS_SPLINEMODE,
                                SOURCESETTINGS_POLYGONMODE, SOURCESETTINGS_PRIMARY}));
  // Browsing gives every entry once, in order.
  void* walk = d->BrowseInit();
  const BaseContainer* settings = nullptr;
  DescID id, group;
  Int32 seen = 0;
  while (d->BrowseGetNext(walk, &settings, id, group)) {
    EXPECT_EQ(id, d->GetEntry(seen).id);
    EXPECT_EQ(settings, &d->GetEntry(seen).settings);
    ++seen;
  }
  d->BrowseFree(walk);
  EXPECT_EQ(walk, nullptr);
  EXPECT_EQ(seen, d->GetEntryCount());
  Description::Free(d);
  BaseTag::Free(tag);

  SetAllocationFailure(0);
  EXPECT_EQ(BaseTag::Alloc(Tsourcesettings), nullptr);
  SetAllocationFailure(-1);
}

}  // namespace
