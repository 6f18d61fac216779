// Element point gathering: from one object, from one collected copy by kind (Matrix clones, particles, polygon
// forms), and from the used entries of an Objects list with their settings tags.
#include "GetPointFuctions.h"
#include "GetPointFuctions_Elements.h"
#include "c4d_mograph.h"
#include "c4d_particles.h"
#include "c4d_particlesystem.h"
#include "gather_fixtures.h"

namespace {

BaseContainer SplineModeSettings(Int32 mode) {
  BaseContainer bc;
  bc.SetInt32(SourceSettingsTag::TagSplineMode, mode);
  return bc;
}

// ---- one object ---------------------------------------------------------------------------------------------

class ObjectPoints : public ::testing::Test {
 protected:
  void SetUp() override { frame = doc.Add(BaseObject::Alloc(Onull), nullptr, "frame"); }
  Doc doc;
  BaseObject* frame = nullptr;
};

TEST_F(ObjectPoints, EachKindOfSourceGivesItsPointsInTheFramesSpace) {
  frame->SetMl(Move(0, 0, 1));
  SplineObject* spline = doc.Add(MakeSpline({Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}, {2, 1}));
  LineObject* line = doc.Add(MakeLine({Vector(5, 0, 0), Vector(6, 0, 0)}));
  PolygonObject* polygon =
      doc.Add(MakePolygonObject({Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)}, {CPolygon(0, 1, 2)}));
  spline->SetMl(Move(0, 10, 0));
  struct Case {
    const char* name;
    BaseObject* source;
    Int32 splineMode;
    Bool separate;
    std::vector<std::vector<Vector>> arrays;
  };
  const Case cases[] = {
      // Spline mode 1 takes a spline as itself; its segments stay apart only when asked.
      {"spline, separate", spline, 1, true, {{Vector(1, 10, -1), Vector(2, 10, -1)}, {Vector(3, 10, -1)}}},
      {"spline, merged", spline, 1, false, {{Vector(1, 10, -1), Vector(2, 10, -1), Vector(3, 10, -1)}}},
      // Without a spline mode a spline is not collected.
      {"spline, no mode, merged", spline, 0, false, {{}}},
      {"spline, no mode, separate", spline, 0, true, {}},
      {"line", line, 0, true, {{Vector(5, 0, -1), Vector(6, 0, -1)}}},
      // Polygon copies are read in element mode 0: no points.
      {"polygon, merged", polygon, 1, false, {{}}},
      {"polygon, separate", polygon, 1, true, {}},
      {"no source", nullptr, 1, false, {{}}},
  };
  for (const Case& c : cases) {
    const PointArrayList out =
        GetElementPointsOfObject(c.source, frame, doc, c.separate, SplineModeSettings(c.splineMode));
    ASSERT_EQ(out.GetCount(), static_cast<Int>(c.arrays.size())) << c.name;
    for (size_t i = 0; i < c.arrays.size(); ++i) EXPECT_TRUE(SamePoints(out[static_cast<Int>(i)], c.arrays[i])) << c.name;
  }
  // Without a frame object the points come in world space.
  const PointArrayList world = GetElementPointsOfObject(line, nullptr, doc, false, BaseContainer());
  ASSERT_EQ(world.GetCount(), 1);
  EXPECT_TRUE(SamePoints(world[0], {Vector(5, 0, 0), Vector(6, 0, 0)}));
}

// ---- MoGraph Matrix objects ---------------------------------------------------------------------------------

class MatrixPoints : public ::testing::Test {
 protected:
  // Three clones at x = 1, 2, 3 of a Matrix object placed at (0, 4, 0); the middle one disabled.
  void SetUp() override {
    matrix = doc.Add(BaseObject::Alloc(Omgmatrix), nullptr, "matrix");
    matrix->SetMl(Move(0, 4, 0));
    tag = dynamic_cast<MoDataTag*>(matrix->GetTag(ID_MOTAGDATA));
    ASSERT_NE(tag, nullptr);
    MoData& data = tag->GetMoData();
    data.SetCount(3);
    for (Int32 j = 0; j < 3; ++j) data.GetMatrixArray()[j] = Move(j + 1, 0, 0);
    data.GetFlagArray()[1] = 0;
    liveBefore = MoData::GetLiveCount();
  }
  void TearDown() override { EXPECT_EQ(MoData::GetLiveCount(), liveBefore); }
  PointArrayList Gather(const Matrix& frame = Matrix()) {
    return GetElementPointsOfClone(matrix, SourceElementKind::MatrixClones, doc, 0, false, frame);
  }
  Doc doc;
  BaseObject* matrix = nullptr;
  MoDataTag* tag = nullptr;
  Int64 liveBefore = 0;
};

