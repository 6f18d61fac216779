// The stand-in field lists and field sampler: layer kinds, blending, the snapshot, the dirty value.
#include <gtest/gtest.h>

#include "c4d.h"
#include "sdk/hang_guard.h"

namespace {

FieldLayer* Layer(Int32 kind, std::initializer_list<std::pair<Int32, GeData>> values) {
  FieldLayer* layer = FieldLayer::Alloc(kind);
  for (const auto& v : values) layer->GetDataInstance()->SetData(v.first, v.second);
  return layer;
}

// An object that carries a field list under the sampler's parameter, and a prepared sampler for it.
class Sampling : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = BaseDocument::Alloc();
    op = BaseObject::Alloc(Onull);
    doc->InsertObject(op, nullptr);
    sampler = C4D_Falloff::Alloc();
    ASSERT_TRUE(sampler->InitFalloff(op->GetDataInstance(), doc, op));
  }
  void TearDown() override {
    C4D_Falloff::Free(sampler);
    BaseDocument::Free(doc);
  }
  void Use(std::initializer_list<FieldLayer*> layers) {
    FieldList list;
    for (FieldLayer* l : layers) list.InsertLayer(l);
    op->GetDataInstance()->SetData(ID_FALLOFF_FIELDS, GeData(list));
  }
  Float At(const Vector& p) {
    EXPECT_TRUE(sampler->PreSample(doc, op, FieldInput(), 0));
    Float v = -99.0;
    EXPECT_TRUE(sampler->Sample(p, &v, true, 0.0, nullptr, -1));
    return v;
  }
  BaseDocument* doc = nullptr;
  BaseObject* op = nullptr;
  C4D_Falloff* sampler = nullptr;
};

TEST_F(Sampling, EachKindGivesItsValue) {
  Use({Layer(FLconstant, {{FIELDLAYER_VALUE, GeData(2.5)}})});
  EXPECT_EQ(At(Vector(123, 4, 5)), 2.5);

  // 0 at the origin, 1 at 20 units along +X, clamped outside.
  Use({Layer(FLlinear, {{FIELDLAYER_ORIGIN, GeData(Vector(10, 0, 0))},
                        {FIELDLAYER_AXIS, GeData(Vector(3, 0, 0))},
                        {FIELDLAYER_LENGTH, GeData(20.0)}})});
  EXPECT_DOUBLE_EQ(At(Vector(15, 7, 7)), 0.25);
  EXPECT_EQ(At(Vector(0, 0, 0)), 0.0);
  EXPECT_EQ(At(Vector(50, 0, 0)), 1.0);

  Use({Layer(FLspherical, {{FIELDLAYER_CENTER, GeData(Vector(0, 0, 10))}, {FIELDLAYER_RADIUS, GeData(4.0)}})});
  EXPECT_EQ(At(Vector(0, 0, 10)), 1.0);
  EXPECT_DOUBLE_EQ(At(Vector(0, 3, 10)), 0.25);
  EXPECT_EQ(At(Vector(0, 0, 20)), 0.0);
}

TEST_F(Sampling, AnObjectLayerFollowsItsObjectUntilItIsGone) {
  BaseObject* target = BaseObject::Alloc(Onull);
  doc->InsertObject(target, nullptr);
  target->SetMg(MatrixMove(Vector(5, 0, 0)));
  FieldList list;  // the object layer on top of a constant
  list.InsertLayer(Layer(FLobject, {{FIELDLAYER_LINK, GeData(target)}, {FIELDLAYER_RADIUS, GeData(10.0)}}));
  list.InsertLayer(Layer(FLconstant, {{FIELDLAYER_VALUE, GeData(0.125)}}));
  op->GetDataInstance()->SetData(ID_FALLOFF_FIELDS, GeData(list));

  EXPECT_DOUBLE_EQ(At(Vector(7, 0, 0)), 0.8);
  BaseObject::Free(target);
  EXPECT_DOUBLE_EQ(At(Vector(7, 0, 0)), 0.125);
}

