// The stand-in host's containers, links, object tree, caches and copies.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "c4d.h"

namespace {

TEST(Containers, AbsentIdsReadAsTheDefaultAndTypesStayApart) {
  BaseContainer bc;
  // An absent id reads as 0 or as the default passed in, here 2.5.
  EXPECT_EQ(bc.GetInt32(7), 0);
  EXPECT_EQ(bc.GetFloat(7, 2.5), 2.5);
  bc.SetBool(1, true);
  bc.SetInt32(2, 3);
  bc.SetFloat(3, 1.75);
  // Each setter stores its own type, so id 1 holds DA_BOOL and id 2 holds DA_LONG.
  EXPECT_EQ(bc.GetDataPointer(1)->GetType(), DA_BOOL);
  EXPECT_EQ(bc.GetDataPointer(2)->GetType(), DA_LONG);
  // Reads across types convert: Int32 3 reads as true, bool true as 1, and Float 1.75 as Int32 1,
  // but a Float read as a vector gives the zero vector.
  EXPECT_TRUE(bc.GetBool(2));
  EXPECT_EQ(bc.GetInt32(1), 1);
  EXPECT_EQ(bc.GetInt32(3), 1);  // cut toward zero
  EXPECT_EQ(bc.GetVector(3), Vector());
  // Ids keep the order in which they were first written.
  bc.SetInt32(1, 9);
  // Rewriting id 1 keeps it in its first position.
  EXPECT_EQ(bc.GetIds(), (std::vector<Int32>{1, 2, 3}));
}

TEST(Containers, LinksResolveOnlyWhileTheTargetLivesInTheDocument) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* a = BaseObject::Alloc(Onull);
  doc->InsertObject(a, nullptr);
  BaseObject* loose = BaseObject::Alloc(Onull);
  BaseContainer bc;
  bc.SetLink(1, a);
  // A link can be stored to an object that is in no document.
  bc.SetLink(2, loose);
  EXPECT_EQ(bc.GetLink(1, doc), a);
  // Resolving requires the target to be inside the document passed in.
  EXPECT_EQ(bc.GetLink(2, doc), nullptr);  // not in this document
  EXPECT_EQ(bc.GetLink(2, nullptr), nullptr);  // asked with no document
  BaseObject::Free(loose);
  // After the target is freed, the link reads as null.
  EXPECT_EQ(bc.GetLink(2, nullptr), nullptr);
  // a is taken out of the document before it is freed, and the link then reads null as well.
  a->Remove();
  BaseObject::Free(a);
  EXPECT_EQ(bc.GetLink(1, nullptr), nullptr);
  BaseDocument::Free(doc);
}

TEST(Objects, GlobalMatrixFollowsTheHierarchyAndCaches) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* parent = BaseObject::Alloc(Onull);
  BaseObject* child = BaseObject::Alloc(Onull);
  doc->InsertObject(parent, nullptr);
  doc->InsertObject(child, parent);
  parent->SetMl(MatrixMove(Vector(10, 0, 0)) * MatrixScale(Vector(2, 2, 2)));
  child->SetMl(MatrixMove(Vector(1, 1, 1)));
  // Global equals parent times local: the parent scales (1, 1, 1) to (2, 2, 2) and adds 10 in x,
  // giving (12, 2, 2).
  EXPECT_EQ(child->GetMg().off, Vector(12, 2, 2));
  child->SetMg(MatrixMove(Vector(0, 0, 0)));
  // SetMg solves for the local matrix that reaches the target under the parent: (0 - 10) / 2 = -5
  // in x.
  EXPECT_EQ(child->GetMl().off, Vector(-5, 0, 0));
  EXPECT_EQ(child->GetDocument(), doc);

  PolygonObject* cache = PolygonObject::Alloc(3, 1);
  cache->SetMl(MatrixMove(Vector(0, 5, 0)));
  parent->SetCache(cache);
  // The cache's global matrix goes through its owner: (0, 5, 0) scaled by 2 plus (10, 0, 0) gives
  // (10, 10, 0); it also reports the owner's document.
  EXPECT_EQ(cache->GetMg().off, Vector(10, 10, 0));  // the parent scales by 2
  EXPECT_EQ(cache->GetDocument(), doc);
  BaseDocument::Free(doc);
}