TEST_F(MatrixPoints, EnabledClonesGiveTheirPlaces) {
  PointArrayList out = Gather(Move(0, 0, 1));
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_TRUE(SamePoints(out[0], {Vector(1, 4, -1), Vector(3, 4, -1)}));
  // Data that the caller owns is freed (checked at the end); the result is the same.
  tag->SetAnswer(MoDataTag::Answer::COPY);
  out = Gather(Move(0, 0, 1));
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_TRUE(SamePoints(out[0], {Vector(1, 4, -1), Vector(3, 4, -1)}));
  // Through the collector, from the object itself.
  out = GetElementPointsOfObject(matrix, nullptr, doc, true, BaseContainer());
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_TRUE(SamePoints(out[0], {Vector(1, 4, 0), Vector(3, 4, 0)}));
}

TEST_F(MatrixPoints, AllClonesDisabledGiveOneEmptyArray) {
  for (Int32 j = 0; j < 3; ++j) tag->GetMoData().GetFlagArray()[j] = 0;
  const PointArrayList out = Gather();
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_TRUE(out[0].IsEmpty());
}

TEST_F(MatrixPoints, WithoutCloneDataThereIsNothing) {
  for (MoDataTag::Answer answer : {MoDataTag::Answer::REFUSE, MoDataTag::Answer::NO_DATA}) {
    tag->SetAnswer(answer);
    EXPECT_TRUE(Gather().IsEmpty());
  }
  matrix->KillTag(ID_MOTAGDATA);
  liveBefore = MoData::GetLiveCount();  // the tag's own data went with it
  EXPECT_TRUE(Gather().IsEmpty());
}

TEST_F(MatrixPoints, ADeformedFormGivesTheFirstOfEveryFourPoints) {
  // Ten points: two whole groups of four; the last two points make no clone. The clone flags play no part.
  std::vector<Vector> pts;
  for (int i = 0; i < 10; ++i) pts.push_back(Vector(i, 0, 0));
  BaseObject* cache = BaseObject::Alloc(Onull);
  cache->SetDeformCache(MakePolygonObject(pts, {}));
  matrix->SetCache(cache);
  const PointArrayList out = Gather();
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_TRUE(SamePoints(out[0], {Vector(0, 4, 0), Vector(4, 4, 0)}));
}

TEST(ClonePoints, TheDeformedFormOfAMatrixObjectGivesAllItsPointsThenItsElementMode) {
  PolygonObject* form = MakePolygonObject({Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(0, 2, 0)},
                                          {CPolygon(0, 1, 2, 3)});
  PointArrayList out = GetElementPointsOfClone(form, SourceElementKind::MatrixClones, nullptr, 0, false, Matrix());
  EXPECT_EQ(Sizes(out), (std::vector<Int>{4}));
  out = GetElementPointsOfClone(form, SourceElementKind::MatrixClones, nullptr, 3, false, Matrix());
  ASSERT_EQ(Sizes(out), (std::vector<Int>{4, 1}));
  EXPECT_TRUE(SamePoints(out[1], {Vector(1, 1, 0)}));
  FreeObject(form);
}

TEST(ClonePoints, KindsWithoutPointsGiveNothing) {
  PolygonObject* op = MakePolygonObject({Vector(1, 2, 3)}, {});
  for (Int32 kind : {0, 4, 6, 8, -1}) EXPECT_TRUE(GetElementPointsOfClone(op, kind, nullptr, 1, true, Matrix()).IsEmpty());
  // Particles of an object that is neither emitter nor group.
  EXPECT_TRUE(GetElementPointsOfClone(op, SourceElementKind::Particles, nullptr, 1, true, Matrix()).IsEmpty());
  EXPECT_TRUE(GetElementPointsOfClone(nullptr, SourceElementKind::Polygon, nullptr, 1, true, Matrix()).IsEmpty());
  // A polygon copy in element mode 1 gives its points.
  EXPECT_EQ(Sizes(GetElementPointsOfClone(op, SourceElementKind::Polygon, nullptr, 1, true, Matrix())),
            (std::vector<Int>{1}));
  FreeObject(op);
}

