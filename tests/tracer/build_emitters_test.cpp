// The emitters of a build: emission axis, object, generator and Matrix object cases with their guards.
#include <cmath>
#include <functional>
#include <vector>

#include "build_test_support.h"

using namespace vantorel;

namespace {

// A rotation whose axes are easy to tell apart: X, Y and Z of the emitter.
const Matrix kRotation(Vector(), Vector(0, 0, -1), Vector(0, 2, 0), Vector(3, 0, 0));

// The table covers each orientation from 0 to 7 and three values outside that range. Orientations
// 0 to 5 give +X, -X, +Y, -Y, +Z and -Z. Orientations 6 and 7 share the +Z axis and the up vector
// of 4. The values -1, 8 and 1000 give a zero axis and a zero up vector.
TEST(EmissionAxis, EachOrientationGivesItsAxisAndUpVector) {
  struct Row {
    Int32 orientation;
    Vector axis;
    Vector up;  // in terms of kRotation's axes
  };
  // The expected up vectors are kRotation's own Y and Z columns, of lengths 2 and 3. The exact
  // EXPECT_EQ therefore shows that UpVectorOf hands back the rotation's axis unnormalised, sign
  // flipped for the negative orientations.
  const Vector y = kRotation.v2, z = kRotation.v3;
  const Row rows[] = {
      {0, Vector(1, 0, 0), y},  {1, Vector(-1, 0, 0), -y}, {2, Vector(0, 1, 0), z},  {3, Vector(0, -1, 0), -z},
      {4, Vector(0, 0, 1), y},  {5, Vector(0, 0, -1), -y}, {6, Vector(0, 0, 1), y},  {7, Vector(0, 0, 1), y},
      {-1, Vector(), Vector()}, {8, Vector(), Vector()},   {1000, Vector(), Vector()},
  };
  for (const Row& r : rows) {
    // Each failure message names the orientation of its row.
    SCOPED_TRACE(r.orientation);
    const EmissionAxis e = EmissionAxisFor(r.orientation);
    EXPECT_EQ(e.axis, r.axis);
    EXPECT_EQ(UpVectorOf(kRotation, e), r.up);
  }
}

// The generator gets an offset, rotated placement, so a fallback to it can be told apart from an
// identity or linked-object result.
class SingleEmitter : public GeneratorScene {
 protected:
  void SetUp() override {
    GeneratorScene::SetUp();
    generatorMg = Placement(Vector(10, 20, 30), Vector(0.3, -0.2, 0.1));
    // generatorMg is kept in the fixture so the tests compare against exactly the matrix the
    // generator was given.
    op->SetMg(generatorMg);
  }
  Matrix generatorMg;
};

// With orientation 6 and an object link, the one emitter takes its position, rotation and up
// vector from the linked object, not from the generator.
TEST_F(SingleEmitter, ObjectOrientationEmitsFromTheLinkedObject) {
  const Matrix mg = Placement(Vector(-5, 7, 2), Vector(1.0, 0.5, -0.25), Vector(2, 1, 1));
  BaseObject* target = Add(Onull, mg);
  bc->SetInt32(Orientation, 6);
  bc->SetLink(EmitterObjectLink, target);

  const EmitterSet e = Emitters();
  ASSERT_EQ(e.Count(), 1);
  ExpectVectorNear(Vector(-5, 7, 2), e.positions[0]);
  // The rotation is the linked object's axes with a zero offset, and its scale of (2, 1, 1) is
  // kept, not normalised away.
  ExpectMatrixNear(Matrix(Vector(), mg.v1, mg.v2, mg.v3), e.rotations[0]);
  ExpectVectorNear(mg.v2, e.upVectors[0]);
}

// In each row the orientation has no usable link: 6 reads only the object link, 7 only the matrix
// link and only when it holds a Matrix object, and 4 reads neither. The single emitter is then the
// generator itself.
TEST_F(SingleEmitter, FallsBackToTheGeneratorWhenTheLinkDoesNotFitTheOrientation) {
  // Both objects sit 100 units away on different axes, so a wrongly used link would show up in the
  // position.
  BaseObject* null = Add(Onull, MatrixMove(Vector(100, 0, 0)));
  BaseObject* matrix = Add(Omgmatrix, MatrixMove(Vector(0, 100, 0)));
  struct Row {
    const char* what;
    Int32 orientation;
    BaseObject* objectLink;
    BaseObject* matrixLink;
  };
  const Row rows[] = {
      {"object orientation without a link", 6, nullptr, nullptr},
      {"matrix orientation without a link", 7, nullptr, nullptr},
      {"matrix orientation linking a Null", 7, nullptr, null},
      {"object link under Z+", 4, null, nullptr},
      {"Matrix link under Z+", 4, nullptr, matrix},
      {"Matrix object in the object link", 7, matrix, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // All three parameters are set in every round, so a link left by the previous row cannot leak
    // into the next.
    bc->SetInt32(Orientation, r.orientation);
    bc->SetLink(EmitterObjectLink, r.objectLink);
    bc->SetLink(EmitterMatrixLink, r.matrixLink);
    const EmitterSet e = Emitters();
    ASSERT_EQ(e.Count(), 1);
    ExpectVectorNear(generatorMg.off, e.positions[0]);
    ExpectMatrixNear(Matrix(Vector(), generatorMg.v1, generatorMg.v2, generatorMg.v3), e.rotations[0]);
    ExpectVectorNear(generatorMg.v2, e.upVectors[0]);
  }
}

// For orientation 5 the up vector is the generator's Y axis negated, matching row 5 of the
// orientation table.
TEST_F(SingleEmitter, ZMinusTakesTheNegativeYAxisAsUp) {
  bc->SetInt32(Orientation, 5);
  const EmitterSet e = Emitters();
  ASSERT_EQ(e.Count(), 1);
  ExpectVectorNear(-generatorMg.v2, e.upVectors[0]);
}

// ---- Matrix object clones -----------------------------------------------------------------------------------

class MatrixEmitters : public GeneratorScene {
 protected:
  // Clone i sits at (i, 2i, 0) with a rotation about Z; clones in disabled are switched off, the others on, so
  // that filling again switches clones back on.
  void FillClones(MatrixObject* matrix, Int32 count, const std::vector<Int32>& disabled = {}) {
    MoData* data = matrix->GetCloneData();
    // The count is set before the arrays are written, so each array holds count entries for the
    // loop below.
    data->SetCount(count);
    for (Int32 i = 0; i < count; ++i) {
      data->GetMatrixArray()[i] = Placement(Vector(i, 2.0 * i, 0), Vector(0, 0, 0.1 * i));
      data->GetColorArray()[i] = Vector(0.1 * i, 0.5, 1.0 - 0.1 * i);
      data->GetFlagArray()[i] = MOGENFLAG_CLONE_ON;
    }
    // Disabled clones are switched off only after every clone was switched on. A later call with a
    // shorter list therefore turns the others back on.
    for (Int32 i : disabled) data->GetFlagArray()[i] = 0;
  }
  // The tests reach the Matrix object's data tag through this cast to steer its answer to a
  // request.
  static MoDataTag* TagOf(BaseObject* matrix) { return static_cast<MoDataTag*>(matrix->GetTag(ID_MOTAGDATA)); }
};

// Of 10 clones, 1, 4 and 9 are off, leaving 7. Emitter k is the k-th enabled clone, so the enabled
// table maps k to clone i.
TEST_F(MatrixEmitters, TenClonesWithThreeDisabledGiveSevenEmittersInCloneOrder) {
  MatrixObject* matrix = AddMatrixEmitter();
  FillClones(matrix, 10, {1, 4, 9});
  const EmitterSet e = Emitters();

  const Int32 enabled[] = {0, 2, 3, 5, 6, 7, 8};
  ASSERT_EQ(e.Count(), 7);
  ASSERT_EQ(gen->clonePositions.GetCount(), 7);
  ASSERT_EQ(gen->cloneMatrices.GetCount(), 7);
  ASSERT_EQ(gen->cloneColors.GetCount(), 7);
  // There are two axis-line endpoints per enabled clone: 7 × 2 = 14.
  EXPECT_EQ(gen->matrixAxisLines.GetCount(), 14);
  MoData* data = matrix->GetCloneData();
  for (Int32 k = 0; k < 7; ++k) {
    const Int32 i = enabled[k];
    SCOPED_TRACE(i);
    ExpectVectorNear(Vector(i, 2.0 * i, 0), e.positions[k]);
    // The clone matrix is compared exactly, since it is stored as read from the clone data.
    EXPECT_EQ(gen->cloneMatrices[k], data->GetMatrixArray()[i]);
    EXPECT_EQ(gen->clonePositions[k], data->GetMatrixArray()[i].off);
    EXPECT_EQ(gen->cloneColors[k], data->GetColorArray()[i]);
  }
}

TEST_F(MatrixEmitters, FromMatrixColoursEachExplodedSplineAsTheCloneItCameFrom) {
  // Paths come from the enabled clones only, so path j is not clone j once a clone before it is disabled.
  struct Build {
    std::vector<Int32> disabled;
    std::vector<Int32> cloneOfSpline;  // the splines as the Null lists them: last path first
  };
  struct Case {
    const char* what;
    Int32 clones;
    Int32 traceOnly;
    std::vector<Build> builds;  // one after another by the same generator
  };
  const Case cases[] = {
      {"the middle clone of three disabled", 3, -1, {{{1}, {2, 0}}}},
      {"the first clone disabled", 3, -1, {{{0}, {2, 1}}}},
      // Paths 0 and 1 stay empty and make no spline; path 2 comes from clone 3.
      {"only the last path traced", 4, 2, {{{1}, {3}}}},
      // The rebuild has as many emitters as the first build but from other clones: path 0 is now clone 1.
      {"clone 1 back on and clone 0 off, rebuilt", 3, -1, {{{1}, {2, 0}}, {{0}, {2, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh document and generator, so no earlier case's build or clone
    // data carries over.
    Remake();
    MatrixObject* matrix = AddMatrixEmitter();
    bc->SetBool(ExplodeSegments, true);
    bc->SetInt32(Colorize, 3);
    // A value of -1 makes every path a spline, while 2 leaves only the spline of path 2.
    bc->SetInt32(TraceOnlyEmitter, c.traceOnly);
    for (size_t b = 0; b < c.builds.size(); ++b) {
      const Build& build = c.builds[b];
      SCOPED_TRACE(::testing::Message() << "build " << b);
      FillClones(matrix, c.clones, build.disabled);
      HierarchyHelp hh;
      hh.SetDocument(doc);
      // The built group's children are the exploded splines. The group is freed after each build.
      BaseObject* group = gen->GetVirtualObjects(op, &hh);
      ASSERT_NE(group, nullptr);
      std::vector<const SplineObject*> splines;
      // The children are collected in hierarchy order. A child that is not a spline becomes
      // nullptr and fails the check below.
      for (const BaseObject* child = group->GetDown(); child; child = child->GetNext())
        splines.push_back(dynamic_cast<const SplineObject*>(child));
      ASSERT_EQ(splines.size(), build.cloneOfSpline.size());
      MoData* data = matrix->GetCloneData();
      for (size_t s = 0; s < splines.size(); ++s) {
        const Int32 clone = build.cloneOfSpline[s];
        SCOPED_TRACE(::testing::Message() << "spline " << s << ", from clone " << clone);
        ASSERT_NE(splines[s], nullptr);
        ASSERT_GT(splines[s]->GetPointCount(), 0);
        // The spline starts at its clone, so it is the path of that clone.
        ExpectVectorNear(Vector(clone, 2.0 * clone, 0), splines[s]->GetPointR()[0]);
        ObjectColorProperties color;
        splines[s]->GetColorProperties(&color);
        EXPECT_EQ(color.usecolor, 2);
        // The spline's colour must be the colour-array entry of the clone it started at, not of
        // clone s.
        EXPECT_EQ(color.color, data->GetColorArray()[clone]);
      }
      BaseObject::Free(group);
    }
  }
}

// The clone matrix carries a 3× scale on X, and the Matrix object is rotated but unscaled.
TEST_F(MatrixEmitters, AScaledCloneKeepsItsRawOffsetButGetsAUnitRotation) {
  const Matrix mm = Placement(Vector(1, 2, 3), Vector(0.5, 0, 0));
  MatrixObject* matrix = AddMatrixEmitter(mm);
  FillClones(matrix, 1);
  const Matrix rotation = HPBToMatrix(Vector(0, 0.7, 0));
  Matrix q = rotation * MatrixScale(Vector(3, 1, 1));
  q.off = Vector(4, 5, 6);
  matrix->GetCloneData()->GetMatrixArray()[0] = q;

  const EmitterSet e = Emitters();
  ASSERT_EQ(e.Count(), 1);
  // The position is the Matrix object's global matrix applied to the clone's raw offset (4, 5, 6).
  ExpectVectorNear(mm * Vector(4, 5, 6), e.positions[0]);
  // The rotation is mm's rotation part times the clone's rotation with the (3, 1, 1) scale
  // stripped, so v1 comes out at unit length.
  const Matrix expected = mm.GetTensorMatrix() * rotation;
  ExpectMatrixNear(expected, e.rotations[0]);
  EXPECT_NEAR(e.rotations[0].v1.GetLength(), 1.0, 1e-12);
  ExpectVectorNear(expected.v2, e.upVectors[0]);
  EXPECT_EQ(gen->cloneMatrices[0], q);  // stored as read, scale and all
}

// With a uniform scale of 2 on the Matrix object, the clone at (1, 1, 1) lands at (2, 2, 2). Its
// rotation and up vector carry the factor 2 as well.
TEST_F(MatrixEmitters, AScaledMatrixObjectScalesRotationUpVectorAndAxisLines) {
  MatrixObject* matrix = AddMatrixEmitter(MatrixScale(Vector(2, 2, 2)));
  matrix->GetDataInstance()->SetVector(MGMATRIX_SIZE, Vector(0, 0, 0.1));
  FillClones(matrix, 1);
  matrix->GetCloneData()->GetMatrixArray()[0] = MatrixMove(Vector(1, 1, 1));

  const EmitterSet e = Emitters();
  ASSERT_EQ(e.Count(), 1);
  ExpectVectorNear(Vector(2, 2, 2), e.positions[0]);
  ExpectMatrixNear(MatrixScale(Vector(2, 2, 2)), e.rotations[0]);
  EXPECT_NEAR(e.upVectors[0].GetLength(), 2.0, 1e-12);
  ASSERT_EQ(gen->matrixAxisLines.GetCount(), 2);
  // Half a line is (0.1 / 0.2) along the clone's Z axis, which the Matrix object's scale doubles.
  ExpectVectorNear(Vector(2, 2, 1), gen->matrixAxisLines[0]);
  ExpectVectorNear(Vector(2, 2, 3), gen->matrixAxisLines[1]);
}

// The generator is turned so that its space differs from world space. The expected ends are world
// points mapped through the inverse generator matrix.
TEST_F(MatrixEmitters, AxisLinesRunHalfAUnitEachWayInTheGeneratorsSpace) {
  const Matrix generatorMg = Placement(Vector(5, 0, 0), Vector(PI05, 0, 0));  // Z of the generator is world +X
  op->SetMg(generatorMg);
  // A size Z of 0.1 and of -0.1 must give the same two ends in the same order, from Z 3.5 to 4.5
  // around the clone at Z 4.
  for (const Float z : {0.1, -0.1}) {
    SCOPED_TRACE(z);
    MatrixObject* matrix = AddMatrixEmitter();
    matrix->GetDataInstance()->SetVector(MGMATRIX_SIZE, Vector(7, 7, z));
    FillClones(matrix, 1);
    matrix->GetCloneData()->GetMatrixArray()[0] = MatrixMove(Vector(0, 0, 4));  // clone Z is world Z

    Emitters();
    ASSERT_EQ(gen->matrixAxisLines.GetCount(), 2);
    const Matrix toGenerator = ~generatorMg;
    ExpectVectorNear(toGenerator * Vector(0, 0, 3.5), gen->matrixAxisLines[0]);
    ExpectVectorNear(toGenerator * Vector(0, 0, 4.5), gen->matrixAxisLines[1]);
    // Emptying the lines makes the next round's count of 2 cover only its own clone.
    gen->matrixAxisLines.Flush();
  }
}

// Each row breaks one condition that the Matrix object emitter needs. The result must be no
// emitter at all, with no fall back to the generator as in SingleEmitter, and all per-clone arrays
// left empty.
TEST_F(MatrixEmitters, GuardsYieldNoEmitterAndNoFallback) {
  struct Row {
    const char* what;
    std::function<void(MatrixObject*)> arrange;
  };
  const Row rows[] = {
      {"no data tag", [](MatrixObject* m) { m->KillTag(ID_MOTAGDATA); }},
      {"disabled", [](MatrixObject* m) { m->SetDeformMode(false); }},
      {"object mode on the generator",
       [this](MatrixObject* m) {
         // Object mode with the mode's object link pointing back at the generator.
         m->GetDataInstance()->SetInt32(MGMATRIX_MODE, MGMATRIX_MODE_OBJECT);
         m->GetDataInstance()->SetLink(MGMATRIX_OBJECT, op);
       }},
      {"object mode without object, under the generator",
       [this](MatrixObject* m) {
         m->GetDataInstance()->SetInt32(MGMATRIX_MODE, MGMATRIX_MODE_OBJECT);
         // Object mode with no object, and the Matrix object moved under the generator.
         m->Remove();
         doc->InsertObject(m, op);
       }},
      {"request refused", [](MatrixObject* m) { TagOf(m)->SetAnswer(MoDataTag::Answer::REFUSE); }},
      {"request without data", [](MatrixObject* m) { TagOf(m)->SetAnswer(MoDataTag::Answer::NO_DATA); }},
      {"no clones", [](MatrixObject* m) { m->GetCloneData()->SetCount(0); }},
      {"negative clone count", [](MatrixObject* m) { m->GetCloneData()->SetCount(-3); }},
      {"no flag array", [](MatrixObject* m) { m->GetCloneData()->RemoveArray(MODATA_FLAGS); }},
      {"no matrix array", [](MatrixObject* m) { m->GetCloneData()->RemoveArray(MODATA_MATRIX); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MatrixObject* matrix = AddMatrixEmitter();
    FillClones(matrix, 3);
    r.arrange(matrix);
    const EmitterSet e = Emitters();
    EXPECT_EQ(e.Count(), 0);
    EXPECT_EQ(gen->clonePositions.GetCount(), 0);
    EXPECT_EQ(gen->cloneMatrices.GetCount(), 0);
    EXPECT_EQ(gen->cloneColors.GetCount(), 0);
    EXPECT_EQ(gen->matrixAxisLines.GetCount(), 0);
    BaseObject* gone = matrix;
    BaseObject::Free(gone);
  }
}

// Object mode blocks only when it points at the generator, or has no object while under it. In
// each row here both clones still emit.
TEST_F(MatrixEmitters, ObjectModeOnAnotherSourceStillEmits) {
  BaseObject* other = Add(Onull);
  struct Row {
    const char* what;
    Int32 mode;
    BaseObject* link;
    BaseObject* parent;
  };
  const Row rows[] = {
      {"object mode on another object", MGMATRIX_MODE_OBJECT, other, nullptr},
      {"object mode without object, not under the generator", MGMATRIX_MODE_OBJECT, nullptr, other},
      {"another mode under the generator", MGMATRIX_MODE_GRID, nullptr, op},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MatrixObject* matrix = AddMatrixEmitter(Matrix(), r.parent);
    matrix->GetDataInstance()->SetInt32(MGMATRIX_MODE, r.mode);
    matrix->GetDataInstance()->SetLink(MGMATRIX_OBJECT, r.link);
    FillClones(matrix, 2);
    EXPECT_EQ(Emitters().Count(), 2);
    // Only the clone arrays are emptied between rows, so the next row's build starts without the
    // previous row's clones.
    gen->clonePositions.Flush();
    gen->cloneMatrices.Flush();
    gen->cloneColors.Flush();
    BaseObject* gone = matrix;
    BaseObject::Free(gone);
  }
}

// Dropping the colour array does not drop the emitters, and each clone's colour reads as the zero
// vector.
TEST_F(MatrixEmitters, ClonesWithoutColoursCountAsBlack) {
  MatrixObject* matrix = AddMatrixEmitter();
  FillClones(matrix, 2);
  matrix->GetCloneData()->RemoveArray(MODATA_COLOR);
  EXPECT_EQ(Emitters().Count(), 2);
  ASSERT_EQ(gen->cloneColors.GetCount(), 2);
  EXPECT_EQ(gen->cloneColors[1], Vector());
}

// When the tag answers with a copy, the number of live MoData objects must be the same after the
// build. This holds both for 4 clones and for the empty case of 0.
TEST_F(MatrixEmitters, ACallerOwnedCopyIsFreedWhateverComesOfIt) {
  for (const Int32 count : {4, 0}) {
    SCOPED_TRACE(count);
    MatrixObject* matrix = AddMatrixEmitter();
    FillClones(matrix, count);
    TagOf(matrix)->SetAnswer(MoDataTag::Answer::COPY);
    // The count is taken after FillClones, so only data made during Emitters() could change it.
    const Int64 live = MoData::GetLiveCount();
    EXPECT_EQ(Emitters().Count(), count);
    EXPECT_EQ(MoData::GetLiveCount(), live);
  }
}

// With the default answer the data belongs to the tag, and building must leave its count and
// matrices as they were.
TEST_F(MatrixEmitters, SharedDataStaysWithTheTag) {
  MatrixObject* matrix = AddMatrixEmitter();
  FillClones(matrix, 3);
  EXPECT_EQ(Emitters().Count(), 3);
  // The tag's own data is still there and whole.
  ASSERT_EQ(matrix->GetCloneData()->GetCount(), 3);
  EXPECT_EQ(matrix->GetCloneData()->GetMatrixArray()[2].off, Vector(2, 4, 0));
}

TEST_F(MatrixEmitters, LineColourComesFromTheMatrixObjectOnlyOnceItsCloneDataIsHad) {
  MatrixObject* matrix = AddMatrixEmitter();
  matrix->GetDataInstance()->SetVector(MGMATRIX_COLOR, Vector(0.137, 0.756, 0.631));
  // Zero clones still take the colour, so it is read as soon as the clone data is had, before the
  // count is checked.
  FillClones(matrix, 0);
  Emitters();
  EXPECT_EQ(gen->matrixLineColor, Vector(0.137, 0.756, 0.631));

  // A refused request, and a build without Matrix emitters, leave the colour alone.
  matrix->GetDataInstance()->SetVector(MGMATRIX_COLOR, Vector(1, 0, 0));
  // A refused request never yields clone data, and orientation 4 has no Matrix emitter. Neither of
  // these builds overwrites the stored colour.
  TagOf(matrix)->SetAnswer(MoDataTag::Answer::REFUSE);
  Emitters();
  bc->SetInt32(Orientation, 4);
  Emitters();
  EXPECT_EQ(gen->matrixLineColor, Vector(0.137, 0.756, 0.631));
}

}  // namespace
