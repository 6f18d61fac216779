// The trace loop of a build: every emitter with its own seeds, TraceOnlyEmitter, SuppressTracing and
// determinism.
#include "build_test_support.h"
#include "tracer_fixture.h"

using namespace tracer_test;

namespace {

// Five emitters spread over a closed room, each turned its own way, tracing with random deviation.
struct Build {
  Tracer t;
  EmitterSet emitters;
  PathList paths;

  Build() {
    t.bc.SetFloat(vantorel::RandomAngle, 0.26);
    t.colliders.Add(MakeBoxRoom(5.0));
    for (Int32 j = 0; j < 5; ++j) {
      emitters.positions.Append(Vector(-2.0 + j, 0.3 * j, -0.5));
      emitters.rotations.Append(MatrixRotY(0.9 * j) * MatrixRotX(0.4 - 0.2 * j));
      emitters.upVectors.Append(Vector(0, 1, 0));
      emitters.fieldWeights.Append(1.0);
      emitters.endLengths.Append(40.0 + j);
      emitters.endCounts.Append(5);
      emitters.startOffsets.Append(0.0);
      emitters.startOffsetCounts.Append(0);
    }
  }
  PathList Run() {
    PathList out;
    out.Resize(emitters.Count());
    t.vantorel.TraceEmitters(t.op, t.bc, emitters, t.colliders.set, Vector(0, 0, 1), Vector(), out);
    return out;
  }
};

std::vector<Int> Counts(const PathList& paths) {
  std::vector<Int> counts;
  for (const Path& p : paths) counts.push_back(p.GetCount());
  return counts;
}

TEST(TraceEmitters, TracesEveryEmitterInOrderWithItsOwnSeeds) {
  Build build;
  const PathList paths = build.Run();
  ASSERT_EQ(paths.GetCount(), 5);
  for (Int32 j = 0; j < 5; ++j) {
    SCOPED_TRACE(j);
    // Each entry is the path that emitter j traces alone with its own seeds.
    Tracer alone;
    alone.bc.SetFloat(vantorel::RandomAngle, 0.26);
    alone.colliders.Add(MakeBoxRoom(5.0));
    alone.seeds = SeedEmitter(12345, j);
    Emitter e = MakeEmitter(build.emitters.positions[j], Vector(0, 0, 1), 40.0 + j);
    e.emitterRotation = build.emitters.rotations[j];
    ExpectPath(paths[j], Points(alone.Trace(e)), 0.0);
    EXPECT_GT(paths[j].GetCount(), 2);
  }
}

TEST(TraceEmitters, TraceOnlyEmitterAndSuppressTracing) {
  struct Row {
    const char* name;
    Int32 only;
    Bool suppress;
    std::vector<bool> traced;
  };
  for (const Row& row : {Row{"all", -1, false, {true, true, true, true, true}},
                         Row{"second", 2, false, {false, false, true, false, false}},
                         Row{"beyondTheLast", 5, false, {false, false, false, false, false}},
                         Row{"suppressed", -1, true, {false, false, false, false, false}}}) {
    SCOPED_TRACE(row.name);
    Build build;
    build.t.bc.SetInt32(vantorel::TraceOnlyEmitter, row.only);
    build.t.bc.SetBool(vantorel::SuppressTracing, row.suppress);
    const PathList paths = build.Run();
    ASSERT_EQ(paths.GetCount(), 5);
    for (Int j = 0; j < 5; ++j) EXPECT_EQ(paths[j].GetCount() > 0, row.traced[static_cast<size_t>(j)]) << j;
  }
}

TEST(TraceEmitters, SameSceneGivesEqualPathsAndAnotherSeedOthers) {
  Build build;
  const PathList first = build.Run();
  const PathList again = build.Run();
  EXPECT_TRUE(first == again);
  Build fresh;
  EXPECT_TRUE(fresh.Run() == first);

  build.t.bc.SetInt32(vantorel::Seed, 54321);
  const PathList reseeded = build.Run();
  ASSERT_EQ(reseeded.GetCount(), 5);
  for (Int j = 0; j < 5; ++j) EXPECT_FALSE(reseeded[j] == first[j]) << j;
}

TEST(TraceEmitters, EmittersMissingBudgetEntriesAreNotTraced) {
  Build build;
  build.emitters.endLengths.Erase(3, 2);  // entries for emitters 3 and 4 missing
  const PathList paths = build.Run();
  ASSERT_EQ(paths.GetCount(), 5);
  EXPECT_EQ(Counts(paths)[3], 0);
  EXPECT_EQ(Counts(paths)[4], 0);
  EXPECT_GT(Counts(paths)[2], 0);
}

class BuildTrace : public GeneratorScene {};

TEST_F(BuildTrace, BuildPathsTracesFromTheGeneratorAlongItsAxisAndCutsTheOffset) {
  // No collision geometry: the path runs straight along the generator's Z axis for Length plus LengthOffset,
  // and the offset is cut from its start. Points are in the generator's space.
  op->SetMg(MatrixMove(Vector(3, -1, 2)) * MatrixRotY(0.6) * MatrixRotX(0.2));
  bc->SetFloat(vantorel::Length, 10.0);
  bc->SetFloat(vantorel::LengthOffset, 4.0);
  const PathList paths = gen->BuildPaths(op, doc);
  ASSERT_EQ(paths.GetCount(), 1);
  ExpectPath(paths[0], {Vector(0, 0, 4), Vector(0, 0, 14)}, 1e-12);
}

TEST_F(BuildTrace, BuildPathsBouncesOffTheChildGeometry) {
  // A closed room as the generator's child, placed apart from it; the generator emits along its own Z axis. No
  // move of this path comes near the Backtrack, so the reference mirror applies.
  const Matrix mg = MatrixMove(Vector(0.3, -0.2, 0.1)) * MatrixRotY(0.7) * MatrixRotX(-0.3);
  op->SetMg(mg);
  PolygonObject* room = MakeBoxRoom(5.0);
  doc->InsertObject(room, op);
  room->SetMg(MatrixMove(Vector(1, 0, 0)));
  bc->SetInt32(vantorel::LengthMode, 1);
  bc->SetInt32(vantorel::Count, 6);
  bc->SetFloat(vantorel::RandomAngle, 0.0);
  const PathList paths = gen->BuildPaths(op, doc);
  ASSERT_EQ(paths.GetCount(), 1);
  const auto world = MirrorPathInBox(Vector(-4, -5, -5), Vector(6, 5, 5), mg.off, mg.v3, 0.1, 1, 0.0, 6);
  ExpectPath(paths[0], Transformed(~mg, world), 1e-9);
}

TEST_F(BuildTrace, ANegativeFractionalCountGrowthIsCutTowardZeroBeforeTheCount) {
  // Count 5 growing by 3 a second, half a second before the document's start: the growth of -1.5 bounces is cut
  // to -1 before it is added, so the path takes 4 bounces in the room (not trunc(3.5) = 3). Without a field every
  // weight is 1, so each FieldMultiply row gives the same count.
  const Matrix mg = MatrixMove(Vector(0.3, -0.2, 0.1)) * MatrixRotY(0.7) * MatrixRotX(-0.3);
  op->SetMg(mg);
  PolygonObject* room = MakeBoxRoom(5.0);
  doc->InsertObject(room, op);
  room->SetMg(Matrix());
  doc->SetTime(BaseTime(0.0));
  bc->SetTime(vantorel::TimeOffset, BaseTime(-0.5));
  bc->SetInt32(vantorel::LengthMode, 1);
  bc->SetInt32(vantorel::Count, 5);
  bc->SetInt32(vantorel::CountGrowth, 3);
  bc->SetFloat(vantorel::RandomAngle, 0.0);
  const auto world = MirrorPathInBox(Vector(-5), Vector(5), mg.off, mg.v3, 0.1, 1, 0.0, 4);
  for (const Int32 multiply : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(multiply);
    bc->SetInt32(vantorel::FieldMultiply, multiply);
    const PathList paths = gen->BuildPaths(op, doc);
    ASSERT_EQ(paths.GetCount(), 1);
    ExpectPath(paths[0], Transformed(~mg, world), 1e-9);
  }
}

}  // namespace
