// The build driver: evaluation time, force axis, seeds, the early exit and what every build leaves behind.
#include <functional>

#include "build_test_support.h"

using namespace vantorel;

namespace {

// Fixture for the driver tests; each test uses the document, container, generator object and
// generator that GeneratorScene sets up.
class Driver : public GeneratorScene {};

// Document time and offset are added as seconds. BaseTime(75, 25) is 3 s and BaseTime(1, 4) is
// 0.25 s, giving 3.25. A time or offset with denominator 0 counts as 0, and a frame rate of 0
// leaves the sum unchanged.
TEST_F(Driver, EvaluationTimeIsTheDocumentTimePlusTheOffset) {
  const struct {
    const char* what;
    BaseTime time;
    Int32 fps;
    BaseTime offset;
    Float expected;
  } rows[] = {
      {"2 s back by 0.5 s", BaseTime(2.0), 30, BaseTime(-0.5), 1.5},
      {"a fraction of seconds", BaseTime(75.0, 25.0), 25, BaseTime(1.0, 4.0), 3.25},
      {"frame rate 0", BaseTime(2.0), 0, BaseTime(-0.5), 1.5},
      {"time with denominator 0", BaseTime(5.0, 0.0), 30, BaseTime(0.75), 0.75},
      {"offset with denominator 0", BaseTime(3.0), 24, BaseTime(1.0, 0.0), 3.0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    doc->SetTime(r.time);
    doc->SetFps(r.fps);
    bc->SetTime(TimeOffset, r.offset);
    EXPECT_DOUBLE_EQ(EvaluationTime(doc, *bc), r.expected);
  }
  // With no document only the offset is left, and the offset from the last row counts as 0.
  EXPECT_DOUBLE_EQ(EvaluationTime(nullptr, *bc), 0.0);  // the last offset had denominator 0
  bc->SetTime(TimeOffset, BaseTime(0.25));
  EXPECT_DOUBLE_EQ(EvaluationTime(nullptr, *bc), 0.25);
}

// Every row uses the same sum, 2 - 0.5 = 1.5. For example 1.5 * 60 / 30 = 3.0 and 1.5 * 10 / 30 =
// 0.5. A parameter rate of 0 skips the scaling.
TEST_F(Driver, EvaluationTimeScalesByTheSettingsRateOverTheFrameRateParameter) {
  // The time and the offset are multiplied by the rate in the document's general settings and divided by its
  // frame-rate parameter; here the two rates differ.
  const struct {
    const char* what;
    Int32 settingsRate, parameterRate;
    Float expected;
  } rows[] = {
      {"settings twice the parameter", 60, 30, 3.0},
      {"settings a third of the parameter", 10, 30, 0.5},
      {"settings 0", 0, 30, 0.0},
      {"parameter 0: the sum", 60, 0, 1.5},
  };
  doc->SetTime(BaseTime(2.0));
  bc->SetTime(TimeOffset, BaseTime(-0.5));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    doc->SetFps(r.parameterRate);
    // The settings rate is set apart from SetFps, so the two rates can differ.
    doc->GetSettingsInstance(DOCUMENTSETTINGS_GENERAL)->SetInt32(DOCUMENT_FPS, r.settingsRate);
    GeData rate;
    // Confirms that writing the settings rate left the document's frame-rate parameter at the
    // row's value.
    ASSERT_TRUE(doc->GetParameter(DescID(DOCUMENT_FPS), rate));
    ASSERT_EQ(rate.GetInt32(), r.parameterRate);
    EXPECT_DOUBLE_EQ(EvaluationTime(doc, *bc), r.expected);
  }
}

TEST_F(Driver, ForceAxisIsAnUnnormalisedAxisOfTheDirectionLink) {
  // With no direction link the axis is the zero vector.
  EXPECT_EQ(ForceAxis(*bc, doc), Vector());
  const Matrix mg = Placement(Vector(1, 2, 3), Vector(0.4, 0.2, 0), Vector(1, 3, 2));
  bc->SetLink(DirectionLink, Add(Onull, mg));
  const struct {
    Int32 forceDir;
    Vector axis;
  } rows[] = {{0, mg.v3}, {1, mg.v3}, {2, mg.v2}, {5, mg.v3}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.forceDir);
    bc->SetInt32(ForceDir, r.forceDir);
    ExpectVectorNear(r.axis, ForceAxis(*bc, doc));
  }
  // The loop leaves ForceDir at 5, so this checks that v3 comes back at its own length of 2, not
  // normalised.
  EXPECT_NEAR(ForceAxis(*bc, doc).GetLength(), 2.0, 1e-12);
}