TEST(Objects, DirtyCountsRiseWithTheirKindOfChange) {
  BaseObject* op = BaseObject::Alloc(Onull);
  const UInt32 matrix = op->GetDirty(DIRTYFLAGS_MATRIX);
  const UInt32 data = op->GetDirty(DIRTYFLAGS_DATA);
  op->SetMl(MatrixMove(Vector(1, 0, 0)));
  // Moving the object raises only the matrix count, not the data count.
  EXPECT_NE(op->GetDirty(DIRTYFLAGS_MATRIX), matrix);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), data);
  op->GetDataInstance()->SetInt32(5, 1);  // a direct write is silent
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), data);
  // SetParameter raises the data count by exactly one and writes into the same container that
  // GetDataInstance returns.
  op->SetParameter(DescID(5), GeData(Int32(2)));
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), data + 1);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(5), 2);
  BaseObject::Free(op);
}

TEST(Objects, ClonesWithAndWithoutChildren) {
  BaseObject* root = BaseObject::Alloc(Onull);
  root->SetName("root");
  PolygonObject* poly = PolygonObject::Alloc(3, 1);
  poly->Points() = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)};
  poly->Polygons() = {CPolygon(0, 1, 2)};
  poly->InsertUnder(root);
  root->MakeTag(5612);

  BaseObject* full = root->GetClone(COPYFLAGS_NONE);
  // COPYFLAGS_NO_HIERARCHY keeps the name and tags but leaves out the children.
  BaseObject* alone = root->GetClone(COPYFLAGS_NO_HIERARCHY);
  ASSERT_NE(full->GetDown(), nullptr);
  // The child is copied as a PolygonObject with its points, not as a plain object.
  auto* polyCopy = dynamic_cast<PolygonObject*>(full->GetDown());
  ASSERT_NE(polyCopy, nullptr);
  EXPECT_EQ(polyCopy->Points(), poly->Points());
  EXPECT_EQ(alone->GetDown(), nullptr);
  EXPECT_EQ(alone->GetName().GetStd(), "root");
  EXPECT_NE(alone->GetTag(5612), nullptr);
  // A clone belongs to no document, even though its source was built in one.
  EXPECT_EQ(full->GetDocument(), nullptr);
  BaseObject::Free(full);
  BaseObject::Free(alone);
  BaseObject::Free(root);
}

// A list's last node follows every way of hanging, moving and freeing nodes; a node hung last again stays.
TEST(Lists, TheLastNodeFollowsEveryChange) {
  GeListHead* head = GeListHead::Alloc();
  BaseObject* a = BaseObject::Alloc(Onull);
  BaseObject* b = BaseObject::Alloc(Onull);
  BaseObject* c = BaseObject::Alloc(Onull);
  BaseObject* d = BaseObject::Alloc(Onull);
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<BaseObject*> order;
  };
  const Step steps[] = {
      {"first hung last", [&] { head->InsertLast(a); }, {a}},
      {"hung first", [&] { head->InsertFirst(b); }, {b, a}},
      {"hung after the last", [&] { c->InsertAfter(a); }, {b, a, c}},
      {"hung before the last", [&] { d->InsertBefore(c); }, {b, a, d, c}},
      {"the last hung last again", [&] { head->InsertLast(c); }, {b, a, d, c}},
      {"the last taken out", [&] { c->Remove(); }, {b, a, d}},
      {"the first moved last", [&] { head->InsertLast(b); }, {a, d, b}},
      {"the last moved first", [&] { head->InsertFirst(b); }, {b, a, d}},
      {"the last freed", [&] { BaseObject::Free(d); }, {b, a}},
      {"a node hung after itself", [&] { a->InsertAfter(a); }, {b, a}},
      {"a node hung before itself", [&] { b->InsertBefore(b); }, {b, a}},
      {"all taken out", [&] { a->Remove(); b->Remove(); }, {}},
  };
  // Each step's change runs first, and then the list is walked from its head.
  for (const Step& step : steps) {
    step.change();
    std::vector<BaseObject*> order;
    // The walk stops after one node more than expected, so a looped chain of next links shows as a
    // mismatch instead of running forever.
    for (GeListNode* n = head->GetFirst(); n && order.size() <= step.order.size(); n = n->GetNext())
      order.push_back(static_cast<BaseObject*>(n));
    EXPECT_EQ(order, step.order) << step.what;
    // The last node must agree with the end of the walk after every step, and must be null once
    // the list is empty.
    EXPECT_EQ(head->GetLast(), step.order.empty() ? nullptr : step.order.back()) << step.what;
  }
  // d was already freed by a step, so only a, b and c remain to free.
  BaseObject::Free(a);
  BaseObject::Free(b);
  BaseObject::Free(c);
  GeListHead::Free(head);
}