// ---- particles ----------------------------------------------------------------------------------------------

TEST(ParticlePoints, AnEmitterGivesItsLivingParticles) {
  Doc doc;
  ParticleObject* emitter = doc.Add(ParticleObject::Alloc(), nullptr, "emitter");
  emitter->SetMl(Move(50, 50, 50));  // particle positions are world positions: the emitter's place plays no part
  // Without a particle tag: nothing.
  EXPECT_TRUE(GetElementPointsOfClone(emitter, SourceElementKind::Particles, doc, 0, false, Matrix()).IsEmpty());
  ParticleTag* tag = ParticleTag::Alloc();
  emitter->InsertTag(tag);
  tag->SetCount(3);
  const Int32 bits[] = {PARTICLEFLAGS_ALIVE | PARTICLEFLAGS_VISIBLE, PARTICLEFLAGS_VISIBLE, PARTICLEFLAGS_ALIVE};
  for (Int32 j = 0; j < 3; ++j) {
    tag->GetParticleW(j)->off = Vector(j, 1, 0);
    tag->GetParticleW(j)->bits = bits[j];
  }
  PointArrayList out = GetElementPointsOfObject(emitter, nullptr, doc, false, BaseContainer());
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_TRUE(SamePoints(out[0], {Vector(0, 1, 0), Vector(2, 1, 0)}));
  // None alive: one empty array.
  for (Int32 j = 0; j < 3; ++j) tag->GetParticleW(j)->bits = 0;
  out = GetElementPointsOfClone(emitter, SourceElementKind::Particles, doc, 0, true, Move(0, 1, 0));
  EXPECT_EQ(Sizes(out), (std::vector<Int>{0}));
}

class GroupPoints : public ::testing::Test {
 protected:
  // Group G with children c1, c2, c3; g1 below c1 and g3 below c3; a second top-level group S. Each group holds
  // one living particle at x = its number; G also holds a dead one.
  void SetUp() override {
    system = ParticleSystem::Install(doc);
    g = Group(nullptr, 1);
    c1 = Group(g, 2);
    c2 = Group(g, 3);
    c3 = Group(g, 4);
    Group(c1, 6);
    Group(c3, 5);
    s = Group(nullptr, 7);
    system->Kill(system->AddParticle(g, Vector(99, 0, 0)));
  }
  ParticleGroup* Group(ParticleGroup* parent, Float x) {
    ParticleGroup* group = system->AllocGroup(parent);
    system->AddParticle(group, Vector(x, 0, 0));
    return group;
  }
  static std::vector<Float> Xs(const BaseArray<Vector>& pts) {
    std::vector<Float> xs;
    for (const Vector& p : pts) xs.push_back(p.x);
    return xs;
  }
  Doc doc;
  ParticleSystem* system = nullptr;
  ParticleGroup *g = nullptr, *c1 = nullptr, *c2 = nullptr, *c3 = nullptr, *s = nullptr;
};

TEST_F(GroupPoints, TheWalkTakesTheGroupThenItsChildrenThenWhatLiesBelowThemInReverse) {
  BaseArray<Vector> pts;
  CollectTPGroupParticlePositions(g, system, pts, true);
  // G, c1, c2, c3, below c3 (5), below c1 (6); the dead particle and the sibling S are left out.
  EXPECT_EQ(Xs(pts), (std::vector<Float>{1, 2, 3, 4, 5, 6}));
  pts.Reset();
  // Without onlyThis the following siblings come after the group itself.
  CollectTPGroupParticlePositions(g, system, pts, false);
  EXPECT_EQ(Xs(pts), (std::vector<Float>{1, 7, 2, 3, 4, 5, 6}));
  pts.Reset();
  CollectTPGroupParticlePositions(nullptr, system, pts, true);
  CollectTPGroupParticlePositions(g, nullptr, pts, true);
  EXPECT_TRUE(pts.IsEmpty());
}

