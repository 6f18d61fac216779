// Field weights and the field sampling state that guards against a build nested inside the sampling.
#include "build_test_support.h"

using namespace vantorel;

namespace {

// Counts the pre-samplings, and can leave one sample undelivered.
class CountingSampler : public C4D_Falloff {
 public:
  Bool PreSample(BaseDocument* doc, BaseObject* op, const FieldInput& input, Int32 flags) override {
    ++preSamples;
    lastInputCount = input._blockCount;
    return C4D_Falloff::PreSample(doc, op, input, flags);
  }
  Bool Sample(const Vector& p, Float* result, Bool useSpline, Float weight, FieldOutputRecord* output,
              Int32 index) override {
    if (index == silentIndex) return false;
    return C4D_Falloff::Sample(p, result, useSpline, weight, output, index);
  }
  int preSamples = 0;
  Int lastInputCount = -1;
  Int32 silentIndex = -1;
};

class FieldWeights : public GeneratorScene {
 protected:
  void SetUp() override {
    GeneratorScene::SetUp();
    C4D_Falloff::Free(gen->fieldSampler);
    sampler = new CountingSampler();
    gen->fieldSampler = sampler;
    ASSERT_TRUE(sampler->InitFalloff(bc, nullptr, op));
  }
  Int32 State() const { return bc->GetInt32(FieldSamplingState); }
  EmitterSet WeightsAt(std::initializer_list<Vector> positions) {
    EmitterSet e;
    for (const Vector& p : positions) e.positions.Append(p);
    FieldListInfo info;
    EXPECT_TRUE(ReadFieldListInfo(op, *bc, info));
    ComputeFieldWeights(gen->fieldSampler, op, doc, info, e);
    return e;
  }
  CountingSampler* sampler = nullptr;
};

TEST_F(FieldWeights, WithoutLayersEveryWeightIsOneAndTheStateZero) {
  bc->SetInt32(FieldSamplingState, 4);
  const EmitterSet e = WeightsAt({Vector(), Vector(1, 2, 3)});
  ASSERT_EQ(e.fieldWeights.GetCount(), 2);
  EXPECT_EQ(e.fieldWeights[0], 1.0);
  EXPECT_EQ(e.fieldWeights[1], 1.0);
  EXPECT_EQ(State(), 0);
  EXPECT_EQ(sampler->preSamples, 0);
}

TEST_F(FieldWeights, OneLayerIsSampledAtEachEmitter) {
  FieldLayer* sphere = FieldLayer::Alloc(FLspherical);
  sphere->GetDataInstance()->SetFloat(FIELDLAYER_RADIUS, 10.0);
  AddFieldLayer(sphere);
  const EmitterSet e = WeightsAt({Vector(0, 0, 0), Vector(0, 5, 0), Vector(0, 0, 20)});
  ASSERT_EQ(e.fieldWeights.GetCount(), 3);
  EXPECT_DOUBLE_EQ(e.fieldWeights[0], 1.0);
  EXPECT_DOUBLE_EQ(e.fieldWeights[1], 0.5);
  EXPECT_DOUBLE_EQ(e.fieldWeights[2], 0.0);
  EXPECT_EQ(State(), 2);
  EXPECT_EQ(sampler->preSamples, 1);
  EXPECT_EQ(sampler->lastInputCount, 3);
}

TEST_F(FieldWeights, NegatedSamples) {
  AddFieldLayer(ConstantFieldLayer(0.25));
  bc->SetInt32(NegateFieldSamples, 1);
  EXPECT_DOUBLE_EQ(WeightsAt({Vector()}).fieldWeights[0], -0.25);
  bc->SetInt32(NegateFieldSamples, -7);
  EXPECT_DOUBLE_EQ(WeightsAt({Vector()}).fieldWeights[0], -0.25);
  bc->SetInt32(NegateFieldSamples, 0);
  EXPECT_DOUBLE_EQ(WeightsAt({Vector()}).fieldWeights[0], 0.25);
}

TEST_F(FieldWeights, AnUndeliveredSampleKeepsThePreviousEmittersValue) {
  FieldLayer* ramp = FieldLayer::Alloc(FLlinear);
  ramp->GetDataInstance()->SetFloat(FIELDLAYER_LENGTH, 10.0);
  AddFieldLayer(ramp);
  sampler->silentIndex = 1;
  const EmitterSet e = WeightsAt({Vector(0, 0, 3), Vector(0, 0, 9), Vector(0, 0, 6)});
  EXPECT_DOUBLE_EQ(e.fieldWeights[0], 0.3);
  EXPECT_DOUBLE_EQ(e.fieldWeights[1], 0.3);
  EXPECT_DOUBLE_EQ(e.fieldWeights[2], 0.6);
  sampler->silentIndex = 0;
  EXPECT_EQ(WeightsAt({Vector(0, 0, 3)}).fieldWeights[0], 0.0);  // the first emitter starts from 0
}

TEST_F(FieldWeights, ABuildStartedDuringAnotherSamplingLeavesTheFieldOut) {
  AddFieldLayer(ConstantFieldLayer(0.25));
  bc->SetInt32(FieldSamplingState, 1);
  const EmitterSet e = WeightsAt({Vector(), Vector(1, 0, 0)});
  EXPECT_EQ(e.fieldWeights[0], 1.0);
  EXPECT_EQ(e.fieldWeights[1], 1.0);
  EXPECT_EQ(State(), 3);
  EXPECT_EQ(sampler->preSamples, 0);
}

TEST_F(FieldWeights, WithoutEmittersTheFieldIsStillPreSampled) {
  AddFieldLayer(ConstantFieldLayer(0.25));
  MatrixObject* matrix = AddMatrixEmitter();
  matrix->SetDeformMode(false);
  const PathList paths = gen->BuildPaths(op, doc);
  EXPECT_EQ(paths.GetCount(), 0);
  EXPECT_EQ(sampler->preSamples, 1);
  EXPECT_EQ(sampler->lastInputCount, 0);
  EXPECT_EQ(State(), 2);
}

TEST_F(FieldWeights, WithoutAFieldLibraryNoFieldApplies) {
  AddFieldLayer(ConstantFieldLayer(0.25));
  EmitterSet e;
  e.positions.Append(Vector());
  FieldListInfo info{1, false};
  ComputeFieldWeights(nullptr, op, doc, info, e);
  EXPECT_EQ(e.fieldWeights[0], 1.0);
  EXPECT_EQ(State(), 2);
}

// ---- a build nested inside the field sampling ----------------------------------------------------------------

// A generator whose contour request builds, as the host's evaluation of it would; it notes what its builds see.
class EvaluatedGenerator : public QPXVantorel {
 public:
  static NodeData* Alloc() {
    void* storage = NewMemClear(sizeof(EvaluatedGenerator));
    return storage ? new (storage) EvaluatedGenerator() : nullptr;
  }
  SplineObject* GetContour(BaseObject* op, BaseDocument* doc, Float, BaseThread*) override {
    ++contourBuilds;
    BuildPaths(op, doc);
    stateAfterNestedBuild = op->GetDataInstance()->GetInt32(FieldSamplingState);
    return nullptr;
  }
  int contourBuilds = 0;
  Int32 stateAfterNestedBuild = -1;
};
constexpr Int32 kEvaluatedGenerator = 1900001;

TEST(NestedBuild, ASelfReferenceIsCaughtAndCountedUp) {
  if (!FindObjectPlugin(kEvaluatedGenerator))
    RegisterObjectPlugin(kEvaluatedGenerator, "evaluated generator", 1164, &EvaluatedGenerator::Alloc, "", nullptr, 1);
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kEvaluatedGenerator);
  ASSERT_NE(op, nullptr);
  doc->InsertObject(op, nullptr);
  auto* gen = op->GetNodeData<EvaluatedGenerator>();
  C4D_Falloff::Free(gen->fieldSampler);
  auto* sampler = new CountingSampler();
  gen->fieldSampler = sampler;
  ASSERT_TRUE(sampler->InitFalloff(op->GetDataInstance(), nullptr, op));