TEST_F(Sampling, UpperLayersCoverLowerOnesByTheirStrength) {
  Use({Layer(FLconstant, {{FIELDLAYER_VALUE, GeData(1.0)}, {FIELDLAYER_STRENGTH, GeData(0.25)}}),
       Layer(FLconstant, {{FIELDLAYER_VALUE, GeData(9.0)}, {FIELDLAYER_ENABLE, GeData(false)}}),
       Layer(FLconstant, {{FIELDLAYER_VALUE, GeData(0.2)}})});
  // 0.2 from the bottom; the disabled layer counts for nothing; 0.2 + (1 - 0.2) * 0.25 on top.
  EXPECT_DOUBLE_EQ(At(Vector()), 0.4);
}

TEST_F(Sampling, NothingIsDeliveredBeforeAPreSampling) {
  Use({Layer(FLconstant, {{FIELDLAYER_VALUE, GeData(0.5)}})});
  Float v = 7.0;
  EXPECT_FALSE(sampler->Sample(Vector(), &v, true, 0.0, nullptr, 0));
  EXPECT_EQ(v, 7.0);
  // An object without a field list cannot be pre-sampled either.
  op->GetDataInstance()->RemoveData(ID_FALLOFF_FIELDS);
  EXPECT_FALSE(sampler->PreSample(doc, op, FieldInput(), 0));
  EXPECT_FALSE(sampler->Sample(Vector(), &v, true, 0.0, nullptr, 0));
  // Nor can anything with an unprepared sampler.
  C4D_Falloff::SetLibraryAvailable(false);
  EXPECT_FALSE(sampler->InitFalloff(nullptr, nullptr, op));
  C4D_Falloff::SetLibraryAvailable(true);
  Use({Layer(FLconstant, {})});
  EXPECT_FALSE(sampler->PreSample(doc, op, FieldInput(), 0));
}

TEST_F(Sampling, TheSnapshotIsTakenAtThePreSampling) {
  Use({Layer(FLspherical, {{FIELDLAYER_RADIUS, GeData(10.0)}})});
  const Vector positions[] = {Vector(0, 0, 5), Vector(0, 0, 8)};
  const Vector zeros[2];
  ASSERT_TRUE(sampler->PreSample(doc, op, FieldInput(positions, zeros, zeros, 2, Matrix()), 0));
  Use({Layer(FLconstant, {{FIELDLAYER_VALUE, GeData(3.0)}})});  // changes after the snapshot count for nothing
  Float v = 0.0;
  ASSERT_TRUE(sampler->Sample(positions[1], &v, true, 0.0, nullptr, 1));
  EXPECT_DOUBLE_EQ(v, 0.2);
  // A position other than the indexed one is sampled where it is.
  ASSERT_TRUE(sampler->Sample(Vector(0, 1, 0), &v, true, 0.0, nullptr, 0));
  EXPECT_DOUBLE_EQ(v, 0.9);
}

TEST_F(Sampling, TheDirtyValueFollowsTheLayersAndTheirObjects) {
  EXPECT_EQ(sampler->GetDirty(doc, op->GetDataInstance()), 0);
  BaseObject* target = BaseObject::Alloc(Onull);
  doc->InsertObject(target, nullptr);
  FieldList list;
  list.InsertLayer(Layer(FLconstant, {{FIELDLAYER_VALUE, GeData(0.25)}}));
  list.InsertLayer(Layer(FLobject, {{FIELDLAYER_LINK, GeData(target)}}));
  const BaseContainer* bc = op->GetDataInstance();
  op->GetDataInstance()->SetData(ID_FALLOFF_FIELDS, GeData(list));
  const Int32 first = sampler->GetDirty(doc, bc);
  EXPECT_EQ(sampler->GetDirty(doc, bc), first);
  op->GetDataInstance()->SetData(ID_FALLOFF_FIELDS, GeData(list));  // an equal copy
  EXPECT_EQ(sampler->GetDirty(doc, bc), first);

  target->SetMg(MatrixMove(Vector(0, 1, 0)));
  const Int32 moved = sampler->GetDirty(doc, bc);
  EXPECT_NE(moved, first);

  static_cast<FieldLayer*>(list.GetLayersRoot()->GetFirst())->GetDataInstance()->SetFloat(FIELDLAYER_VALUE, 0.5);
  op->GetDataInstance()->SetData(ID_FALLOFF_FIELDS, GeData(list));
  EXPECT_NE(sampler->GetDirty(doc, bc), moved);
}