// Reference values, worked out apart from the code with Python's unbounded integers reduced to signed 32 bits:
// w(x) = ((x + 2**31) % 2**32) - 2**31.
TEST(Seeds, WrapInThirtyTwoBits) {
  const struct {
    Int32 seed, j;
    Int64 a, b, c;
  } rows[] = {
      // Seed 12345 * 121122112 = 1495252472640 overflows 32 bits; w() of it is 603853632. seedC comes out
      // negative.
      {12345, 0, 603853632, 1858220838, -1366561146},
      {12345, 1, 603952366, 1858342283, -1366558613},
      // seedB: w(12345*4325462 + 49*121445) = 1864171643, plus 0.7, cut toward zero.
      {12345, 7, 604544812, 1864171643, -1366543079},
      {0, 0, 0, 0, 0},
      {0, 3, 3 * (3 + 98733), 1093005, 3 * (9 + 2532)},  // b: 9*121445 = 1093005, + 0.3, cut
      {-1, 0, -121122112, -4325462, -48944822},
      // seedB: w(500*4325462 + 9*121445) = -2131143291, plus 0.3 is cut toward zero to -2131143290 (rounding
      // down would keep -2131143291).
      {500, 3, 431810064, -2131143290, -1297385153},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.seed << " " << r.j);
    // The expected seeds are held as Int64, so a seed that failed to wrap to 32 bits would differ
    // here and not be wrapped by the comparison.
    const EmitterSeeds s = SeedEmitter(r.seed, r.j);
    EXPECT_EQ(s.seedA, r.a);
    EXPECT_EQ(s.seedB, r.b);
    EXPECT_EQ(s.seedC, r.c);
  }
}

TEST(Seeds, TraceOnlyEmitterPicksOneOrAll) {
  // -1 traces every emitter, and a non-negative value traces only the emitter with that index. -2
  // does not trace index 0.
  EXPECT_TRUE(EmitterIsTraced(-1, 0));
  EXPECT_TRUE(EmitterIsTraced(-1, 4));
  EXPECT_TRUE(EmitterIsTraced(2, 2));
  EXPECT_FALSE(EmitterIsTraced(2, 1));
  EXPECT_FALSE(EmitterIsTraced(5, 4));
  EXPECT_FALSE(EmitterIsTraced(-2, 0));
}

TEST_F(Driver, TraceParametersComeFromTheirOwnIds) {
  // Each parameter gets a distinct value, so reading the wrong ID would show up as a mismatch.
  bc->SetFloat(Backtrack, 0.3);
  bc->SetFloat(Alignment, 0.4);
  bc->SetInt32(Align, 1);
  bc->SetFloat(RandomAngle, 0.5);
  bc->SetInt32(AngleMode, 0);
  bc->SetFloat(Tilt, 0.6);
  bc->SetBool(RelativeToSurface, true);
  bc->SetFloat(PercentToAdd, 0.7);
  bc->SetFloat(Force, 0.8);
  bc->SetInt32(ForceDir, 2);
  bc->SetInt32(SeeNormals, 1);
  bc->SetBool(SuppressTracing, true);
  const TraceParameters p = ReadTraceParameters(*bc);
  EXPECT_EQ(p.backtrack, 0.3);
  EXPECT_EQ(p.alignment, 0.4);
  EXPECT_EQ(p.align, 1);
  EXPECT_EQ(p.randomAngle, 0.5);
  EXPECT_EQ(p.angleMode, 0);
  EXPECT_EQ(p.tilt, 0.6);
  EXPECT_TRUE(p.relativeToSurface);
  EXPECT_EQ(p.percentToAdd, 0.7);
  EXPECT_EQ(p.force, 0.8);
  EXPECT_EQ(p.forceDir, 2);
  EXPECT_EQ(p.seeNormals, 1);
  EXPECT_TRUE(p.suppressTracing);
}

TEST_F(Driver, ABuildReturnsOnePathPerEmitterAndRecordsItsEnd) {
  MatrixObject* matrix = AddMatrixEmitter();
  matrix->GetCloneData()->SetCount(5);
  // The scratch and statistic entries are preset to 7.0 so that the build's reset to 0.0 can be
  // seen.
  for (Int32 id : {BuildScratch0, BounceStepTime, BuildScratch2, BuildScratch3, BuildScratch4}) bc->SetFloat(id, 7.0);
  const UInt32 cacheDirty = op->GetDirty(DIRTYFLAGS_CACHE);

  for (const Bool suppress : {false, true}) {
    SCOPED_TRACE(suppress);
    bc->SetBool(SuppressTracing, suppress);
    // SuppressTracing still returns one path per emitter, but each path is empty.
    const PathList paths = gen->BuildPaths(op, doc);
    ASSERT_EQ(paths.GetCount(), 5);
    // Without colliders a traced path is its start and a straight run of its length.
    for (const Path& p : paths) EXPECT_EQ(p.GetCount(), suppress ? 0 : 2);
    // Each build records the object's matrix-and-data dirty count.
    EXPECT_EQ(gen->lastOpDirty, static_cast<Int32>(op->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA)));
  }
  // Each of the two builds raises the cache dirty count by one.
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_CACHE), cacheDirty + 2);
  for (Int32 id : {BuildScratch0, BounceStepTime, BuildScratch2, BuildScratch3, BuildScratch4}) {
    SCOPED_TRACE(id);
    // The reset writes a real value, not just any zero.
    EXPECT_EQ(bc->GetData(id).GetType(), DA_REAL);
    EXPECT_EQ(bc->GetFloat(id), 0.0);
  }
}