  // A field layer around the generator itself: sampling it evaluates the generator.
  FieldLayer* self = FieldLayer::Alloc(FLobject);
  self->GetDataInstance()->SetLink(FIELDLAYER_LINK, op);
  GeData value;
  ASSERT_TRUE(op->GetParameter(DescID(MultiplierField), value));
  static_cast<FieldList*>(value.GetCustomDataType(ID_FIELDLIST_DATATYPE))->InsertLayer(self);
  op->GetDataInstance()->SetData(MultiplierField, value);

  gen->BuildPaths(op, doc);
  EXPECT_EQ(gen->contourBuilds, 1);
  EXPECT_EQ(gen->stateAfterNestedBuild, 3);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(FieldSamplingState), 4);
  EXPECT_EQ(sampler->preSamples, 1);  // the nested build did not sample

  // The next build starts over from 4 and ends the same way.
  gen->BuildPaths(op, doc);
  EXPECT_EQ(gen->contourBuilds, 2);
  EXPECT_EQ(gen->stateAfterNestedBuild, 3);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(FieldSamplingState), 4);

  // Without the self-reference the state goes back to 2.
  FieldLayer* plain = ConstantFieldLayer(0.5);
  FieldList fresh;
  fresh.InsertLayer(plain);
  op->GetDataInstance()->SetData(MultiplierField, GeData(fresh));
  gen->BuildPaths(op, doc);
  EXPECT_EQ(gen->contourBuilds, 2);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(FieldSamplingState), 2);
  BaseDocument::Free(doc);
}

// The generator as it is: a field layer around it makes the sampler evaluate it, and its own contour request
// runs the nested build. An emitter 50 units from the generator inside a radius of 100 samples 0.5 and
// multiplies Length 10 down to 5; the nested build goes without the field and traces the full 10.
class SelfReferencingField : public GeneratorScene {};

TEST_F(SelfReferencingField, TheGeneratorsOwnContourRequestIsTheNestedBuild) {
  op->SetMg(MatrixMove(Vector(1, 2, 3)));
  bc->SetInt32(Orientation, 6);
  bc->SetLink(EmitterObjectLink, Add(Onull, MatrixMove(Vector(1, 2, 53))));
  bc->SetFloat(Length, 10.0);
  bc->SetInt32(FieldMultiply, 1);
  FieldLayer* self = FieldLayer::Alloc(FLobject);
  self->GetDataInstance()->SetLink(FIELDLAYER_LINK, op);
  self->GetDataInstance()->SetFloat(FIELDLAYER_RADIUS, 100.0);
  AddFieldLayer(self);

  const PathList paths = gen->BuildPaths(op, doc);
  EXPECT_EQ(bc->GetInt32(FieldSamplingState), 4);
  ASSERT_EQ(paths.GetCount(), 1);
  ASSERT_EQ(paths[0].GetCount(), 2);
  EXPECT_NEAR((paths[0][1] - paths[0][0]).GetLength(), 5.0, 1e-9);

  // The nested build's spline became the generator's cache while the field was sampled.
  const auto* nested = dynamic_cast<const SplineObject*>(op->GetCache());
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(nested->GetPointCount(), 2);
  EXPECT_NEAR((nested->GetPointR()[1] - nested->GetPointR()[0]).GetLength(), 10.0, 1e-9);
}

}  // namespace