TEST(FieldList, CopiesAreDeepAndCountNestedLayers) {
  FieldList list;
  FieldLayer* top = FieldLayer::Alloc(FLconstant);
  list.InsertLayer(top);
  list.InsertLayer(FieldLayer::Alloc(FLlinear), top);
  list.InsertLayer(FieldLayer::Alloc(FLspherical));
  EXPECT_EQ(list.GetCount(), 3);
  const std::vector<const FieldLayer*> order = list.GetLayers();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0]->GetType(), FLconstant);
  EXPECT_EQ(order[1]->GetType(), FLlinear);
  EXPECT_EQ(order[2]->GetType(), FLspherical);

  const GeData copy(list);
  auto* copied = static_cast<FieldList*>(copy.GetCustomDataType(ID_FIELDLIST_DATATYPE));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetCount(), 3);
  top->GetDataInstance()->SetFloat(FIELDLAYER_VALUE, 0.75);
  EXPECT_EQ(copied->GetLayers()[0]->GetDataInstance()->GetFloat(FIELDLAYER_VALUE), 1.0);
}

// Each layer goes after the last one without a walk along the list, so a long list is made, copied and cloned in
// time that grows with its length. A walk per layer would take some thousand million steps here.
TEST(FieldList, LongListsAreBuiltAndCopiedInOrder) {
  constexpr Int32 kLayers = 100000;
  HangGuard guard("a field list of 100,000 layers", 60);
  FieldList list;
  for (Int32 i = 0; i < kLayers; ++i) {
    FieldLayer* layer = FieldLayer::Alloc(FLconstant);
    layer->GetDataInstance()->SetFloat(FIELDLAYER_VALUE, i);
    list.InsertLayer(layer);
  }
  // A last layer with as many children, hung first each (no walk) from the last to the first.
  FieldLayer* group = FieldLayer::Alloc(FLconstant);
  for (Int32 i = kLayers - 1; i >= 0; --i) {
    FieldLayer* child = FieldLayer::Alloc(FLconstant);
    child->GetDataInstance()->SetFloat(FIELDLAYER_VALUE, i);
    child->InsertUnder(group);
  }
  list.InsertLayer(group);
  const GeData copy(list);
  const auto* copied = static_cast<const FieldList*>(copy.GetCustomDataType(ID_FIELDLIST_DATATYPE));
  ASSERT_NE(copied, nullptr);
  for (const FieldList* l : {static_cast<const FieldList*>(&list), copied}) {
    const std::vector<const FieldLayer*> order = l->GetLayers();
    ASSERT_EQ(order.size(), static_cast<size_t>(2 * kLayers + 1));
    for (Int32 i = 0; i < kLayers; ++i) {
      ASSERT_EQ(order[i]->GetDataInstance()->GetFloat(FIELDLAYER_VALUE), i) << i;
      ASSERT_EQ(order[kLayers + 1 + i]->GetDataInstance()->GetFloat(FIELDLAYER_VALUE), i) << i;
    }
    EXPECT_EQ(order[kLayers], static_cast<const FieldLayer*>(l->GetLayersRoot()->GetLast()));
  }
}

