// The scene point gathering with allocations failing after k successes: no exception leaves a routine, and what
// it answers is one of the answers its failure handling allows.
#include <algorithm>
#include <new>

#include "GetPointFuctions_Polygon.h"
#include "GetPointFuctions_References.h"
#include "GetPointFuctions_SourceList.h"
#include "GetPointFuctions_Spline.h"
#include "VantorelParams.h"
#include "alloc/failing_allocator.h"
#include "gather/gather_fixtures.h"

namespace {

using alloctest::Sweep;
using alloctest::SweepBothModels;

// Two quads joined into one N-gon beside a triangle: two faces, nine outline edges.
PolygonObject* NgonAndTriangle() {
  PolygonObject* op = MakePolygonObject({Vector(0, 0, 0), Vector(2, 0, 0), Vector(4, 0, 0), Vector(0, 2, 0),
                                         Vector(2, 2, 0), Vector(4, 2, 0), Vector(6, 0, 0)},
                                        {CPolygon(0, 1, 4, 3), CPolygon(1, 2, 5, 4), CPolygon(2, 6, 5)});
  EXPECT_TRUE(op->AddNgon({0, 1}));
  return op;
}

// Every point of got is one of want, each at most once and in want's order.
bool IsOrderedSubset(const PointArray& got, const PointArray& want) {
  Int j = 0;
  for (const Vector& p : got) {
    while (j < want.GetCount() && !(want[j] == p)) ++j;
    if (j == want.GetCount()) return false;
    ++j;
  }
  return true;
}

TEST(GatherUnderFailingAllocations, PolygonElementPointsLeaveOutWhatCannotBeHad) {
  for (Int32 mode : {1, 2, 3, 4}) {
    PolygonObject* op = NgonAndTriangle();
    PointArrayList full;
    GetPolygonObjectElementPositions(op, mode, Matrix(), full);
    ASSERT_EQ(full.GetCount(), 1) << mode;
    PointArrayList out;
    Sweep(
        "GetPolygonObjectElementPositions mode " + std::to_string(mode), [&] { out.Reset(); },
        [&] { GetPolygonObjectElementPositions(op, mode, Matrix(), out); },
        [&](std::int64_t k) {
          // At most the one array, holding some of the points in their order.
          ASSERT_LE(out.GetCount(), 1) << k;
          if (out.GetCount() == 1) {
            EXPECT_TRUE(IsOrderedSubset(out[0], full[0])) << "mode " << mode << ", k " << k;
          }
        },
        [] {});
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_EQ(out[0].Std(), full[0].Std()) << mode;
    FreeObject(op);
  }
}

void SetObjectsList(BaseObject* op, std::initializer_list<BaseObject*> listed) {
  InExcludeData list;
  for (BaseObject* o : listed) list.InsertObject(o, 1);
  op->GetDataInstance()->SetData(vantorel::SourceObjects, GeData(list));
  op->GetDataInstance()->SetInt32(vantorel::SourceGeo, 1);
}

TEST(GatherUnderFailingAllocations, SelfReferenceSearchAnswersFalseOrTheTruth) {
  // Two generators that list each other (a cycle), a third that leads through the first to the target.
  Doc doc;
  BaseObject* g1 = doc.Add(BaseObject::Alloc(Onull), nullptr, "G1");
  BaseObject* g2 = doc.Add(BaseObject::Alloc(Onull), nullptr, "G2");
  BaseObject* p = doc.Add(BaseObject::Alloc(Onull), nullptr, "P");
  doc.Add(BaseObject::Alloc(Onull), p, "A");
  BaseObject* t = doc.Add(BaseObject::Alloc(Onull), p, "T");
  BaseObject* x = doc.Add(BaseObject::Alloc(Onull), nullptr, "X");
  SetObjectsList(g1, {g2});
  SetObjectsList(g2, {g1, x});
  BaseObject* g3 = doc.Add(BaseObject::Alloc(Onull), nullptr, "G3");
  SetObjectsList(g3, {g1, p});
  struct Case {
    BaseObject* from;
    BaseObject* target;
  };
  for (const Case& c : {Case{g1, t}, Case{g3, t}, Case{g2, x}}) {
    const Bool truth = ContainsSelfReference(c.from, c.target, true);
    Bool answer = false;
    Sweep(
        "ContainsSelfReference", [] {}, [&] { answer = ContainsSelfReference(c.from, c.target, true); },
        [&](std::int64_t k) {
          // A search that cannot record where it has been leaves that way out: the answer can only be negative.
          if (!truth) {
            EXPECT_FALSE(answer) << k;
          }
        },
        [] {});
    EXPECT_EQ(answer, truth);
  }
}

FieldLayer* Layer(Int32 type, BaseList2D* link) {
  FieldLayer* layer = FieldLayer::Alloc(type);
  layer->GetDataInstance()->SetLink(FIELDLAYER_LINK, link);
  return layer;
}

TEST(GatherUnderFailingAllocations, ReferenceCollectionLeavesOutEntries) {
  Doc doc;
  BaseObject* a = doc.Add(BaseObject::Alloc(Onull), nullptr, "A");
  BaseObject* b = doc.Add(BaseObject::Alloc(Onull), nullptr, "B");
  // An owner whose field list leads back to itself through a group layer, and links B.
  BaseObject* owner = doc.Add(BaseObject::Alloc(FIELDLIST_OWNER), nullptr, "owner");
  {
    FieldList loop;
    loop.InsertLayer(Layer(FLobject, b));
    loop.InsertLayer(Layer(FIELDLIST_LAYER_GROUP, owner));
    owner->GetDataInstance()->SetData(FIELDLIST_OWNER_LIST, GeData(loop));
  }
  FieldList fields;
  FieldLayer* first = Layer(FLobject, a);
  fields.InsertLayer(first);
  fields.InsertLayer(Layer(FLobject, b), first);
  fields.InsertLayer(Layer(FIELDLIST_OWNER, owner));
  fields.InsertLayer(Layer(FLconstant, nullptr));
  BaseArray<GeListNode*> full;
  CollectReferencedObjects(fields.GetLayersRoot()->GetFirst(), doc, full);
  ASSERT_FALSE(full.IsEmpty());

  BaseArray<GeListNode*> refs;
  Sweep(
      "CollectReferencedObjects", [&] { refs.Reset(); },
      [&] { CollectReferencedObjects(fields.GetLayersRoot()->GetFirst(), doc, refs); },
      [&](std::int64_t k) {
        // Entries are left out, never made up.
        for (GeListNode* n : refs)
          EXPECT_NE(std::find(full.begin(), full.end(), n), full.end()) << k;
        EXPECT_LE(refs.GetCount(), full.GetCount()) << k;
      },
      [] {});
  EXPECT_EQ(refs.Std(), full.Std());

  Bool used = false;
  Sweep(
      "IsObjectUsedBy", [] {}, [&] { used = IsObjectUsedBy(doc, b, &fields); }, [](std::int64_t) {}, [] {});
  EXPECT_TRUE(used);
}

// The routines below are no host boundary: running out of memory may throw out of them (their caller's boundary
// answers for it), but nothing they made on the way may stay behind.
template <typename F>
void ThrowingOrNot(F&& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
  }
}

