// A document with one generator in it, for the tests of the build stages.
#pragma once

#include <gtest/gtest.h>

#include "Vantorel.h"
#include "VantorelBuildStages.h"
#include "VantorelParams.h"
#include "c4d.h"

// Registers the generator with the stand-in host, once per test program; false when it could not be registered.
inline bool EnsureGeneratorRegistered() {
  return FindObjectPlugin(ID_QPXVANTOREL) ||
         RegisterObjectPlugin(ID_QPXVANTOREL, "QPX Vantorel", 1164, &QPXVantorel::Alloc, "OQPXVantorel", nullptr, 1);
}

inline void ExpectVectorNear(const Vector& expected, const Vector& actual, double tolerance = 1e-12) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

inline void ExpectMatrixNear(const Matrix& expected, const Matrix& actual, double tolerance = 1e-12) {
  ExpectVectorNear(expected.off, actual.off, tolerance);
  ExpectVectorNear(expected.v1, actual.v1, tolerance);
  ExpectVectorNear(expected.v2, actual.v2, tolerance);
  ExpectVectorNear(expected.v3, actual.v3, tolerance);
}

// A field layer that answers value everywhere.
inline FieldLayer* ConstantFieldLayer(Float value) {
  FieldLayer* layer = FieldLayer::Alloc(FLconstant);
  layer->GetDataInstance()->SetFloat(FIELDLAYER_VALUE, value);
  return layer;
}

class GeneratorScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGeneratorRegistered());
    Make();
  }
  void TearDown() override { Free(); }

  // What a fixture puts around each new generator: its scene and settings.
  virtual void Furnish() {}
  // A new document and generator in place of the current ones, for a test that needs a fresh scene in each of
  // its rounds.
  void Remake() {
    Free();
    Make();
  }

  // A new object of a type placed at mg, at the top of the document or under parent.
  BaseObject* Add(Int32 type, const Matrix& mg = Matrix(), BaseObject* parent = nullptr) {
    BaseObject* obj = BaseObject::Alloc(type);
    doc->InsertObject(obj, parent);
    obj->SetMg(mg);
    return obj;
  }

  // A Matrix object linked as the emitter source with Orientation 7.
  MatrixObject* AddMatrixEmitter(const Matrix& mg = Matrix(), BaseObject* parent = nullptr) {
    auto* matrix = static_cast<MatrixObject*>(Add(Omgmatrix, mg, parent));
    bc->SetInt32(vantorel::Orientation, 7);
    bc->SetLink(vantorel::EmitterMatrixLink, matrix);
    return matrix;
  }

  // Puts one layer into the generator's field list.
  void AddFieldLayer(FieldLayer* layer) {
    GeData value;
    ASSERT_TRUE(op->GetParameter(DescID(vantorel::MultiplierField), value));
    auto* list = static_cast<FieldList*>(value.GetCustomDataType(ID_FIELDLIST_DATATYPE));
    ASSERT_NE(list, nullptr);
    list->InsertLayer(layer);
    bc->SetData(vantorel::MultiplierField, value);
  }

  EmitterSet Emitters() {
    EmitterSet e;
    CollectEmitters(*gen, op, doc, EmissionAxisFor(bc->GetInt32(vantorel::Orientation)), e);
    return e;
  }

  BaseDocument* doc = nullptr;
  BaseObject* op = nullptr;
  QPXVantorel* gen = nullptr;
  BaseContainer* bc = nullptr;

 private:
  // The generator in a new document, made as the host makes it.
  void Make() {
    doc = BaseDocument::Alloc();
    op = BaseObject::Alloc(ID_QPXVANTOREL);
    ASSERT_NE(op, nullptr);
    doc->InsertObject(op, nullptr);
    gen = op->GetNodeData<QPXVantorel>();
    bc = op->GetDataInstance();
    Furnish();
  }
  void Free() {
    BaseDocument::Free(doc);
    op = nullptr;
    gen = nullptr;
    bc = nullptr;
  }
};

// A placement that is neither axis-aligned nor unscaled nor at the origin.
inline Matrix Placement(const Vector& at, const Vector& hpb, const Vector& scale = Vector(1, 1, 1)) {
  Matrix m = HPBToMatrix(hpb) * MatrixScale(scale);
  m.off = at;
  return m;
}
