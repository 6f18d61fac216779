// A generator in a document for the tests of change detection, output and drawing. The generator is a
// subclass that answers known paths instead of tracing, and stores its dirty count as every build does.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <vector>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "c4d.h"

namespace vtest {

using namespace vantorel;

// A generator whose build hands out the paths a test gives it.
class FixedPathsVantorel : public QPXVantorel {
 public:
  static NodeData* Alloc() {
    void* storage = NewMemClear(sizeof(FixedPathsVantorel));
    return storage ? new (storage) FixedPathsVantorel() : nullptr;
  }
  PathList ProducePaths(BaseObject* op, BaseDocument*) override {
    ++builds;
    lastOpDirty = static_cast<Int32>(op->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA));
    return paths;
  }
  PathList paths;
  Int32 builds = 0;
};

inline Path MakePath(std::initializer_list<Vector> points) {
  Path p;
  for (const Vector& v : points) p.Append(v);
  return p;
}

// n points (i, k, 0) for i = 0..n-1: distinct and easy to recognise per path k.
inline Path LinePath(Int32 n, Float k) {
  Path p;
  for (Int32 i = 0; i < n; ++i) p.Append(Vector(i, k, 0));
  return p;
}

// Frees an object that a request handed over.
inline void FreeNode(BaseObject* o) { BaseObject::Free(o); }

inline std::vector<Vector> PointsOf(const SplineObject* s) { return s->Points(); }

inline std::vector<Int32> SegmentsOf(SplineObject* s) {
  std::vector<Int32> out;
  for (const Segment& seg : s->Segments()) out.push_back(seg.cnt);
  return out;
}

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearObjectPlugins();
    ASSERT_TRUE(RegisterObjectPlugin(ID_QPXVANTOREL, "QPX Vantorel", 1164, &FixedPathsVantorel::Alloc,
                                     "OQPXVantorel", nullptr, 1));
    doc = BaseDocument::Alloc();
    op = BaseObject::Alloc(ID_QPXVANTOREL);
    ASSERT_NE(op, nullptr);
    doc->InsertObject(op, nullptr);
    gen = op->GetNodeData<FixedPathsVantorel>();
    bc = op->GetDataInstance();
    // Every setting that the tests rely on, written without raising a dirty count.
    bc->SetInt32(LengthMode, 0);
    bc->SetFloat(LengthGrowth, 0.0);
    bc->SetFloat(LengthOffsetRate, 0.0);
    bc->SetInt32(CountGrowth, 0);
    bc->SetInt32(CountOffsetRate, 0);
    bc->SetInt32(SourceGeo, 0);
    bc->SetInt32(Orientation, 4);
    bc->SetBool(ExplodeSegments, false);
    bc->SetBool(ReverseSpline, false);
    bc->SetBool(CloseSpline, false);
    bc->SetBool(EnableInterpolation, false);
    bc->SetInt32(OnTermination, 0);
    bc->SetVector(ParkingPosition, Vector(-10000, 0, 0));
    bc->SetInt32(Colorize, 0);
    bc->SetInt32(ColorizeSeed, 0);
    bc->SetInt32(Seed, 0);
    bc->SetBool(VisualizeSurface, false);
    bc->SetBool(VisualizeMatrix, false);
    bc->SetData(MultiplierField, GeData(FieldList()));
  }
  void TearDown() override {
    BaseDocument::Free(doc);
    ClearObjectPlugins();
  }

  // A polygon object appended as the last child of parent (top level when null).
  BaseObject* AddChild(BaseObject* parent, const char* name) {
    BaseObject* o = BaseObject::Alloc(Opolygon);
    o->SetName(name);
    if (parent) o->InsertUnderLast(parent);
    else doc->InsertObject(o, nullptr);
    return o;
  }

  // A MoGraph Matrix object at the top of the document with n enabled clones: clone i at (10 i, 0, 0) with the
  // colour (0.1 i, 0.2, 0.3).
  BaseObject* AddMatrix(Int32 clones) {
    BaseObject* m = BaseObject::Alloc(Omgmatrix);
    doc->InsertObject(m, nullptr);
    MoData& md = ClonesOf(m);
    md.SetCount(clones);
    for (Int32 i = 0; i < clones; ++i) {
      md.GetMatrixArray()[i] = MatrixMove(Vector(10.0 * i, 0, 0));
      md.GetColorArray()[i] = Vector(0.1 * i, 0.2, 0.3);
    }
    return m;
  }
  static MoData& ClonesOf(BaseObject* matrix) { return static_cast<MoDataTag*>(matrix->GetTag(ID_MOTAGDATA))->GetMoData(); }

  // What a build keeps of the enabled clones of a Matrix object.
  void StoreClones(BaseObject* matrix) {
    MoData& md = ClonesOf(matrix);
    gen->clonePositions.Reset();
    gen->cloneMatrices.Reset();
    gen->cloneColors.Reset();
    for (Int32 i = 0; i < md.GetCount(); ++i) {
      if (!(md.GetFlagArray()[i] & MOGENFLAG_CLONE_ON)) continue;
      gen->clonePositions.Append(md.GetMatrixArray()[i].off);
      gen->cloneMatrices.Append(md.GetMatrixArray()[i]);
      gen->cloneColors.Append(md.GetColorArray()[i]);
    }
  }

  // What a build leaves for the scan: the generator's dirty count.
  void Build() { gen->lastOpDirty = static_cast<Int32>(op->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA)); }

  // Scans until the generator has seen the scene as it is, with a build after each reported change.
  void Settle() {
    for (int i = 0; i < 4 && gen->ScanForChanges(op, doc); ++i) Build();
    ASSERT_FALSE(gen->ScanForChanges(op, doc)) << "the scene does not settle";
  }

  BaseDocument* doc = nullptr;
  BaseObject* op = nullptr;
  FixedPathsVantorel* gen = nullptr;
  BaseContainer* bc = nullptr;
};

}  // namespace vtest