TEST_F(GroupPoints, AParticleGeometryObjectShowsItsLinkedGroupOrTheFirstGroup) {
  BaseObject* shown = doc.Add(BaseObject::Alloc(Oparticlegeometry), nullptr, "shown");
  PointArrayList out = GetElementPointsOfClone(shown, SourceElementKind::Particles, doc, 0, false, Move(0, 0, 2));
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_EQ(out[0].GetCount(), 6);  // the first group, G, with everything below it
  EXPECT_TRUE(SamePoints({out[0][0]}, {Vector(1, 0, -2)}));
  shown->GetDataInstance()->SetLink(PARTICLEGEOMETRY_GROUP, c3);
  out = GetElementPointsOfClone(shown, SourceElementKind::Particles, doc, 0, false, Matrix());
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_TRUE(SamePoints(out[0], {Vector(4, 0, 0), Vector(5, 0, 0)}));
  // A group is read as itself; without a document there is nothing.
  out = GetElementPointsOfClone(c2, SourceElementKind::Particles, doc, 0, false, Matrix());
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_TRUE(SamePoints(out[0], {Vector(3, 0, 0)}));
  EXPECT_TRUE(GetElementPointsOfClone(c2, SourceElementKind::Particles, nullptr, 0, false, Matrix()).IsEmpty());
}

TEST(ParticleGroupPoints, WithoutGroupsAParticleGeometryObjectShowsNothing) {
  Doc doc;
  BaseObject* shown = doc.Add(BaseObject::Alloc(Oparticlegeometry), nullptr, "shown");
  // No particle system, then a system without groups.
  EXPECT_TRUE(GetElementPointsOfClone(shown, SourceElementKind::Particles, doc, 0, false, Matrix()).IsEmpty());
  ParticleSystem::Install(doc);
  EXPECT_TRUE(GetElementPointsOfClone(shown, SourceElementKind::Particles, doc, 0, false, Matrix()).IsEmpty());
}

// ---- Objects lists ------------------------------------------------------------------------------------------

class ListPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = doc.Add(BaseObject::Alloc(Onull), nullptr, "owner");
    owner->SetMl(Move(0, 0, 1));
    spline = doc.Add(MakeSpline({Vector(1, 0, 0), Vector(2, 0, 0)}), nullptr, "spline");
    polygon = doc.Add(MakePolygonObject({Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(0, 2, 0)},
                                        {CPolygon(0, 1, 2, 3)}),
                      nullptr, "polygon");
    unused = doc.Add(MakeLine({Vector(9, 0, 0)}), nullptr, "unused");
    disabled = doc.Add(MakeLine({Vector(8, 0, 0)}), nullptr, "disabled");
    disabled->SetDeformMode(false);
    untagged = doc.Add(MakeLine({Vector(7, 0, 0)}), nullptr, "untagged");
    empty = doc.Add(BaseObject::Alloc(Onull), nullptr, "empty");
    // List order: spline, unused, owner, polygon, disabled, untagged, empty.
    Entry(spline, SOURCELIST_FLAG_USED | SOURCELIST_FLAG_SHOWN, true);
    Entry(unused, SOURCELIST_FLAG_SHOWN, false);
    Entry(owner, SOURCELIST_FLAG_USED, false);
    Entry(polygon, SOURCELIST_FLAG_USED, false);
    Entry(disabled, SOURCELIST_FLAG_USED, false);
    Entry(untagged, SOURCELIST_FLAG_USED, false);
    Entry(empty, SOURCELIST_FLAG_USED | SOURCELIST_FLAG_SHOWN, false);
    // Tags for all but "untagged"; the polygon read by face centres.
    for (BaseObject* op : {empty, disabled, owner, unused, polygon, spline}) Tag(op, 1, 3);
  }
  void Entry(BaseObject* op, Int32 flags, Bool checked) {
    list.InsertObject(op, flags);
    list.GetData(list.GetObjectCount() - 1)->SetBool(SOURCELIST_ENTRY_CHECKED, checked);
  }
  BaseTag* Tag(BaseObject* op, Int32 splineMode, Int32 polygonMode) {
    BaseTag* tag = BaseTag::Alloc(SourceSettingsTag::Type);
    BaseContainer* bc = tag->GetDataInstance();
    bc->SetLink(SourceSettingsTag::TagSourceLink, op);
    bc->SetInt32(SourceSettingsTag::TagSplineMode, splineMode);
    bc->SetInt32(SourceSettingsTag::TagPolygonMode, polygonMode);
    owner->InsertTag(tag);
    return tag;
  }
  BaseTag* TagOf(BaseObject* op) {
    for (BaseTag* t = owner->GetFirstTag(); t; t = t->GetNext())
      if (t->GetDataInstance()->GetLink(SourceSettingsTag::TagSourceLink, doc) == op) return t;
    return nullptr;
  }
  Doc doc;
  InExcludeData list;
  BaseObject *owner, *spline, *polygon, *unused, *disabled, *untagged, *empty;
};

