// Change detection: what makes the generator report a change to the host, and what it ignores.
#include <cmath>
#include <limits>

#include "output_test_support.h"

namespace vtest {
namespace {

class ScanTest : public GeneratorTest {};

// A sampler whose dirty value the test sets.
class FakeSampler : public C4D_Falloff {
 public:
  Int32 GetDirty(BaseDocument*, const BaseContainer*) const override { return dirty; }
  Int32 dirty = 0;
};

TEST_F(ScanTest, FreshGeneratorReportsOnceThenIsQuiet) {
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_EQ(gen->matrixLinkDirty, 0);
  // Until a build stores the generator's dirty count the change stays visible.
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  Build();
  EXPECT_FALSE(gen->ScanForChanges(op, doc));
}

TEST_F(ScanTest, NewFrameCountsOnlyWhileTheActiveModeGrows) {
  struct Case {
    Int32 mode;
    Float lengthGrowth, lengthRate;
    Int32 countGrowth, countRate;
    bool animated;
  };
  const Case cases[] = {
      {0, 0.0, 0.0, 0, 0, false}, {0, 1.5, 0.0, 0, 0, true},  {0, 0.0, 0.5, 0, 0, true},
      {0, 0.0, 0.0, 3, 4, false},  // count settings do not animate a length budget
      {1, 2.0, 0.5, 0, 0, false},  // nor length settings a count budget
      {1, 0.0, 0.0, 1, 0, true},  {1, 0.0, 0.0, 0, 2, true},  {2, 1.0, 1.0, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " growth " << c.lengthGrowth << "/"
                                      << c.countGrowth << " rate " << c.lengthRate << "/" << c.countRate);
    bc->SetInt32(LengthMode, c.mode);
    bc->SetFloat(LengthGrowth, c.lengthGrowth);
    bc->SetFloat(LengthOffsetRate, c.lengthRate);
    bc->SetInt32(CountGrowth, c.countGrowth);
    bc->SetInt32(CountOffsetRate, c.countRate);
    gen->lastFrame = -2;
    doc->SetTime(BaseTime(0.0));
    Settle();
    EXPECT_EQ(gen->lastFrame, c.animated ? 0 : -2);

    doc->SetTime(BaseTime(1.0));  // frame 30 at 30 fps
    EXPECT_EQ(gen->ScanForChanges(op, doc), c.animated);
    EXPECT_EQ(gen->lastFrame, c.animated ? 30 : -2);
    EXPECT_FALSE(gen->ScanForChanges(op, doc));
  }
}

TEST_F(ScanTest, FrameIsTheFlooredProductOverTheFlooredDenominator) {
  struct Case {
    Float num, den;
    Int32 fps, frame;
  };
  // floor(fps * num) / floor(den), cut toward zero.
  const Case cases[] = {{31, 30, 30, 31}, {0.5, 1, 25, 12}, {1, 3, 30, 10}, {1, 2.5, 30, 15}, {-1, 1, 30, -30}};
  bc->SetFloat(LengthGrowth, 1.0);
  for (const Case& c : cases) {
    doc->SetFps(c.fps);
    doc->SetTime(BaseTime(c.num, c.den));
    gen->ScanForChanges(op, doc);
    EXPECT_EQ(gen->lastFrame, c.frame) << c.num << "/" << c.den << " at " << c.fps;
  }
}

TEST_F(ScanTest, FieldListChangesFollowTheSamplersDirtyValue) {
  auto* sampler = new FakeSampler();
  C4D_Falloff::Free(gen->fieldSampler);
  gen->fieldSampler = sampler;
  Settle();

  sampler->dirty = 5;
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_EQ(gen->fieldListDirty, 5);
  EXPECT_FALSE(gen->ScanForChanges(op, doc));

  // A value that is no field list reads as 0.
  bc->SetInt32(MultiplierField, 1);
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_EQ(gen->fieldListDirty, 0);

  // Without the parameter the step is skipped: the cache keeps its value whatever the sampler says.
  bc->RemoveData(MultiplierField);
  sampler->dirty = 9;
  EXPECT_FALSE(gen->ScanForChanges(op, doc));
  EXPECT_EQ(gen->fieldListDirty, 0);
}

TEST_F(ScanTest, RemovingTheMatrixLinkReportsOnce) {
  for (bool deleteObject : {false, true}) {
    SCOPED_TRACE(deleteObject ? "matrix object deleted" : "link cleared");
    BaseObject* matrix = AddMatrix(2);
    matrix->SetMl(MatrixMove(Vector(0, 1, 0)));
    bc->SetInt32(Orientation, 7);
    bc->SetLink(EmitterMatrixLink, matrix);
    StoreClones(matrix);
    Settle();
    EXPECT_EQ(gen->matrixLinkDirty, 1);

    if (deleteObject) BaseObject::Free(matrix);
    else bc->SetLink(EmitterMatrixLink, nullptr);
    EXPECT_TRUE(gen->ScanForChanges(op, doc));
    EXPECT_EQ(gen->matrixLinkDirty, 0);
    EXPECT_FALSE(gen->ScanForChanges(op, doc));
    if (matrix) BaseObject::Free(matrix);
  }
}

TEST_F(ScanTest, MatrixLinkIsNoSourceAndCountsOnlyInMatrixOrientation) {
  BaseObject* matrix = AddMatrix(2);
  matrix->InsertUnder(op);  // also a child, so it is met among the sources
  BaseObject* other = AddChild(op, "other");
  bc->SetInt32(Orientation, 4);
  bc->SetLink(EmitterMatrixLink, matrix);
  Settle();

  matrix->SetMl(MatrixMove(Vector(0, 5, 0)));
  EXPECT_FALSE(gen->ScanForChanges(op, doc));
  other->SetMl(MatrixMove(Vector(0, 5, 0)));
  EXPECT_TRUE(gen->ScanForChanges(op, doc));

  // In Matrix orientation its own count is compared.
  bc->SetInt32(Orientation, 7);
  StoreClones(matrix);
  Settle();
  matrix->SetMl(MatrixMove(Vector(0, 9, 0)));
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_FALSE(gen->ScanForChanges(op, doc));
}

TEST_F(ScanTest, ClonesAreComparedWithTheLastBuild) {
  struct Case {
    const char* what;
    Int32 colorize;
    void (*edit)(MoData&, FixedPathsVantorel&);
    bool changed;
  };
  const Case cases[] = {
      {"clone moved", 0, [](MoData& md, FixedPathsVantorel&) { md.GetMatrixArray()[1].off.y = 1; }, true},
      {"colour without From Matrix", 0, [](MoData& md, FixedPathsVantorel&) { md.GetColorArray()[2].x = 1; },
       false},
      {"colour with From Matrix", 3, [](MoData& md, FixedPathsVantorel&) { md.GetColorArray()[2].x = 1; }, true},
      {"disabled clone moved", 0,
       [](MoData& md, FixedPathsVantorel&) {
         md.GetFlagArray()[1] = 0;
         md.GetMatrixArray()[1].off.y = 1;
       },
       false},
      {"NaN in both", 0,
       [](MoData& md, FixedPathsVantorel& g) {
         md.GetMatrixArray()[0].v2.z = std::numeric_limits<Float>::quiet_NaN();
         g.cloneMatrices[0].v2.z = std::numeric_limits<Float>::quiet_NaN();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseObject* matrix = AddMatrix(3);
    bc->SetInt32(Orientation, 7);
    bc->SetInt32(Colorize, c.colorize);
    bc->SetLink(EmitterMatrixLink, matrix);
    StoreClones(matrix);
    Settle();
    c.edit(ClonesOf(matrix), *gen);
    EXPECT_EQ(gen->ScanForChanges(op, doc), c.changed);
    BaseObject::Free(matrix);
    bc->SetLink(EmitterMatrixLink, nullptr);
    gen->ScanForChanges(op, doc);
  }
}

TEST_F(ScanTest, CloneDataThatCannotBeHadIsNotCompared) {
  struct Case {
    const char* what;
    MoDataTag::Answer answer;
    bool removeTag;
  };
  const Case cases[] = {{"request refused", MoDataTag::Answer::REFUSE, false},
                        {"no data in the answer", MoDataTag::Answer::NO_DATA, false},
                        {"no data tag", MoDataTag::Answer::SHARED, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseObject* matrix = AddMatrix(3);
    bc->SetInt32(Orientation, 7);
    bc->SetLink(EmitterMatrixLink, matrix);
    StoreClones(matrix);
    Settle();
    ClonesOf(matrix).GetMatrixArray()[1].off.y = 1;
    static_cast<MoDataTag*>(matrix->GetTag(ID_MOTAGDATA))->SetAnswer(c.answer);
    if (c.removeTag) matrix->KillTag(ID_MOTAGDATA);
    const UInt32 own = op->GetDirty(DIRTYFLAGS_ALL);
    EXPECT_FALSE(gen->ScanForChanges(op, doc));
    EXPECT_EQ(op->GetDirty(DIRTYFLAGS_ALL), own);
    BaseObject::Free(matrix);
    bc->SetLink(EmitterMatrixLink, nullptr);
    gen->ScanForChanges(op, doc);
  }
}

TEST_F(ScanTest, CallerOwnedCloneDataIsComparedToo) {
  BaseObject* matrix = AddMatrix(3);
  static_cast<MoDataTag*>(matrix->GetTag(ID_MOTAGDATA))->SetAnswer(MoDataTag::Answer::COPY);
  bc->SetInt32(Orientation, 7);
  bc->SetLink(EmitterMatrixLink, matrix);
  StoreClones(matrix);
  Settle();
  ClonesOf(matrix).GetMatrixArray()[2].off.z = 4;
  const Int64 live = MoData::GetLiveCount();
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_EQ(MoData::GetLiveCount(), live);  // the handed-over copy was freed
}

TEST_F(ScanTest, DisabledClonesKeepMarkingTheGeneratorDirty) {
  BaseObject* matrix = AddMatrix(3);
  ClonesOf(matrix).GetFlagArray()[1] = 0;
  bc->SetInt32(Orientation, 7);
  bc->SetLink(EmitterMatrixLink, matrix);
  StoreClones(matrix);  // the build keeps the 2 enabled clones
  ASSERT_EQ(gen->cloneMatrices.GetCount(), 2);
  gen->ScanForChanges(op, doc);  // takes the Matrix object's dirty count
  Build();

  for (int scan = 0; scan < 3; ++scan) {
    const UInt32 before[] = {op->GetDirty(DIRTYFLAGS_MATRIX), op->GetDirty(DIRTYFLAGS_DATA),
                             op->GetDirty(DIRTYFLAGS_SELECT), op->GetDirty(DIRTYFLAGS_CACHE)};
    EXPECT_TRUE(gen->ScanForChanges(op, doc));
    EXPECT_EQ(op->GetDirty(DIRTYFLAGS_MATRIX), before[0] + 1);
    EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), before[1] + 1);
    EXPECT_EQ(op->GetDirty(DIRTYFLAGS_SELECT), before[2] + 1);
    EXPECT_EQ(op->GetDirty(DIRTYFLAGS_CACHE), before[3] + 1);
    Build();
  }
}

TEST_F(ScanTest, DisabledMatrixObjectDropsTheClonePositions) {
  BaseObject* matrix = AddMatrix(3);
  bc->SetInt32(Orientation, 7);
  bc->SetLink(EmitterMatrixLink, matrix);
  StoreClones(matrix);
  Settle();
  matrix->SetDeformMode(false);
  EXPECT_TRUE(gen->ScanForChanges(op, doc));  // its dirty count moved
  const UInt32 own = op->GetDirty(DIRTYFLAGS_ALL);
  // The clones still match the stored matrices: quiet, and no rebuild is forced.
  EXPECT_FALSE(gen->ScanForChanges(op, doc));
  EXPECT_TRUE(gen->clonePositions.IsEmpty());
  EXPECT_EQ(gen->clonePositions.GetCapacity(), 0);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_ALL), own);
}

TEST_F(ScanTest, TerminatorSetToTheGeneratorCountsAsNone) {
  bc->SetLink(TerminatorObject, op);
  Settle();
  EXPECT_EQ(gen->lastTerminator, nullptr);
  EXPECT_EQ(gen->terminatorDirty, -1);
  op->SetMl(MatrixMove(Vector(1, 0, 0)));
  Build();  // the generator's own move is seen through its own count, not as a terminator change
  EXPECT_TRUE(gen->ScanForChanges(op, doc));  // its placement moved
  EXPECT_FALSE(gen->ScanForChanges(op, doc));
  EXPECT_EQ(gen->terminatorDirty, -1);

  BaseObject* terminator = AddChild(nullptr, "terminator");
  terminator->SetMl(MatrixMove(Vector(0, 0, 3)));
  bc->SetLink(TerminatorObject, terminator);
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_EQ(gen->lastTerminator, terminator);
  EXPECT_EQ(gen->terminatorDirty, 1);
  EXPECT_FALSE(gen->ScanForChanges(op, doc));
  terminator->SetCache(BaseObject::Alloc(Opolygon));  // a rebuilt cache counts
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_FALSE(gen->ScanForChanges(op, doc));
}

TEST_F(ScanTest, LinkedObjectsCountByAddressAndByDirtyCount) {
  struct Case {
    Int32 link;
    Int32 orientation;
    bool moveCounts;
  };
  const Case cases[] = {
      {EmitterObjectLink, 6, true},
      {EmitterObjectLink, 4, false},  // an emitter object matters only in Object orientation
      {DirectionLink, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "link " << c.link << " orientation " << c.orientation);
    bc->SetInt32(Orientation, c.orientation);
    Settle();
    BaseObject* linked = AddChild(nullptr, "linked");
    bc->SetLink(c.link, linked);
    EXPECT_TRUE(gen->ScanForChanges(op, doc));  // a new address
    EXPECT_FALSE(gen->ScanForChanges(op, doc));
    linked->SetMl(MatrixMove(Vector(2, 0, 0)));
    EXPECT_EQ(gen->ScanForChanges(op, doc), c.moveCounts);
    BaseObject::Free(linked);
    EXPECT_TRUE(gen->ScanForChanges(op, doc));  // the link reads as null now
  }
}

TEST_F(ScanTest, SourcesAddedRemovedReorderedOrEditedReportAChange) {
  BaseObject* a = AddChild(op, "A");
  BaseObject* a1 = AddChild(a, "A1");
  BaseObject* b = AddChild(op, "B");
  a->SetMl(MatrixMove(Vector(1, 0, 0)));
  b->SetMl(MatrixMove(Vector(2, 0, 0)));
  b->SetMl(MatrixMove(Vector(3, 0, 0)));  // A and B now differ in their counts
  Settle();
  ASSERT_EQ(gen->sourceDirtyCounts.GetCount(), 3);

  BaseObject* c = AddChild(op, "C");
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_EQ(gen->sourceDirtyCounts.GetCount(), 4);
  Settle();

  BaseObject::Free(c);
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  Settle();

  b->InsertBefore(a);  // the walk now meets B first
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  Settle();

  static_cast<PolygonObject*>(a1)->Points().push_back(Vector(1, 2, 3));
  a1->Message(MSG_UPDATE);  // a grandchild's geometry
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  Settle();

  b->SetCache(BaseObject::Alloc(Opolygon));  // a child's cache
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_FALSE(gen->ScanForChanges(op, doc));
}

TEST_F(ScanTest, ObjectsListDropsTheGeneratorItself) {
  BaseObject* a = AddChild(nullptr, "A");
  BaseObject* b = AddChild(nullptr, "B");
  a->SetMl(Matrix());                 // A: 1
  b->SetMl(Matrix());
  b->SetMl(Matrix());                 // B: 2
  op->SetMl(MatrixMove(Vector(7, 0, 0)));
  InExcludeData list;
  list.InsertObject(op, 1);
  list.InsertObject(a, 1);
  list.InsertObject(b, 1);
  bc->SetInt32(SourceGeo, 1);
  bc->SetData(SourceObjects, GeData(list));
  gen->ScanForChanges(op, doc);
  // [op, A, B]: the last entry takes the generator's place.
  ASSERT_EQ(gen->sourceDirtyCounts.GetCount(), 2);
  EXPECT_EQ(gen->sourceDirtyCounts[0], 2);
  EXPECT_EQ(gen->sourceDirtyCounts[1], 1);
  Settle();
  // Editing the generator is seen through its own count, never as a source.
  op->SetMl(MatrixMove(Vector(8, 0, 0)));
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  ASSERT_EQ(gen->sourceDirtyCounts.GetCount(), 2);
  EXPECT_EQ(gen->sourceDirtyCounts[0], 2);
  EXPECT_EQ(gen->sourceDirtyCounts[1], 1);
}

TEST_F(ScanTest, ObjectsListWithAnObjectAboveTheGenerator) {
  BaseObject* parent = AddChild(nullptr, "parent");
  op->InsertUnder(parent);
  BaseObject* sibling = AddChild(parent, "sibling");
  BaseObject* child = AddChild(op, "child");
  InExcludeData list;
  list.InsertObject(parent, 1);
  BaseObject* gone = AddChild(nullptr, "gone");
  list.InsertObject(gone, 1);
  BaseObject::Free(gone);  // an entry whose object no longer exists adds nothing
  bc->SetInt32(SourceGeo, 1);
  bc->SetData(SourceObjects, GeData(list));
  Settle();
  // parent, op, child, sibling: op is dropped.
  EXPECT_EQ(gen->sourceDirtyCounts.GetCount(), 3);
  child->SetMl(MatrixMove(Vector(0, 1, 0)));
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  Settle();
  sibling->SetMl(MatrixMove(Vector(0, 1, 0)));
  EXPECT_TRUE(gen->ScanForChanges(op, doc));

  // Without a list nothing is a source.
  bc->SetInt32(SourceObjects, 0);
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_EQ(gen->sourceDirtyCounts.GetCount(), 0);
}

TEST_F(ScanTest, GeneratorListedItselfAndUnderAListedParentIsNoSourceAtAll) {
  BaseObject* parent = AddChild(nullptr, "parent");
  op->InsertUnder(parent);
  BaseObject* child = AddChild(op, "child");
  InExcludeData list;
  list.InsertObject(op, 1);
  list.InsertObject(parent, 1);
  bc->SetInt32(SourceGeo, 1);
  bc->SetData(SourceObjects, GeData(list));
  // op, child, parent, op, child: both occurrences of the generator go, its children stay.
  gen->ScanForChanges(op, doc);
  EXPECT_EQ(gen->sourceDirtyCounts.GetCount(), 3);
  // The host's round: a dirty check and, on a change, a build. It must come to rest.
  Int32 rounds = 0;
  for (; rounds < 5; ++rounds) {
    const UInt32 before = op->GetDirty(DIRTYFLAGS_ALL);
    gen->CheckDirty(op, doc);
    if (op->GetDirty(DIRTYFLAGS_ALL) == before) break;
    Build();
  }
  EXPECT_LT(rounds, 5) << "the generator is rebuilt on every frame with nothing changed";
  child->SetMl(MatrixMove(Vector(0, 1, 0)));
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
}

TEST_F(ScanTest, PlacementOfTheGeneratorCounts) {
  BaseObject* parent = AddChild(nullptr, "parent");
  op->InsertUnder(parent);
  Settle();
  op->SetMl(MatrixMove(Vector(0, 0, 1)));
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  Settle();
  // Moving the parent moves the generator without touching its own count.
  parent->SetMl(MatrixMove(Vector(5, 0, 0)));
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_EQ(gen->lastOpMatrix.off, Vector(5, 0, 1));
  EXPECT_FALSE(gen->ScanForChanges(op, doc));
}

TEST_F(ScanTest, ChangesKeepBeingReportedUntilABuild) {
  Settle();
  op->SetParameter(DescID(CloseSpline), GeData(true));
  const UInt32 data = op->GetDirty(DIRTYFLAGS_DATA);
  const UInt32 cache = op->GetDirty(DIRTYFLAGS_CACHE);
  for (int i = 0; i < 3; ++i) gen->CheckDirty(op, doc);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), data + 3);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_CACHE), cache + 3);

  // A disabled generator answers its contour without building: the change stays.
  op->SetDeformMode(false);
  FreeNode(gen->GetContour(op, doc, 0.0, nullptr));
  EXPECT_EQ(gen->builds, 0);
  // Scans alone, with no dirty check raising the count between them, keep seeing it too.
  EXPECT_TRUE(gen->ScanForChanges(op, doc));
  EXPECT_TRUE(gen->ScanForChanges(op, doc));

  op->SetDeformMode(true);
  FreeNode(gen->GetContour(op, doc, 0.0, nullptr));
  EXPECT_EQ(gen->builds, 1);
  EXPECT_FALSE(gen->ScanForChanges(op, doc));
  const UInt32 quiet = op->GetDirty(DIRTYFLAGS_ALL);
  gen->CheckDirty(op, doc);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_ALL), quiet);
}

