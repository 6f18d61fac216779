// The collector's MoGraph branch: a Matrix object is taken whole, with its children, when its data tag hands out
// clone data.
#include <gtest/gtest.h>

#include "GetPointFuctions.h"
#include "c4d_mograph.h"
#include "collision_fixtures.h"

namespace {

// A Matrix object at (0, 4, 0) with one box child, in a document, whose data tag holds clone data
// of count 3. TearDown frees the copies before the document and then expects no CountedPolygon
// alive, so a box copy left behind by any test fails it.
class MatrixCollectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = BaseDocument::Alloc();
    matrix = BaseObject::Alloc(Omgmatrix);
    matrix->SetName(String("matrix"));
    matrix->SetMl(Translation(0, 4, 0));
    BaseObject* child = MakeBox();
    child->SetName(String("child"));
    child->InsertUnder(matrix);
    doc->InsertObject(matrix, nullptr);
    // Making a Matrix object makes its data tag, so the tag is found here rather than added.
    tag = dynamic_cast<MoDataTag*>(matrix->GetTag(ID_MOTAGDATA));
    ASSERT_NE(tag, nullptr);
    tag->GetMoData().SetCount(3);
  }
  void TearDown() override {
    FreeAll(clones);
    BaseDocument::Free(doc);
    EXPECT_EQ(CountedPolygon::live, 0);
  }
  BaseDocument* doc = nullptr;
  BaseObject* matrix = nullptr;
  MoDataTag* tag = nullptr;
  BaseArray<BaseObject*> clones;
  BaseArray<Int32> kinds;
  BaseContainer settings;
};

// Auto, Matrices and All all take the Matrix object whole: one copy of kind MatrixClones, settings
// kind 3, its child kept below it and its global matrix kept.
TEST_F(MatrixCollectorTest, AMatrixObjectIsCopiedWithItsChildrenAtItsPlace) {
  for (Int32 filter : {SourceModeFilter::Auto, SourceModeFilter::Matrices, SourceModeFilter::All}) {
    CollectSourceGeometry(matrix, filter, clones, kinds, &settings, 1);
    ASSERT_EQ(clones.GetCount(), 1) << filter;
    EXPECT_EQ(kinds[0], SourceElementKind::MatrixClones);
    EXPECT_EQ(settings.GetInt32(SOURCESETTINGS_KIND), 3);
    EXPECT_EQ(clones[0]->GetName().GetStd(), "matrix");
    ASSERT_NE(clones[0]->GetDown(), nullptr);
    EXPECT_EQ(clones[0]->GetDown()->GetName().GetStd(), "child");
    EXPECT_EQ(clones[0]->GetMg(), Translation(0, 4, 0));
    // The collector adds to the arrays it is given, so they are emptied each round; otherwise the
    // count of 1 would fail from the second filter on.
    FreeAll(clones);
    kinds.Reset();
  }
}

// The cache's deform cache is what is copied, but at the Matrix object's place (0, 4, 0), not at
// the deformed object's own (9, 9, 9).
TEST_F(MatrixCollectorTest, ADeformedMatrixObjectGivesItsDeformedCacheAtTheObjectsPlace) {
  BaseObject* cache = MakeObject(Onull, "cache");
  BaseObject* deformed = MakeObject(Onull, "deformed");
  deformed->SetMl(Translation(9, 9, 9));
  cache->SetDeformCache(deformed);
  matrix->SetCache(cache);
  CollectSourceGeometry(matrix, SourceModeFilter::Auto, clones, kinds, nullptr, 1);
  ASSERT_EQ(clones.GetCount(), 1);
  EXPECT_EQ(clones[0]->GetName().GetStd(), "deformed");
  EXPECT_EQ(clones[0]->GetMg(), Translation(0, 4, 0));
}

// Only the COPY answer of the tag gives a copy; REFUSE and NO_DATA give none. In every case the
// live MoData count returns to where it was, so neither the copy's own tag nor clone data handed
// out by the tag outlives the call.
TEST_F(MatrixCollectorTest, WithoutCloneDataNothingIsTakenAndHandedOutDataIsFreed) {
  struct Case {
    MoDataTag::Answer answer;
    Int64 copies;
  };
  const Int64 before = MoData::GetLiveCount();
  for (const Case& c : {Case{MoDataTag::Answer::COPY, 1}, Case{MoDataTag::Answer::REFUSE, 0},
                        Case{MoDataTag::Answer::NO_DATA, 0}}) {
    tag->SetAnswer(c.answer);
    CollectSourceGeometry(matrix, SourceModeFilter::Auto, clones, kinds, nullptr, 1);
    EXPECT_EQ(clones.GetCount(), c.copies);
    FreeAll(clones);
    kinds.Reset();
    // The copy's own data tag has gone with it; a handed-out copy of the clone data has been freed.
    EXPECT_EQ(MoData::GetLiveCount(), before);
  }
  // With the data tag gone there is no clone data at all, and nothing is taken.
  matrix->KillTag(ID_MOTAGDATA);
  CollectSourceGeometry(matrix, SourceModeFilter::Auto, clones, kinds, nullptr, 1);
  EXPECT_TRUE(clones.IsEmpty());
}

// Under the Polygons filter a Matrix object without a cache gives nothing; once it has a box as
// its cache, that cache is taken with kind Polygon.
TEST_F(MatrixCollectorTest, UnderThePolygonFilterOnlyTheGeneratedPolygonsCount) {
  CollectSourceGeometry(matrix, SourceModeFilter::Polygons, clones, kinds, nullptr, 1);
  EXPECT_TRUE(clones.IsEmpty());
  BaseObject* cache = MakeBox();
  cache->SetName(String("generated"));
  matrix->SetCache(cache);
  CollectSourceGeometry(matrix, SourceModeFilter::Polygons, clones, kinds, nullptr, 1);
  ASSERT_EQ(clones.GetCount(), 1);
  EXPECT_EQ(kinds[0], SourceElementKind::Polygon);
  EXPECT_EQ(clones[0]->GetName().GetStd(), "generated");
}

}  // namespace