TEST(Documents, TimeAndFrameRateAsParameters) {
  BaseDocument* doc = BaseDocument::Alloc();
  doc->SetFps(25);
  // 50 frames at 25 fps is 2.0 seconds, read back below as a parameter.
  doc->SetTime(BaseTime(50, 25));
  GeData t, f;
  ASSERT_TRUE(doc->GetParameter(DescID(DOCUMENT_TIME), t));
  ASSERT_TRUE(doc->GetParameter(DescID(DOCUMENT_FPS), f));
  EXPECT_DOUBLE_EQ(t.GetTime().Get(), 2.0);
  EXPECT_EQ(f.GetInt32(), 25);
  // The frame rate also shows up in the general settings container.
  EXPECT_EQ(doc->GetSettingsInstance(DOCUMENTSETTINGS_GENERAL)->GetInt32(DOCUMENT_FPS), 25);
  BaseDocument::Free(doc);
}

TEST(Memory, TheAllocatorFailsOnRequest) {
  // With 1, the first allocation succeeds and the next one fails; -1 switches failing off right
  // after the two calls, so nothing else runs under that setting.
  SetAllocationFailure(1);
  void* first = NewMemClear(16);
  void* second = NewMemClear(16);
  SetAllocationFailure(-1);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  DeleteMem(first);
}

TEST(RayCollider, ReportsEveryPolygonNearestFirst) {
  PolygonObject* op = PolygonObject::Alloc(8, 2);
  // Two unit quads facing +Z at z = 0 and z = 2.
  op->Points() = {Vector(-1, -1, 0), Vector(1, -1, 0), Vector(1, 1, 0), Vector(-1, 1, 0),
                  Vector(-1, -1, 2), Vector(1, -1, 2), Vector(1, 1, 2), Vector(-1, 1, 2)};
  // Polygon 0 is the quad at z = 2, so it is the nearest hit from above.
  op->Polygons() = {CPolygon(4, 5, 6, 7), CPolygon(0, 1, 2, 3)};
  GeRayCollider* rc = GeRayCollider::Alloc();
  ASSERT_TRUE(rc->Init(op));
  // The direction has length 2 but distances come out in world units: from z = 5 the hits lie 3
  // and 5 away, both within the length of 10.
  ASSERT_TRUE(rc->Intersect(Vector(0.25, 0.5, 5), Vector(0, 0, -2), 10.0));
  ASSERT_EQ(rc->GetIntersectionCount(), 2);
  GeRayColResult r;
  ASSERT_TRUE(rc->GetNearestIntersection(&r));
  EXPECT_EQ(r.face_id, 0);
  EXPECT_DOUBLE_EQ(r.distance, 3.0);
  EXPECT_EQ(r.hitpos, Vector(0.25, 0.5, 2));
  EXPECT_EQ(r.f_normal, Vector(0, 0, 1));
  EXPECT_FALSE(r.backface);
  // Index 1 holds the farther hit, on face 1, so hits are kept nearest first.
  ASSERT_TRUE(rc->GetIntersection(1, &r));
  EXPECT_EQ(r.face_id, 1);
  // From below, the same polygons are met from behind; the length limits the ray.
  ASSERT_TRUE(rc->Intersect(Vector(0, 0, -1), Vector(0, 0, 1), 1.5));
  ASSERT_EQ(rc->GetIntersectionCount(), 1);
  ASSERT_TRUE(rc->GetNearestIntersection(&r));
  EXPECT_TRUE(r.backface);
  // The point (3, 3) lies outside both quads, so no hit is found.
  EXPECT_FALSE(rc->Intersect(Vector(3, 3, 5), Vector(0, 0, -1), 10.0));
  BaseObject* null = BaseObject::Alloc(Onull);
  // Init fails on an object that is not a polygon object.
  EXPECT_FALSE(rc->Init(null));
  BaseObject::Free(null);
  GeRayCollider::Free(rc);
  BaseObject* base = op;
  BaseObject::Free(base);
}

}  // namespace
