// The trace loop of a build: seeds per emitter, TraceOnlyEmitter, SuppressTracing and determinism.
#include "tracer_fixture.h"

using namespace tracer_test;

namespace {

TEST(PathSeeds, WrapInThirtyTwoBits) {
  struct Row {
    Int32 seed, j;
    Int64 a, b, c;
  };
  // Worked out with arbitrary-precision integers reduced to signed 32 bits.
  for (const Row& row : {Row{12345, 0, 603853632, 1858220838, -1366561146},
                         Row{12345, 3, 604149840, 1859313843, -1366553523},
                         // seedB adds 0.1 * j before cutting toward zero: -15583389 + 1.1 -> -15583387.
                         Row{-7, 11, -846768600, -15583387, -342584571}}) {
    SCOPED_TRACE(testing::Message() << row.seed << "/" << row.j);
    const Seeds s = Seeds::ForEmitter(row.seed, row.j);
    EXPECT_EQ(s.seedA, row.a);
    EXPECT_EQ(s.seedB, row.b);
    EXPECT_EQ(s.seedC, row.c);
  }
}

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
    alone.seeds = Seeds::ForEmitter(12345, j);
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

}  // namespace