TEST(GatherUnderFailingAllocations, ADeformedSplinesSamplerGoesWithTheGathering) {
  SplineObject* sp = MakeSpline({Vector(7, 0, 0), Vector(7, 0, 0), Vector(7, 0, 0)});
  SplineObject* cache = MakeSpline({Vector(0, 0, 0), Vector(1, 0, 0)});
  cache->SetDeformCache(MakeLine({Vector(0, 0, 0), Vector(40, 0, 0), Vector(100, 0, 0)}));
  sp->SetCache(cache);
  PointArrayList out;
  Sweep(
      "GetSplineElementPositions of a deformed spline", [&] { out.Reset(); },
      [&] { ThrowingOrNot([&] { GetSplineElementPositions(sp, out, true, Matrix(), 0); }); }, [](std::int64_t) {},
      [] {});
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_EQ(out[0].GetCount(), 3);
  FreeObject(sp);
}

TEST(GatherUnderFailingAllocations, ASettingsTagAndATagDescriptionInTheMakingAreNotLost) {
  constexpr Int32 kListId = 3000;
  Doc doc;
  BaseObject* owner = doc.Add(BaseObject::Alloc(Onull), nullptr, "owner");
  BaseObject* a = doc.Add(MakeLine({Vector(1, 0, 0)}), nullptr, "A");
  DescriptionCheckDragAndDrop drop;
  drop.id = DescID(DescLevel(kListId, ID_INEXCLUDE_DATATYPE, 0));
  drop.element = a;
  auto settingsTags = [&] {
    Int n = 0;
    for (BaseTag* t = owner->GetFirstTag(); t; t = t->GetNext()) n += t->GetType() == SourceSettingsTag::Type;
    return n;
  };
  // Whether the document recorded a step of that type for the node.
  auto recorded = [&](const BaseList2D* node, UNDOTYPE type) {
    for (const UndoRecord& r : doc->GetUndoLog())
      if (r.kind == UndoRecord::Kind::ADD && r.type == type && r.node == node) return true;
    return false;
  };
  SweepBothModels(
      "CreateSettingsTagForDroppedObject",
      [&] {
        while (BaseTag* t = owner->GetFirstTag()) BaseTag::Free(t);
        doc->ClearUndoLog();
      },
      [&] { ThrowingOrNot([&] { CreateSettingsTagForDroppedObject(owner, &drop, kListId, 7); }); },
      [&](std::int64_t k) {
        EXPECT_LE(settingsTags(), 1) << k;
        // A new tag stays only with its undo step.
        if (BaseTag* t = owner->GetFirstTag()) {
          EXPECT_TRUE(recorded(t, UNDOTYPE::NEWOBJ)) << k;
        }
      },
      [] {});
  ASSERT_EQ(settingsTags(), 1);

  // The next drop first deletes the tags whose object is gone, each only with its undo step: one that cannot be
  // recorded keeps its tag.
  BaseObject* gone = nullptr;
  BaseTag* orphan = nullptr;
  SweepBothModels(
      "CreateSettingsTagForDroppedObject after an object was deleted",
      [&] {
        gone = doc.Add(MakeLine({Vector(2, 0, 0)}), nullptr, "gone");
        drop.element = gone;
        CreateSettingsTagForDroppedObject(owner, &drop, kListId, 7);
        orphan = owner->GetFirstTag();
        gone->Remove();
        BaseObject::Free(gone);
        drop.element = a;
        doc->ClearUndoLog();
      },
      [&] { ThrowingOrNot([&] { CreateSettingsTagForDroppedObject(owner, &drop, kListId, 7); }); },
      [&](std::int64_t k) {
        bool orphanStays = false;
        for (BaseTag* t = owner->GetFirstTag(); t; t = t->GetNext()) orphanStays |= t == orphan;
        if (orphanStays) {
          RemoveOrphanSettingsTags(owner, &drop, kListId);
        } else {
          EXPECT_TRUE(recorded(orphan, UNDOTYPE::DELETEOBJ)) << k;
        }
      },
      [] {});
  ASSERT_EQ(settingsTags(), 1);

  // With the dropped object checked in the list, its tag's parameters are copied in from a description of the tag.
  InExcludeData list;
  list.InsertObject(a, SOURCELIST_FLAG_USED);
  list.GetData(0)->SetBool(SOURCELIST_ENTRY_CHECKED, true);
  Description* description = nullptr;
  Sweep(
      "AddSourceListDescription with an inline tag", [&] { description = Description::Alloc(); },
      [&] {
        ThrowingOrNot([&] { AddSourceListDescription(owner, description, kListId, DescID(900), 3001, 3002, &list); });
      },
      [](std::int64_t) {}, [&] { Description::Free(description); });
}

}  // namespace