TEST_F(ListPoints, EveryUsedEntryWithATagGivesOneArrayInListOrder) {
  PointArrayList shownPoints;
  BaseArray<Bool> shownChecked;
  shownChecked.Append(true);  // emptied first
  const PointArrayList out = GetElementPointsOfList(&list, owner, doc, false, &shownPoints, &shownChecked);
  // spline, polygon (one face centre), empty (nothing collected): in the owner's space.
  ASSERT_EQ(out.GetCount(), 3);
  EXPECT_TRUE(SamePoints(out[0], {Vector(1, 0, -1), Vector(2, 0, -1)}));
  EXPECT_TRUE(SamePoints(out[1], {Vector(1, 1, -1)}));
  EXPECT_TRUE(out[2].IsEmpty());
  // Only the spline's entry is shown and gathered with arrays; it is checked.
  ASSERT_EQ(shownPoints.GetCount(), 1);
  EXPECT_TRUE(SamePoints(shownPoints[0], {Vector(1, 0, -1), Vector(2, 0, -1)}));
  EXPECT_EQ(shownChecked.Std(), (std::vector<Bool>{true}));
  // The collector wrote the kind into the tags of the gathered entries only.
  EXPECT_EQ(TagOf(spline)->GetDataInstance()->GetInt32(SourceSettingsTag::TagElementKind, -1), 1);
  EXPECT_EQ(TagOf(polygon)->GetDataInstance()->GetInt32(SourceSettingsTag::TagElementKind, -1), 2);
  for (BaseObject* skipped : {unused, owner, disabled, empty})
    EXPECT_EQ(TagOf(skipped)->GetDataInstance()->GetInt32(SourceSettingsTag::TagElementKind, -1), -1)
        << skipped->GetName().GetStd();
}

TEST_F(ListPoints, SeparateArraysKeepEverySegmentApart) {
  SplineObject* sp = static_cast<SplineObject*>(spline);
  sp->Segments() = {Segment{1, false}, Segment{1, false}};
  const PointArrayList out = GetElementPointsOfList(&list, owner, doc, true, nullptr, nullptr);
  // Two spline segments, the face centre; the empty source adds no array.
  EXPECT_EQ(Sizes(out), (std::vector<Int>{1, 1, 1}));
}

TEST_F(ListPoints, TheShownReportsNeedBothOutputs) {
  PointArrayList shownPoints;
  shownPoints.Append(PointArray());
  BaseArray<Bool> shownChecked;
  shownChecked.Append(false);
  GetElementPointsOfList(&list, owner, doc, false, &shownPoints, nullptr);
  GetElementPointsOfList(&list, owner, doc, false, nullptr, &shownChecked);
  EXPECT_TRUE(shownPoints.IsEmpty());
  EXPECT_TRUE(shownChecked.IsEmpty());
  // A null list: nothing, and the outputs emptied.
  shownChecked.Append(true);
  EXPECT_TRUE(GetElementPointsOfList(nullptr, owner, doc, false, &shownPoints, &shownChecked).IsEmpty());
  EXPECT_TRUE(shownChecked.IsEmpty());
}

TEST_F(ListPoints, TheTagsModesSteerTheCollectionAndThePoints) {
  // Spline mode 0 collects no spline: the entry still gives its (empty) array.
  TagOf(spline)->GetDataInstance()->SetInt32(SourceSettingsTag::TagSplineMode, 0);
  // Polygon mode 1: all four points.
  TagOf(polygon)->GetDataInstance()->SetInt32(SourceSettingsTag::TagPolygonMode, 1);
  const PointArrayList out = GetElementPointsOfList(&list, owner, doc, false, nullptr, nullptr);
  EXPECT_EQ(Sizes(out), (std::vector<Int>{0, 4, 0}));
}

}  // namespace