TEST_F(ScanTest, CheckDirtyWithoutObjectOrDocumentDoesNothing) {
  const UInt32 before = op->GetDirty(DIRTYFLAGS_ALL);
  gen->CheckDirty(op, nullptr);
  gen->CheckDirty(nullptr, doc);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_ALL), before);
  EXPECT_EQ(gen->matrixLinkDirty, -1);  // no scan ran
}

TEST_F(ScanTest, CollectHierarchyWalksDepthFirstInPreOrder) {
  BaseObject* root = AddChild(nullptr, "root");
  BaseObject* r1 = AddChild(root, "R1");
  BaseObject* r2 = AddChild(root, "R2");
  BaseObject* a = AddChild(r1, "A");
  BaseObject* a1 = AddChild(a, "A1");
  BaseObject* a2 = AddChild(a, "A2");
  BaseObject* b = AddChild(r1, "B");
  BaseArray<BaseObject*> walked;
  walked.Append(op);  // appends to what is there
  QPXVantorel::CollectHierarchy(r1, walked);
  const std::vector<BaseObject*> expected = {op, r1, a, a1, a2, b, r2};
  EXPECT_EQ(walked.Std(), expected);
  QPXVantorel::CollectHierarchy(nullptr, walked);
  EXPECT_EQ(walked.GetCount(), 7);
}

}  // namespace
}  // namespace vtest