// A layer hung at the top by other means than InsertLayer is still the last one for the next InsertLayer.
TEST(FieldList, InsertingFollowsLayersHungAtTheHead) {
  FieldList list;
  FieldLayer* a = FieldLayer::Alloc(FLconstant);
  FieldLayer* b = FieldLayer::Alloc(FLlinear);
  FieldLayer* c = FieldLayer::Alloc(FLspherical);
  list.InsertLayer(a);
  list.GetLayersRoot()->InsertLast(b);
  list.InsertLayer(c);
  list.InsertLayer(c);  // already last: stays
  const std::vector<const FieldLayer*> order = list.GetLayers();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], a);
  EXPECT_EQ(order[1], b);
  EXPECT_EQ(order[2], c);
}

// The last layer freed (which takes it out of the list) leaves nothing behind that the next insert would use.
TEST(FieldList, InsertingAfterTheLastLayerWasFreed) {
  FieldList list;
  FieldLayer* a = FieldLayer::Alloc(FLconstant);
  FieldLayer* b = FieldLayer::Alloc(FLlinear);
  FieldLayer* c = FieldLayer::Alloc(FLspherical);
  list.InsertLayer(a);
  list.InsertLayer(b);
  FieldLayer::Free(b);
  list.InsertLayer(c);
  const std::vector<const FieldLayer*> order = list.GetLayers();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], a);
  EXPECT_EQ(order[1], c);
}

TEST(FieldList, AllocationCanFail) {
  SetAllocationFailure(0);
  FieldList* list = FieldList::Alloc();
  SetAllocationFailure(-1);
  EXPECT_EQ(list, nullptr);
  list = FieldList::Alloc();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 0);
  FieldList::Free(list);
  EXPECT_EQ(list, nullptr);
}

TEST(CustomDataDefaults, RegisteredTypesHaveAnEmptyDefault) {
  const GeData fields(ID_FIELDLIST_DATATYPE, DEFAULTVALUE);
  ASSERT_NE(fields.GetCustomDataType(ID_FIELDLIST_DATATYPE), nullptr);
  EXPECT_EQ(static_cast<FieldList*>(fields.GetCustomDataType(ID_FIELDLIST_DATATYPE))->GetCount(), 0);
  const GeData objects(ID_INEXCLUDE_DATATYPE, DEFAULTVALUE);
  ASSERT_NE(objects.GetCustomDataType(ID_INEXCLUDE_DATATYPE), nullptr);
  EXPECT_TRUE(GeData(123456789, DEFAULTVALUE).IsNil());
}

TEST(InExcludeData, ResolvesOnlyLiveObjectsOfTheDocument) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* a = BaseObject::Alloc(Onull);
  BaseObject* b = BaseObject::Alloc(Onull);
  BaseObject* outside = BaseObject::Alloc(Onull);
  doc->InsertObject(a, nullptr);
  doc->InsertObject(b, nullptr);
  InExcludeData list;
  EXPECT_TRUE(list.InsertObject(a, 1));
  EXPECT_TRUE(list.InsertObject(b, 2));
  EXPECT_TRUE(list.InsertObject(outside, 0));
  EXPECT_TRUE(list.InsertObject(a, 5));  // already listed
  EXPECT_FALSE(list.InsertObject(nullptr, 0));
  ASSERT_EQ(list.GetObjectCount(), 3);
  EXPECT_EQ(list.GetFlags(1), 2);
  EXPECT_EQ(list.ObjectFromIndex(doc, 0), a);
  EXPECT_EQ(list.ObjectFromIndex(doc, 2), nullptr);
  EXPECT_EQ(list.ObjectFromIndex(nullptr, 2), nullptr);  // asked with no document
  EXPECT_EQ(list.ObjectFromIndex(doc, 3), nullptr);
  BaseObject::Free(b);
  EXPECT_EQ(list.ObjectFromIndex(doc, 1), nullptr);
  BaseObject::Free(outside);
  BaseDocument::Free(doc);
}

}  // namespace
