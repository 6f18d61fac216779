// Reference queries: reaching a target through hierarchies and Objects lists, and the objects that field layers
// link.
#include "GetPointFuctions_References.h"
#include "VantorelParams.h"
#include "gather_fixtures.h"

namespace {

// Puts op in Objects mode (or Children mode) with the listed objects.
void SetObjectsList(BaseObject* op, std::initializer_list<BaseObject*> listed, Int32 sourceGeo = 1) {
  InExcludeData list;
  for (BaseObject* o : listed) list.InsertObject(o, 1);
  op->GetDataInstance()->SetData(vantorel::SourceObjects, GeData(list));
  op->GetDataInstance()->SetInt32(vantorel::SourceGeo, sourceGeo);
}

class SelfReference : public ::testing::Test {
 protected:
  // Top level: generator G, parent P holding A and then T, and X on its own.
  void SetUp() override {
    g = doc.Add(BaseObject::Alloc(Onull), nullptr, "G");
    p = doc.Add(BaseObject::Alloc(Onull), nullptr, "P");
    a = doc.Add(BaseObject::Alloc(Onull), p, "A");
    t = doc.Add(BaseObject::Alloc(Onull), p, "T");
    x = doc.Add(BaseObject::Alloc(Onull), nullptr, "X");
  }
  Doc doc;
  BaseObject *g, *p, *a, *t, *x;
};

TEST_F(SelfReference, TheTargetItselfIsAlwaysFound) {
  EXPECT_TRUE(ContainsSelfReference(t, t, true));
  EXPECT_TRUE(ContainsSelfReference(t, t, false));
  EXPECT_FALSE(ContainsSelfReference(nullptr, t, false));
}

TEST_F(SelfReference, OnlyThisLeavesOutLaterSiblingsButNotChildren) {
  EXPECT_FALSE(ContainsSelfReference(a, t, true));
  EXPECT_TRUE(ContainsSelfReference(a, t, false));
  // From P: its children are searched, with every later sibling among them.
  EXPECT_TRUE(ContainsSelfReference(p, t, true));
  // From G the walk goes on to P only without onlyThis.
  EXPECT_FALSE(ContainsSelfReference(g, t, true));
  EXPECT_TRUE(ContainsSelfReference(g, t, false));
}

TEST_F(SelfReference, AListedObjectIsSearchedWithTheObjectsAfterIt) {
  // Only A is listed; T follows A under P and is reached all the same.
  SetObjectsList(g, {a});
  EXPECT_TRUE(ContainsSelfReference(g, t, true));
  // Listing X alone leads nowhere.
  SetObjectsList(g, {x});
  EXPECT_FALSE(ContainsSelfReference(g, t, true));
}

TEST_F(SelfReference, InObjectsModeTheChildrenDoNotCount) {
  t->Remove();
  doc.Add(t, g);
  SetObjectsList(g, {x});
  EXPECT_FALSE(ContainsSelfReference(g, t, true));
  g->GetDataInstance()->SetInt32(vantorel::SourceGeo, 0);
  EXPECT_TRUE(ContainsSelfReference(g, t, true));
  // Objects mode needs the list as well as the switch.
  g->GetDataInstance()->SetInt32(vantorel::SourceGeo, 1);
  g->GetDataInstance()->SetInt32(vantorel::SourceObjects, 5);
  EXPECT_TRUE(ContainsSelfReference(g, t, true));
}

TEST_F(SelfReference, ListsThatListEachOtherEndTheSearch) {
  // Two generators under a group of their own, each listing the other.
  BaseObject* q = doc.Add(BaseObject::Alloc(Onull), nullptr, "Q");
  BaseObject* g2 = doc.Add(BaseObject::Alloc(Onull), q, "G2");
  BaseObject* h = doc.Add(BaseObject::Alloc(Onull), q, "H");
  SetObjectsList(g2, {h});
  SetObjectsList(h, {g2});
  EXPECT_FALSE(ContainsSelfReference(g2, t, true));
  EXPECT_FALSE(ContainsSelfReference(q, t, false));
  // The cycle does not hide a target that one of the lists reaches.
  SetObjectsList(h, {g2, a});
  EXPECT_TRUE(ContainsSelfReference(g2, t, true));
}

// ---- field lists --------------------------------------------------------------------------------------------

FieldLayer* Layer(Int32 type, BaseList2D* link) {
  FieldLayer* layer = FieldLayer::Alloc(type);
  layer->GetDataInstance()->SetLink(FIELDLAYER_LINK, link);
  return layer;
}

std::vector<GeListNode*> Collect(const FieldList& fields, BaseDocument* doc) {
  BaseArray<GeListNode*> refs;
  CollectReferencedObjects(fields.GetLayersRoot()->GetFirst(), doc, refs);
  return refs.Std();
}

class FieldReferences : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A", "B", "C", "D"}) objects.push_back(doc.Add(BaseObject::Alloc(Onull), nullptr, name));
  }
  // A node that carries a field list of its own as parameter 1000.
  BaseObject* Owner(const FieldList& fields) {
    BaseObject* owner = doc.Add(BaseObject::Alloc(FIELDLIST_OWNER), nullptr, "owner");
    owner->GetDataInstance()->SetData(FIELDLIST_OWNER_LIST, GeData(fields));
    return owner;
  }
  Doc doc;
  std::vector<BaseObject*> objects;
};

