// The stand-in SDK's copies and allocations that the module leans on, with allocations failing after k successes:
// each answers null or a whole result, as the host does, and leaves nothing behind (the leak check of the
// sanitizer build sees what a failed attempt lost).
#include <new>

#include "alloc/failing_allocator.h"
#include "c4d.h"
#include "c4d_mograph.h"

namespace {

using alloctest::OrWhenOutOfMemory;
using alloctest::Sweep;

Int32 ChildCount(const BaseObject* op) {
  Int32 n = 0;
  for (const BaseObject* c = op->GetDown(); c; c = c->GetNext()) ++n;
  return n;
}

Int32 LayerCount(const FieldLayer* layer) {
  Int32 n = 1;
  for (const FieldLayer* c = layer->GetDown(); c; c = c->GetNext()) n += LayerCount(c);
  return n;
}

// A polygon object with a tag, a generated cache and two polygon children.
PolygonObject* Hierarchy() {
  PolygonObject* root = PolygonObject::Alloc(4, 1);
  root->SetName(String("root"));
  root->MakeTag(Tpolygonselection);
  root->SetCache(PolygonObject::Alloc(3, 1));
  for (Int32 i = 0; i < 2; ++i) PolygonObject::Alloc(8, 6)->InsertUnderLast(root);
  return root;
}

TEST(SdkUnderFailingAllocations, AnObjectCopyIsWholeOrNone) {
  PolygonObject* root = Hierarchy();
  for (Int32 flags : {COPYFLAGS_NONE, COPYFLAGS_NO_HIERARCHY}) {
    const Int32 children = flags == COPYFLAGS_NONE ? 2 : 0;
    BaseObject* copy = nullptr;
    Sweep(
        "BaseObject::GetClone " + std::to_string(flags), [] {}, [&] { copy = root->GetClone(flags); },
        [&](std::int64_t k) {
          if (!copy) return;
          auto* poly = dynamic_cast<PolygonObject*>(copy);
          ASSERT_NE(poly, nullptr) << k;
          EXPECT_EQ(poly->GetPointCount(), 4) << k;
          EXPECT_EQ(poly->GetTagCount(), 1) << k;
          EXPECT_NE(poly->GetCache(), nullptr) << k;
          EXPECT_EQ(ChildCount(poly), children) << k;
        },
        [&] { BaseObject::Free(copy); });
  }
  BaseObject* op = root;
  BaseObject::Free(op);
}

TEST(SdkUnderFailingAllocations, AFieldLayerCopyIsWholeOrNone) {
  FieldLayer* top = FieldLayer::Alloc(FLlinear);
  FieldLayer* inner = FieldLayer::Alloc(FLspherical);
  inner->InsertUnderLast(top);
  FieldLayer::Alloc(FLconstant)->InsertUnderLast(inner);
  FieldLayer::Alloc(FLconstant)->InsertUnderLast(top);
  FieldLayer* copy = nullptr;
  Sweep(
      "FieldLayer::GetClone", [] {}, [&] { copy = top->GetClone(); },
      [&](std::int64_t k) {
        if (copy) {
          EXPECT_EQ(LayerCount(copy), 4) << k;
        }
      },
      [&] { FieldLayer::Free(copy); });

  // A list copy either holds every layer or throws, as a value copy does; either way nothing stays behind.
  FieldList list;
  list.InsertLayer(top);
  list.InsertLayer(FieldLayer::Alloc(FLconstant));
  Int32 copied = -1;
  Sweep(
      "FieldList copy", [] {},
      [&] {
        copied = OrWhenOutOfMemory(0, [&] {
          const FieldList copy(list);
          return copy.GetCount();
        });
      },
      [&](std::int64_t k) { EXPECT_TRUE(copied == 0 || copied == 5) << k; }, [] {});
  EXPECT_EQ(copied, 5);
}

TEST(SdkUnderFailingAllocations, MadeObjectsAreWholeOrNone) {
  SplineObject* spline = nullptr;
  Sweep(
      "SplineObject::Alloc", [] {}, [&] { spline = SplineObject::Alloc(7, SPLINETYPE_LINEAR); },
      [&](std::int64_t k) {
        if (spline) {
          EXPECT_EQ(spline->GetPointCount(), 7) << k;
        }
      },
      [&] {
        BaseObject* op = spline;
        BaseObject::Free(op);
        spline = nullptr;
      });
  FieldList* fields = nullptr;
  Sweep(
      "FieldList::Alloc", [] {}, [&] { fields = FieldList::Alloc(); },
      [&](std::int64_t k) {
        if (fields) {
          EXPECT_NE(fields->GetLayersRoot(), nullptr) << k;
        }
      },
      [&] { FieldList::Free(fields); });
  // A Matrix object comes with its clone data tag. Whether making one throws or answers null is the allocator's
  // business; what was made on the way must not stay behind.
  BaseObject* matrix = nullptr;
  Sweep(
      "BaseObject::Alloc of a Matrix object", [] {},
      [&] { matrix = OrWhenOutOfMemory<BaseObject*>(nullptr, [] { return BaseObject::Alloc(Omgmatrix); }); },
      [&](std::int64_t k) {
        if (matrix) {
          EXPECT_NE(matrix->GetTag(ID_MOTAGDATA), nullptr) << k;
        }
      },
      [&] { BaseObject::Free(matrix); });
}

}  // namespace