TEST_F(Driver, LastOpDirtyFollowsTheGeneratorsOwnChanges) {
  gen->BuildPaths(op, doc);
  const Int32 first = gen->lastOpDirty;
  // Moving the object and changing a parameter together raise its matrix-and-data dirty count by
  // 2, and the build takes up that change.
  op->SetMg(MatrixMove(Vector(1, 0, 0)));
  op->SetParameter(DescID(Length), GeData(5.0));
  gen->BuildPaths(op, doc);
  EXPECT_EQ(gen->lastOpDirty, first + 2);
}

TEST_F(Driver, AnUnusableFieldListEndsTheBuildEarly) {
  const struct {
    const char* what;
    std::function<void(BaseContainer*)> spoil;
  } rows[] = {
      {"field list missing", [](BaseContainer* c) { c->RemoveData(MultiplierField); }},
      {"no field list in the parameter", [](BaseContainer* c) { c->SetInt32(MultiplierField, 3); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // The state and guide arrays are filled before each row so the early exit's effect on each of
    // them can be checked.
    bc->SetInt32(FieldSamplingState, 2);
    bc->SetFloat(BuildScratch3, 4.0);
    gen->matrixAxisLines.Append(Vector(1, 1, 1));
    gen->matrixAxisLines.Append(Vector(2, 2, 2));
    gen->clonePositions.Append(Vector(1, 1, 1));
    gen->cloneMatrices.Append(Matrix());
    gen->cloneColors.Append(Vector(1, 0, 0));
    gen->innerSurfacePoints.Append(Vector(3, 3, 3));
    gen->lastOpDirty = -1;
    r.spoil(bc);

    const PathList paths = gen->BuildPaths(op, doc);
    EXPECT_EQ(paths.GetCount(), 0);
    EXPECT_EQ(gen->lastOpDirty, static_cast<Int32>(op->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA)));
    // The early exit clears BuildScratch3 and the guide arrays, but leaves FieldSamplingState as
    // it was.
    EXPECT_EQ(bc->GetInt32(FieldSamplingState), 2);
    EXPECT_EQ(bc->GetFloat(BuildScratch3), 0.0);
    EXPECT_TRUE(gen->matrixAxisLines.IsEmpty());
    EXPECT_TRUE(gen->clonePositions.IsEmpty());
    EXPECT_TRUE(gen->cloneMatrices.IsEmpty());
    EXPECT_TRUE(gen->cloneColors.IsEmpty());
    EXPECT_EQ(gen->innerSurfacePoints.GetCount(), 1);  // the collision set's guides are not touched
    // Flushed so the next row starts again from a single point.
    gen->innerSurfacePoints.Flush();
  }
}

TEST_F(Driver, TraceOnlyEmitterStillGivesEveryEmitterAPath) {
  MatrixObject* matrix = AddMatrixEmitter();
  matrix->GetCloneData()->SetCount(5);
  // 2 is a valid index and 5 lies past the last of the five emitters; neither one drops any
  // emitter's path.
  for (const Int32 only : {2, 5}) {
    bc->SetInt32(TraceOnlyEmitter, only);
    EXPECT_EQ(gen->BuildPaths(op, doc).GetCount(), 5);
  }
}

TEST_F(Driver, EqualInputsGiveEqualBuilds) {
  MatrixObject* matrix = AddMatrixEmitter(Placement(Vector(1, 2, 3), Vector(0.1, 0.2, 0.3)));
  matrix->GetCloneData()->SetCount(3);
  const PathList first = gen->BuildPaths(op, doc);
  // The axis lines are copied before the second build so the two results can be compared.
  const BaseArray<Vector> lines = gen->matrixAxisLines;
  const PathList second = gen->BuildPaths(op, doc);
  EXPECT_EQ(first, second);
  EXPECT_EQ(lines, gen->matrixAxisLines);
}

TEST_F(Driver, ANullGeneratorGivesNothing) {
  // A null generator object gives an empty path list.
  EXPECT_EQ(gen->BuildPaths(nullptr, doc).GetCount(), 0);
}

}  // namespace