TEST_F(FieldReferences, EachLayerGivesItsLinkedNode) {
  BaseObject *a = objects[0], *b = objects[1];
  FieldList fields;
  fields.InsertLayer(Layer(FLobject, a));
  EXPECT_EQ(Collect(fields, doc), (std::vector<GeListNode*>{a}));
  EXPECT_TRUE(IsObjectUsedBy(doc, a, &fields));
  EXPECT_FALSE(IsObjectUsedBy(doc, b, &fields));

  // The same node twice gives two entries; a layer that links nothing a null one, which never matches.
  fields.InsertLayer(Layer(FLobject, a));
  fields.InsertLayer(Layer(FLconstant, nullptr));
  EXPECT_EQ(Collect(fields, doc), (std::vector<GeListNode*>{a, a, nullptr}));
  EXPECT_FALSE(IsObjectUsedBy(doc, nullptr, &fields));
}

TEST_F(FieldReferences, AFieldListWithoutLayersUsesNothing) {
  FieldList fields;
  EXPECT_TRUE(Collect(fields, doc).empty());
  EXPECT_FALSE(IsObjectUsedBy(doc, objects[0], &fields));
}

TEST_F(FieldReferences, FollowedLayersLeadIntoNestedListsDepthFirst) {
  BaseObject *a = objects[0], *b = objects[1], *c = objects[2], *d = objects[3];
  FieldList nested;
  nested.InsertLayer(Layer(FLobject, c));
  BaseObject* owner = Owner(nested);
  // A group layer linking an object of another type gives nothing itself; its child layers still count.
  FieldList fields;
  FieldLayer* first = Layer(FLobject, a);
  fields.InsertLayer(first);
  fields.InsertLayer(Layer(FLobject, b), first);
  FieldLayer* group = Layer(FIELDLIST_LAYER_GROUP, d);
  fields.InsertLayer(group);
  fields.InsertLayer(Layer(FLobject, d), group);
  fields.InsertLayer(Layer(FIELDLIST_LAYER_GROUP, owner));
  fields.InsertLayer(Layer(FIELDLIST_OWNER, owner));
  fields.InsertLayer(Layer(FLobject, a));
  // A, its child layer's B; the group's child's D; the owner's list twice (two followed layers); A again.
  EXPECT_EQ(Collect(fields, doc), (std::vector<GeListNode*>{a, b, d, c, c, a}));
  EXPECT_TRUE(IsObjectUsedBy(doc, c, &fields));
  EXPECT_FALSE(IsObjectUsedBy(doc, owner, &fields));
}

TEST_F(FieldReferences, ANestedListThatLeadsBackIntoItselfIsWalkedOnce) {
  BaseObject *a = objects[0];
  BaseObject* owner = Owner(FieldList());
  FieldList loop;
  loop.InsertLayer(Layer(FLobject, a));
  loop.InsertLayer(Layer(FIELDLIST_LAYER_GROUP, owner));
  owner->GetDataInstance()->SetData(FIELDLIST_OWNER_LIST, GeData(loop));
  FieldList fields;
  fields.InsertLayer(Layer(FIELDLIST_OWNER, owner));
  EXPECT_EQ(Collect(fields, doc), (std::vector<GeListNode*>{a}));
}

}  // namespace
