// The new direction of a bounce: alignment, random deviation, tilt, nudges, the direction force and the choice
// of the surface direction by probing.
#include <algorithm>

#include "lib_geom.h"
#include "tracer_fixture.h"

using namespace tracer_test;

namespace {

const Vector kUp(0, 1, 0);
const Vector kDown(0, -1, 0);

Vector Reflect(const Vector& v, const Vector& n) { return v - n * (2.0 * Dot(v, n)); }

TEST(BounceDirection, FullAlignmentToTheNormalSendsThePathBackAlongIt) {
  Tracer t;
  t.bc.SetInt32(vantorel::LengthMode, 1);
  t.bc.SetInt32(vantorel::Align, 1);
  t.bc.SetFloat(vantorel::Alignment, 1.0);
  t.colliders.Add(MakeBoxRoom(5.0));
  const Vector axis(1, 0.5, 0.2);
  const Vector d = axis.GetNormalized();
  const Vector p1 = Vector(5, 2.5, 1) - d * 0.1;  // the first hit, on x = 5, pulled back
  ExpectPath(t.Trace(MakeEmitter(Vector(), axis, 0.0, 3)),
             {Vector(), p1, Vector(-4.9, p1.y, p1.z), Vector(4.9, p1.y, p1.z)});
}

// A grazing hit on a wall at x = 0 facing -x, then a straight run: a random deviation that would point into the
// wall is halved up to five times and dropped when every attempt still points in.
struct GrazingWall {
  Tracer t;
  const Vector start{-1, 0, 0};
  const Vector axis{0.01, 0, 1};
  static constexpr Float kLength = 150.0;
  explicit GrazingWall(Int64 seedA) {
    t.bc.SetFloat(vantorel::RandomAngle, 1.0);
    t.colliders.Add(MakePlane(Vector(), Vector(-1, 0, 0)));
    t.seeds.seedA = seedA;
  }
  // Which of the six attempts would leave the wall, by the rule of halving the angles.
  static std::vector<bool> AttemptsLeavingTheWall(Int64 seedA, const Vector& mirrored) {
    Float u = 1.0;
    const Float r1 = RandomNext01(seedA), r2 = RandomNext01(seedA), r3 = RandomNext01(seedA);
    Float h = (2 * r1 - 1) * u, p = (2 * r2 - 1) * u, b = (2 * r3 - 1) * u;
    std::vector<bool> leaving;
    for (int k = 0; k < 6; ++k) {
      if (k > 0) {
        u *= 0.5;
        h = (2 * h - 1) * u;
        p = (2 * p - 1) * u;
        b = (2 * b - 1) * u;
      }
      const Vector turned = (MatrixRotY(h) * MatrixRotX(p) * MatrixRotZ(b)).TransformVector(mirrored);
      leaving.push_back(-turned.GetNormalized().x >= -0.0001);
    }
    return leaving;
  }
};

TEST(BounceDirection, RandomDeviationWhoseSixAttemptsAllFailLeavesTheMirror) {
  const Vector d = Vector(0.01, 0, 1).GetNormalized();
  const Vector mirrored = Reflect(d, Vector(-1, 0, 0));
  ASSERT_EQ(GrazingWall::AttemptsLeavingTheWall(0, mirrored), std::vector<bool>(6, false));

  GrazingWall failing(0);
  const Path path = failing.t.Trace(MakeEmitter(failing.start, failing.axis, GrazingWall::kLength));
  const Float toHit = 1.0 / d.x;  // along d from x = -1 to x = 0
  const Vector p1 = failing.start + d * (toHit - 0.1);
  const Vector p2 = p1 + mirrored * (GrazingWall::kLength - (toHit - 0.1));
  ExpectPath(path, {failing.start, p1, p2}, 1e-8);

  // A first attempt that leaves the wall is taken.
  ASSERT_TRUE(GrazingWall::AttemptsLeavingTheWall(1000, mirrored)[0]);
  GrazingWall deviating(1000);
  const Path deviated = deviating.t.Trace(MakeEmitter(deviating.start, deviating.axis, GrazingWall::kLength));
  ASSERT_EQ(deviated.GetCount(), 3);
  EXPECT_GT((deviated[2] - p2).GetLength(), 1.0);
}

TEST(BounceDirection, SeedsAreDrawnOnlyForRandomChoices) {
  const Vector start(0.3, -0.2, 0.1), axis(1, 0.6, 0.3);
  {
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, 1);
    t.colliders.Add(MakeBoxRoom(5.0));
    ASSERT_EQ(t.Trace(MakeEmitter(start, axis, 0.0, 10)).GetCount(), 11);
    EXPECT_EQ(t.seeds.seedA, 1);
    EXPECT_EQ(t.seeds.seedB, 2);
    EXPECT_EQ(t.seeds.seedC, 3);
  }
  {
    // Three draws from seedA per bounce for the random deviation, none from the others.
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, 1);
    t.bc.SetFloat(vantorel::RandomAngle, 0.2);
    t.colliders.Add(MakeBoxRoom(5.0));
    ASSERT_EQ(t.Trace(MakeEmitter(start, axis, 0.0, 10)).GetCount(), 11);
    Int64 expected = 1;
    for (int i = 0; i < 30; ++i) RandomNext01(expected);
    EXPECT_EQ(t.seeds.seedA, expected);
    EXPECT_EQ(t.seeds.seedB, 2);
    EXPECT_EQ(t.seeds.seedC, 3);
  }
}

// Floor at y = 0, ceiling at y = 2 whose normal the ray collider reports as -y (incidence 0 after the floor)
// or, through its corner normals, as +y (incidence pi).
Path TiltBetweenFloorAndCeiling(bool ceilingNormalUp, bool relative) {
  Tracer t;
  t.bc.SetInt32(vantorel::LengthMode, 1);
  t.bc.SetInt32(vantorel::AngleMode, 0);
  t.bc.SetFloat(vantorel::Tilt, 0.3);
  t.bc.SetBool(vantorel::RelativeToSurface, relative);
  t.colliders.Add(MakePlane(Vector(), kUp));
  t.colliders.Add(MakePlane(Vector(0, 2, 0), kDown));
  if (ceilingNormalUp) t.colliders.set.rayColliders[1]->SetCornerNormals(std::vector<Vector>(4, kUp));
  return t.Trace(MakeEmitter(Vector(0, 1, 0), Vector(1, -1, 0), 0.0, 3));
}

TEST(BounceDirection, RelativeTiltVanishesAtIncidencesZeroAndPi) {
  // Bounce 1 meets the floor at 45 degrees: half the tilt. Bounce 2 meets the ceiling at 0 or pi: none.
  const Vector d0 = Vector(1, -1, 0).GetNormalized();
  const Vector p1 = Vector(1, 0, 0) - d0 * 0.1;
  const Vector d1 = Rotated(kUp, 0.3 * 0.5, Reflect(d0, kUp));
  const Vector p2 = p1 + d1 * ((2.0 - p1.y) / d1.y - 0.1);
  const Vector d2(d1.x, -d1.y, d1.z);
  const Vector p3 = p2 + d2 * (p2.y / -d2.y - 0.1);
  for (const bool ceilingNormalUp : {false, true}) {
    SCOPED_TRACE(ceilingNormalUp ? "incidence pi" : "incidence 0");
    const Path relative = TiltBetweenFloorAndCeiling(ceilingNormalUp, true);
    ExpectPath(relative, {Vector(0, 1, 0), p1, p2, p3}, 1e-9);
    // Without the fade the second bounce tilts too.
    const Path full = TiltBetweenFloorAndCeiling(ceilingNormalUp, false);
    ASSERT_EQ(full.GetCount(), 4);
    EXPECT_GT((full[3] - p3).GetLength(), 0.01);
  }
}

TEST(BounceDirection, TiltStopsOncePathHoldsMoreThanStopRandomnessAtPoint) {
  const Vector start(0.3, -0.2, 0.1), axis(1, 0.6, 0.3);
  for (const Int32 stop : {1, 2, 3}) {
    SCOPED_TRACE(stop);
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, 1);
    t.bc.SetInt32(vantorel::AngleMode, 0);
    t.bc.SetFloat(vantorel::Tilt, 0.3);
    t.bc.SetInt32(vantorel::StopRandomnessAtPoint, stop);
    t.colliders.Add(MakeBoxRoom(5.0));
    // At bounce k the path holds k + 1 points.
    const auto expected = MirrorPathInBox(Vector(-5), Vector(5), start, axis, 0.1, 1, 0.0, 4,
                                          [&](int bounce, const Vector& mirrored, const Vector& normal) {
                                            return bounce + 1 <= stop ? Rotated(normal, 0.3, mirrored) : mirrored;
                                          });
    ExpectPath(t.Trace(MakeEmitter(start, axis, 0.0, 4)), expected, 1e-8);
  }
}

// One bounce set up by hand: the path so far, where the ray leaves and where it heads.
struct HandBounce {
  Tracer t;
  QPXVantorel::PathTrace trace;
  QPXVantorel::BounceInputs inputs;

  void Start(std::initializer_list<Vector> pathSoFar, const Vector& from, const Vector& direction) {
    for (const Vector& p : pathSoFar) trace.path.Append(p);
    trace.remainingLength = 100.0;
    trace.travelDirection = direction.GetNormalized();
    trace.rayOrigin = trace.lastAppendedPoint = from;
    t.vantorel.lastCandidatePoint = t.vantorel.lastCandidatePointWorld = from;
    inputs.backtrackThreshold = 0.1;
    inputs.bounceThresholdCount = 10;
  }
  Bool Run() {
    inputs.forceAxis = t.forceAxis;
    return t.vantorel.TraceBounceStep(t.bc, trace, inputs, t.colliders.set, ReadTraceParameters(t.bc),
                                      t.seeds);
  }
};

struct NudgeRow {
  const char* name;
  Int32 align;
  Float alignment;
  Float percentToAdd;
  Int32 shortMovesBefore;  // the rejected move adds one
  int pathPoints;
  Vector referenceNormal;
  bool nudged;
};

void PrintTo(const NudgeRow& row, std::ostream* os) { *os << row.name; }

class Nudges : public testing::TestWithParam<NudgeRow> {};

// 0.05 above the floor heading down-right: the move is rejected and counts as short.
void StuckAboveTheFloor(HandBounce& h, const NudgeRow& row) {
  if (row.pathPoints == 3) {
    h.Start({Vector(-2, 1, 0), Vector(-1, 0.5, 0), Vector(0, 0.05, 0)}, Vector(0, 0.05, 0), Vector(1, -1, 0));
  } else {
    h.Start({Vector(-1, 0.5, 0), Vector(0, 0.05, 0)}, Vector(0, 0.05, 0), Vector(1, -1, 0));
  }
  h.t.bc.SetInt32(vantorel::Align, row.align);
  h.t.bc.SetFloat(vantorel::Alignment, row.alignment);
  h.t.bc.SetFloat(vantorel::PercentToAdd, row.percentToAdd);
  h.t.colliders.Add(MakePlane(Vector(), kUp));
  h.t.vantorel.shortMoveCount = row.shortMovesBefore;
  h.t.vantorel.referenceNormal = row.referenceNormal;
}

TEST_P(Nudges, BendTowardsTheBisectorOfTheLastTwoNormals) {
  const NudgeRow& row = GetParam();
  HandBounce h;
  StuckAboveTheFloor(h, row);
  ASSERT_TRUE(h.Run());
  ASSERT_EQ(h.trace.path.GetCount(), row.pathPoints);  // rejected
  EXPECT_EQ(h.t.vantorel.nudged, row.nudged);
  ExpectNear(h.t.vantorel.referenceNormal, kUp);
  const Vector bisector = (kUp + row.referenceNormal).GetNormalized();
  if (row.nudged) {
    ExpectNear(h.trace.travelDirection, bisector);
  } else if (row.alignment == 0.0) {
    ExpectNear(h.trace.travelDirection, Vector(1, 1, 0).GetNormalized());  // the mirror
  }
}

const Vector kLeft(-1, 0, 0);
const Vector kNearlyUp = Rotated(Vector(0, 0, 1), 3.0 * PI / 180.0, kUp);
const Vector kJustUnderFiveDegrees = Rotated(Vector(0, 0, 1), 4.9 * PI / 180.0, kUp);
const Vector kJustOverFiveDegrees = Rotated(Vector(0, 0, 1), 5.1 * PI / 180.0, kUp);

INSTANTIATE_TEST_SUITE_P(
    StuckPaths, Nudges,
    testing::Values(
        // Nudge B: exactly the fourth short move, unless the path aligns along the surface.
        NudgeRow{"normalFourthShortMove", 1, 0.0, 0.95, 3, 3, kLeft, true},
        NudgeRow{"normalFifthShortMove", 1, 0.0, 0.95, 4, 3, kLeft, false},
        NudgeRow{"normalTwoPointPath", 1, 0.0, 0.95, 3, 2, kLeft, false},
        NudgeRow{"surfaceWeakAlignment", 0, 0.0, 0.95, 3, 3, kLeft, true},
        // Nudge A: from the fourth short move on, along the surface, when the normals differ by over 5 degrees.
        NudgeRow{"surfaceReplaced", 0, 0.96, 2.0, 3, 3, kLeft, true},
        NudgeRow{"surfaceSixthShortMove", 0, 0.96, 2.0, 5, 3, kLeft, true},
        NudgeRow{"surfaceNormalsAlike", 0, 0.96, 2.0, 3, 3, kNearlyUp, false},
        NudgeRow{"surfaceNormalsJustUnderFiveDegrees", 0, 0.96, 2.0, 3, 3, kJustUnderFiveDegrees, false},
        NudgeRow{"surfaceNormalsJustOverFiveDegrees", 0, 0.96, 2.0, 3, 3, kJustOverFiveDegrees, true},
        NudgeRow{"surfaceThirdShortMove", 0, 0.96, 2.0, 2, 3, kLeft, false}),
    [](const testing::TestParamInfo<NudgeRow>& info) { return info.param.name; });

TEST(BounceDirection, PercentToAddUpToOneAddsTheBisectorToTheDirection) {
  NudgeRow row{"", 0, 0.96, 0.0, 3, 3, kLeft, true};
  HandBounce none;
  StuckAboveTheFloor(none, row);
  ASSERT_TRUE(none.Run());
  row.percentToAdd = 0.5;
  HandBounce half;
  StuckAboveTheFloor(half, row);
  ASSERT_TRUE(half.Run());
  EXPECT_TRUE(half.t.vantorel.nudged);
  const Vector bisector = (kUp + kLeft).GetNormalized();
  ExpectNear(half.trace.travelDirection, (none.trace.travelDirection + bisector * 0.5).GetNormalized());
}

struct ForceRow {
  const char* name;
  Int32 forceDir;
  Vector forceAxis;
  Float force;
  Vector incoming;  // towards the wall at x = 0 facing +x
  Vector expected;
};

void PrintTo(const ForceRow& row, std::ostream* os) { *os << row.name; }

class DirectionForce : public testing::TestWithParam<ForceRow> {};

TEST_P(DirectionForce, BendsTheMirroredDirection) {
  const ForceRow& row = GetParam();
  HandBounce h;
  h.Start({Vector(2, 0, 0), Vector(1, 0, 0)}, Vector(1, 0, 0), row.incoming);
  h.t.bc.SetInt32(vantorel::ForceDir, row.forceDir);
  h.t.bc.SetFloat(vantorel::Force, row.force);
  h.t.forceAxis = row.forceAxis;
  h.t.colliders.Add(MakePlane(Vector(), Vector(1, 0, 0)));
  ASSERT_TRUE(h.Run());
  ASSERT_EQ(h.trace.path.GetCount(), 3);
  ExpectNear(h.trace.travelDirection, row.expected.GetNormalized());
}

Vector N(const Vector& v) { return v.GetNormalized(); }
// The wall's normal is +x; a force that would enter the wall acts along it instead.
const Vector kAlongWall = N(Vector(-1, 0, 1) - Vector(1, 0, 0) * Dot(N(Vector(-1, 0, 1)), Vector(1, 0, 0)));

INSTANTIATE_TEST_SUITE_P(
    Modes, DirectionForce,
    testing::Values(
        ForceRow{"zPlus", 0, Vector(0, 0, 1), 1.0, Vector(-1, 0, 0), Vector(1, 0, 1)},
        ForceRow{"zPlusIntoTheWall", 0, Vector(-1, 0, 1), 2.0, Vector(-1, 0, 0), Vector(1, 0, 0) + kAlongWall * 2.0},
        ForceRow{"bidirectionalFlips", 1, Vector(-1, 0, 1), 1.0, Vector(-1, 0, 0), Vector(2, 0, -1)},
        ForceRow{"bidirectionalKeeps", 1, Vector(1, 0, 1), 1.0, Vector(-1, 0, 0), Vector(2, 0, 1)},
        ForceRow{"planarInsideTheBand", 2, Vector(0, 1, 0), 1.0, Vector(-1, 0.005, 0), Vector(1, 0.005, 0)},
        ForceRow{"planarTowardsThePlane", 2, Vector(0, 1, 0), 0.1, Vector(-1, 0.5, 0),
                 N(Vector(1, 0.5, 0)) - Vector(0, 0.1, 0)},
        // A push through the plane becomes a push within it.
        ForceRow{"planarCrossingAbove", 2, Vector(0, 1, 0), 1.0, Vector(-1, 0.02, 0),
                 N(Vector(1, 0.02, 0)) + Vector(1, 0, 0)},
        ForceRow{"planarCrossingBelow", 2, Vector(0, 1, 0), 1.0, Vector(-1, -0.02, 0),
                 N(Vector(1, -0.02, 0)) + Vector(1, 0, 0)},
        ForceRow{"otherMode", 3, Vector(0, 0, 1), 1.0, Vector(-1, 0, 0), Vector(1, 0, 0)},
        ForceRow{"noLink", 0, Vector(), 1.0, Vector(-1, 0, 0), Vector(1, 0, 0)}),
    [](const testing::TestParamInfo<ForceRow>& info) { return info.param.name; });

TEST(BounceDirection, NoForceAfterAShortMove) {
  HandBounce h;
  h.Start({Vector(2, 0, 0), Vector(1, 0, 0)}, Vector(1, 0, 0), Vector(-1, 0, 0));
  h.t.forceAxis = Vector(0, 0, 1);
  h.t.colliders.Add(MakePlane(Vector(), Vector(1, 0, 0)));
  h.inputs.backtrackThreshold = 5.0;  // the move of 0.9 is too short
  ASSERT_TRUE(h.Run());
  EXPECT_EQ(h.trace.path.GetCount(), 2);
  EXPECT_EQ(h.t.vantorel.shortMoveCount, 1);
  ExpectNear(h.trace.travelDirection, Vector(1, 0, 0));
}

TEST(BounceDirection, SurfaceDirectionProbeThatMeetsNothingCountsAsTheMostFreeSpace) {
  // A floor at y = -s and a wall at x = 0.5 facing the path. The first bounce on the floor runs along it; the
  // second, at the wall, probes up (nothing there) and down (the floor, s away) from a point that lies at the
  // world origin. The probe that meets nothing wins, so the path climbs the wall.
  const Float s = 0.1 / std::sqrt(2.0);
  Tracer t;
  t.bc.SetInt32(vantorel::Align, 0);
  t.bc.SetFloat(vantorel::Alignment, 1.0);
  t.colliders.Add(MakePlane(Vector(0, -s, 0), kUp));
  t.colliders.Add(MakePlane(Vector(0.5, 0, 0), kLeft));
  const Vector start(s - 1.0, 1.0 - s, 0);
  const Path path = t.Trace(MakeEmitter(start, Vector(1, -1, 0), 5.0));
  const Vector p1(0, 0, 0), p2(0.4, 0, 0);
  const Float left = 5.0 - (std::sqrt(2.0) - 0.1) - 0.4;
  ExpectPath(path, {start, p1, p2, p2 + kUp * left}, 1e-9);
}

}  // namespace

namespace {

TEST(BounceDirection, OnlyTheObjectsVeryFirstBounceKeepsTheOlderReferenceNormal) {
  Tracer t;
  t.bc.SetInt32(vantorel::LengthMode, 1);
  t.colliders.Add(MakeBoxRoom(5.0));
  const Vector axis = Vector(1, 0.6, 0.3).GetNormalized();
  EXPECT_EQ(t.vantorel.firstBounceLatch, 0);
  ASSERT_EQ(t.Trace(MakeEmitter(Vector(), axis, 0.0, 1)).GetCount(), 2);
  EXPECT_EQ(t.vantorel.firstBounceLatch, 1);
  EXPECT_EQ(t.vantorel.olderReferenceNormal, Vector());
  // The next path shifts at its first bounce: the older normal becomes the emission direction.
  ASSERT_EQ(t.Trace(MakeEmitter(Vector(), axis, 0.0, 1)).GetCount(), 2);
  EXPECT_EQ(t.vantorel.firstBounceLatch, 1);
  ExpectNear(t.vantorel.olderReferenceNormal, axis);
  ExpectNear(t.vantorel.referenceNormal, Vector(-1, 0, 0));
}

}  // namespace

namespace {

TEST(BounceDirection, CornerRestartDrawsAPreviousNormalFromSeedC) {
  // Straight down onto the floor: the hit lies right below the emitter, so the surface direction starts from a
  // random previous normal (three draws from seedC and none from the others).
  Tracer t;
  t.bc.SetInt32(vantorel::LengthMode, 1);
  t.bc.SetFloat(vantorel::Alignment, 0.5);
  t.colliders.Add(MakePlane(Vector(), Vector(0, 1, 0)));
  ASSERT_EQ(t.Trace(MakeEmitter(Vector(0, 1, 0), Vector(0, -1, 0), 0.0, 1)).GetCount(), 2);
  Int64 expected = 3;
  for (int i = 0; i < 3; ++i) RandomNext01(expected);
  EXPECT_EQ(t.seeds.seedC, expected);
  EXPECT_EQ(t.seeds.seedA, 1);
  EXPECT_EQ(t.seeds.seedB, 2);
}

TEST(BounceDirection, HeadOnWithoutAPreviousSegmentLeavesAlongTheUpVector) {
  // 0.05 above the floor, straight down: the move is rejected while the path is its start point alone, so the
  // surface direction falls back to the emitter's up vector (+x here), half and half with the mirror (+y).
  const Vector start(0, 0.05, 0);
  Tracer t;
  t.bc.SetFloat(vantorel::Alignment, 0.5);
  t.colliders.Add(MakePlane(Vector(), Vector(0, 1, 0)));
  Emitter e = MakeEmitter(start, Vector(0, -1, 0), 5.0);
  e.upVector = Vector(1, 0, 0);
  ExpectPath(t.Trace(e), {start, start + Vector(1, 1, 0).GetNormalized() * 5.0});
}

}  // namespace

namespace {

TEST(BounceDirection, TiltWithARandomPartDrawsOncePerTiltedBounce) {
  // Tilt 0.3 with a random part of up to 0.2 either way, in a closed room. A bounce tilts unless its wall is the
  // one met two bounces before (the object's very first path sees no normal that far back at its first two
  // bounces), and every tilt takes one draw from seedB and none from the other states.
  const Vector start(0.3, -0.2, 0.1), axis(1, 0.15, 0.1);
  Tracer t;
  t.bc.SetInt32(vantorel::LengthMode, 1);
  t.bc.SetInt32(vantorel::AngleMode, 0);
  t.bc.SetFloat(vantorel::Tilt, 0.3);
  t.bc.SetFloat(vantorel::RandomAngle, 0.2);
  t.colliders.Add(MakeBoxRoom(5.0));

  Int64 seedB = t.seeds.seedB;
  std::vector<Vector> normals;
  int untilted = 0;
  const auto expected = MirrorPathInBox(Vector(-5), Vector(5), start, axis, 0.1, 1, 0.0, 8,
                                        [&](int, const Vector& mirrored, const Vector& normal) {
                                          const Vector older = normals.size() >= 2 ? normals[normals.size() - 2]
                                                                                   : Vector();
                                          normals.push_back(normal);
                                          if (older == normal) {
                                            ++untilted;
                                            return mirrored;
                                          }
                                          const Float r = RandomNext01(seedB);
                                          return Rotated(normal, 0.3 + (2.0 * r - 1.0) * 0.2, mirrored);
                                        });
  ASSERT_GT(untilted, 0);
  ExpectPath(t.Trace(MakeEmitter(start, axis, 0.0, 8)), expected, 1e-8);
  EXPECT_EQ(t.seeds.seedB, seedB);
  EXPECT_EQ(t.seeds.seedA, 1);
  EXPECT_EQ(t.seeds.seedC, 3);
}

TEST(BounceDirection, AlongTheSurfaceAPathStuckThreeTimesSlidesInsteadOfTilting) {
  // 0.05 above the floor heading down-right: the move is rejected and counts as short. The mirror is (1, 1, 0).
  struct Row {
    const char* name;
    Int32 align;
    Int32 shortMovesBefore;  // the rejected move adds one
    bool slides;
  };
  const Vector mirrored = Vector(1, 1, 0).GetNormalized();
  for (const Row& row : {Row{"surfaceThirdShortMove", 0, 2, true}, Row{"surfaceSecondShortMove", 0, 1, false},
                         Row{"normalThirdShortMove", 1, 2, false}}) {
    SCOPED_TRACE(row.name);
    HandBounce h;
    h.Start({Vector(-1, 0.5, 0), Vector(0, 0.05, 0)}, Vector(0, 0.05, 0), Vector(1, -1, 0));
    h.t.bc.SetInt32(vantorel::AngleMode, 0);
    h.t.bc.SetFloat(vantorel::Tilt, 0.3);
    h.t.bc.SetInt32(vantorel::Align, row.align);
    h.t.colliders.Add(MakePlane(Vector(), kUp));
    h.t.vantorel.shortMoveCount = row.shortMovesBefore;
    ASSERT_TRUE(h.Run());
    ASSERT_EQ(h.trace.path.GetCount(), 2);
    ExpectNear(h.trace.travelDirection, row.slides ? Vector(1, 0, 0) : Rotated(kUp, 0.3, mirrored));
  }
}

TEST(BounceDirection, AfterSevenShortMovesTheRayStepsBackTowardsThePointBeforeLast) {
  // 0.05 above the floor heading down-right: the move is rejected, its candidate is where the ray left, and
  // from the seventh short move on both the last point and the ray's origin move towards the point before the
  // last, by at most one unit.
  struct Row {
    const char* name;
    Int32 shortMovesBefore;  // the rejected move adds one
    Vector beforeLast;
    Vector expected;
  };
  const Vector at(0, 0.05, 0);
  const Vector far(-1, 0.5, 0), near(-0.3, 0.4, 0);
  for (const Row& row : {Row{"sixthShortMove", 5, far, at},
                         Row{"seventhShortMoveFar", 6, far, at + (far - at).GetNormalized()},
                         Row{"seventhShortMoveNear", 6, near, near}}) {
    SCOPED_TRACE(row.name);
    HandBounce h;
    h.Start({Vector(-2, 1, 0), row.beforeLast, at}, at, Vector(1, -1, 0));
    h.t.colliders.Add(MakePlane(Vector(), kUp));
    h.t.vantorel.shortMoveCount = row.shortMovesBefore;
    ASSERT_TRUE(h.Run());
    ASSERT_EQ(h.trace.path.GetCount(), 3);
    ExpectNear(h.trace.lastAppendedPoint, row.expected, 1e-12);
    ExpectNear(h.trace.rayOrigin, row.expected, 1e-12);
  }
}

TEST(BounceDirection, RandomDeviationTurnsInTheFrameOfTheColliderThatWasHit) {
  // A turned plane through (0, -1, 0) whose own normal is its Y axis. The deviation of the mirrored direction is
  // taken in the plane's frame and judged against its own normal there; past the plane the path runs straight.
  const Matrix frame = MatrixMove(Vector(0, -1, 0)) * MatrixRotZ(0.5) * MatrixRotX(0.4);
  const Vector start(0.2, 3, -0.1), d = Vector(0.3, -1, 0.2).GetNormalized();
  const Float length = 10.0, u = 0.8;
  Tracer t;
  t.bc.SetFloat(vantorel::RandomAngle, u);
  t.colliders.Add(MakePlane(Vector(), kUp), frame);

  const Vector n = frame.v2;  // the world normal: the plane's Y axis
  const Vector p1 = start + d * (Dot(frame.off - start, n) / Dot(d, n) - 0.1);
  const Vector mirrored = Reflect(d, n);
  // The mirror in the plane's frame: its components along the plane's unit axes.
  const Vector local(Dot(mirrored, frame.v1), Dot(mirrored, frame.v2), Dot(mirrored, frame.v3));
  Int64 seedA = t.seeds.seedA;
  const Float r1 = RandomNext01(seedA), r2 = RandomNext01(seedA), r3 = RandomNext01(seedA);
  const Matrix R = MatrixRotY((2 * r1 - 1) * u) * MatrixRotX((2 * r2 - 1) * u) * MatrixRotZ((2 * r3 - 1) * u);
  const Vector turnedLocal = R.TransformVector(local).GetNormalized();
  ASSERT_GT(turnedLocal.y, 0.05);  // the first attempt leaves the plane
  const Vector turned = frame.v1 * turnedLocal.x + frame.v2 * turnedLocal.y + frame.v3 * turnedLocal.z;
  // Turned in world axes instead, the direction would differ.
  ASSERT_GT((R.TransformVector(mirrored) - turned).GetLength(), 0.05);

  const Path path = t.Trace(MakeEmitter(start, d, length));
  ExpectPath(path, {start, p1, p1 + turned * (length - (p1 - start).GetLength())}, 1e-9);
}

}  // namespace

namespace {

TEST(BounceDirection, HeadOnAfterAShortMoveLeavesAwayFromThePointTwoBeforeTheLast) {
  // A rejected move straight down onto the floor, after a bounce on the same floor: the candidate lies on the
  // hit's normal, so neither plane gives a direction, and the path leaves away from the foot of the point two
  // before the last on the floor, half and half with the mirror (+y). No draw is taken.
  struct Row {
    Vector twoBeforeLast;
    Vector away;
  };
  for (const Row& row : {Row{Vector(-3, 2, 0), Vector(1, 0, 0)}, Row{Vector(0, 2, -3), Vector(0, 0, 1)}}) {
    SCOPED_TRACE(row.away.x);
    HandBounce h;
    h.Start({row.twoBeforeLast, Vector(-1, 1, 0), Vector(0, 0.05, 0)}, Vector(0, 0.05, 0), kDown);
    h.t.bc.SetFloat(vantorel::Alignment, 0.5);
    h.t.colliders.Add(MakePlane(Vector(), kUp));
    h.t.vantorel.referenceNormal = kUp;
    ASSERT_TRUE(h.Run());
    ASSERT_EQ(h.trace.path.GetCount(), 3);
    ExpectNear(h.trace.travelDirection, (kUp + row.away).GetNormalized());
    EXPECT_EQ(h.t.seeds.seedC, 3);
  }
}

TEST(BounceDirection, SurfaceDirectionGoesWhereItsProbeFindsMoreFreeSpace) {
  // A move along +x over a floor ends at a wall at x = 0. Along that wall the path can go up or down; both
  // probes leave from (-1.1, 0.1, 0), one unit back along the move, and meet a ceiling and a floor. Up is
  // probed first and kept when it finds more than 1.5 Backtrack (0.15) of space; otherwise the probe down must
  // find more space than up did.
  struct Row {
    Float ceiling, floor;  // heights
    Vector expected;
  };
  for (const Row& row : {Row{0.5, -5.0, kUp},     // 0.4 up is enough, although down has 5.1
                         Row{0.2, -5.0, kDown},   // 0.1 up, 5.1 down
                         Row{0.2, 0.05, kUp}}) {  // 0.1 up, 0.05 down
    SCOPED_TRACE(testing::Message() << row.ceiling << " " << row.floor);
    HandBounce h;
    h.Start({Vector(-5, 1, 0), Vector(-2, 0.1, 0)}, Vector(-2, 0.1, 0), Vector(1, 0, 0));
    h.t.bc.SetFloat(vantorel::Alignment, 1.0);
    h.t.colliders.Add(MakePlane(Vector(), kLeft));
    h.t.colliders.Add(MakePlane(Vector(0, row.ceiling, 0), kDown));
    h.t.colliders.Add(MakePlane(Vector(0, row.floor, 0), kUp));
    // The previous bounce was on a floor.
    h.t.vantorel.referenceNormal = kUp;
    h.t.vantorel.previousHitPoint = Vector(-2, 0, 0);
    ASSERT_TRUE(h.Run());
    ASSERT_EQ(h.trace.path.GetCount(), 3);
    ExpectNear(h.trace.path[2], Vector(-0.1, 0.1, 0));
    ExpectNear(h.trace.travelDirection, row.expected);
  }
}

}  // namespace

namespace {

// Nearly head-on onto a wall at x = 0 facing +x: the hit lies within 0.1 of the emitter's foot on the wall while
// the path holds two points, so the surface direction starts from a random previous normal. That normal is
// drawn from seedC (the first draw gives z, the second y, the third x), turned by the generator's rotation, and
// the incidence angle on it sets the relative tilt about the wall's normal. A tiny alignment along the surface
// asks for the surface direction, where the restart happens, without moving the path by a measurable amount.
TEST(BounceDirection, CornerRestartTiltsByTheIncidenceOnTheDrawnPreviousNormal) {
  const Vector start(1, 0, 0), axis(-1, 0.05, 0), n(1, 0, 0);
  const Float length = 20.0, tilt = 0.8;
  struct Row {
    Int64 seedC;
    Matrix generator;
  };
  for (const Row& row : {Row{3, Matrix()}, Row{77, Matrix()}, Row{4242, Matrix()}, Row{3, MatrixRotZ(0.6)},
                         Row{4242, MatrixRotY(-0.9)}}) {
    SCOPED_TRACE(row.seedC);
    Tracer t;
    t.op->SetMg(row.generator);
    t.bc.SetInt32(vantorel::AngleMode, 0);
    t.bc.SetFloat(vantorel::Tilt, tilt);
    t.bc.SetBool(vantorel::RelativeToSurface, true);
    t.bc.SetInt32(vantorel::Align, 0);
    t.bc.SetFloat(vantorel::Alignment, 1e-12);
    t.colliders.Add(MakePlane(Vector(), n));
    t.seeds.seedC = row.seedC;

    Int64 s = row.seedC;
    const Float z = 2.0 * RandomNext01(s) - 1.0;
    const Float y = 2.0 * RandomNext01(s) - 1.0;
    const Float x = 2.0 * RandomNext01(s) - 1.0;
    const Vector previous = row.generator.TransformVector(Vector(x, y, z).GetNormalized());
    const Float incidence = std::acos(Dot(-previous, n));
    const Float a = tilt * (1.0 - std::fabs(incidence - PI05) / PI05);

    const Vector d = axis.GetNormalized();
    const Vector p1 = start + d * (1.0 / -d.x - 0.1);
    const Vector d1 = Rotated(n, a, Reflect(d, n));
    const std::vector<Vector> world = {start, p1, p1 + d1 * (length - (p1 - start).GetLength())};
    ExpectPath(t.Trace(MakeEmitter(start, axis, length)), Transformed(~row.generator, world), 1e-9);
    EXPECT_EQ(t.seeds.seedC, s);
  }
}

// The angles of attempt k of the random deviation: the first from the three draws, each later one
// (2 * its previous value - 1) * u with u halved per attempt.
Vector DeviationAttempt(Int64 seedA, Float u, int k) {
  const Float r1 = RandomNext01(seedA), r2 = RandomNext01(seedA), r3 = RandomNext01(seedA);
  Vector hpb((2 * r1 - 1) * u, (2 * r2 - 1) * u, (2 * r3 - 1) * u);
  for (int i = 1; i <= k; ++i) {
    u *= 0.5;
    hpb = Vector((2 * hpb.x - 1) * u, (2 * hpb.y - 1) * u, (2 * hpb.z - 1) * u);
  }
  return hpb;
}

// Which of the six attempts turns the mirror by HPB (heading about Y, then pitch about X, then bank about Z) away
// from a wall with the given normal; 6 when none does.
int FirstAttemptLeaving(Int64 seedA, Float u, const Vector& mirrored, const Vector& normal, Vector& turned) {
  for (int k = 0; k < 6; ++k) {
    const Vector hpb = DeviationAttempt(seedA, u, k);
    turned = (MatrixRotY(hpb.x) * MatrixRotX(hpb.y) * MatrixRotZ(hpb.z)).TransformVector(mirrored).GetNormalized();
    if (Dot(turned, normal) >= -0.0001) return k;
  }
  return 6;
}

TEST(BounceDirection, RandomDeviationTakesTheFirstLaterAttemptThatLeavesTheWall) {
  // A grazing hit on a wall at x = 0 facing +x, then a straight run, with seeds whose first attempt points into
  // the wall and a later one leaves it: the path leaves along that attempt's turn of the mirror.
  const Vector start(1, 0, 0), axis(-0.01, 0, 1), n(1, 0, 0);
  const Float length = 150.0, u = 1.0;
  const Vector d = axis.GetNormalized();
  const Vector mirrored = Reflect(d, n);
  const Float toHit = 1.0 / -d.x - 0.1;
  int found[6] = {0, 0, 0, 0, 0, 0};
  for (Int64 i = 1; i < 400; ++i) {
    const Int64 seed = (i * 2654435761LL) % 4294967296LL;  // states spread over the whole range
    Vector turned;
    const int k = FirstAttemptLeaving(seed, u, mirrored, n, turned);
    if (k == 0 || k == 6 || found[k] >= 2) continue;
    ++found[k];
    SCOPED_TRACE(testing::Message() << "seed " << seed << " attempt " << k);
    Tracer t;
    t.bc.SetFloat(vantorel::RandomAngle, u);
    t.colliders.Add(MakePlane(Vector(), n));
    t.seeds.seedA = seed;
    const Vector p1 = start + d * toHit;
    ExpectPath(t.Trace(MakeEmitter(start, axis, length)), {start, p1, p1 + turned * (length - toHit)}, 1e-8);
  }
  // Attempts 1 and 2 at least were met, twice each.
  EXPECT_EQ(found[1], 2);
  EXPECT_EQ(found[2], 2);
}

TEST(BounceDirection, RandomDeviationStopsAtTheFifthShortMove) {
  // 0.05 above the floor heading down-right: the move is rejected and counts as short. Up to the fourth short
  // move in a row the mirror (1, 1, 0) is deviated at random, from the fifth on it is kept and no draw is taken.
  // The next bounce meets nothing and runs the remaining 100 along the new direction.
  const Float u = 0.5;
  const Vector at(0, 0.05, 0);
  const Vector mirrored = Vector(1, 1, 0).GetNormalized();
  Vector turned;
  ASSERT_LT(FirstAttemptLeaving(1, u, mirrored, kUp, turned), 6);
  ASSERT_GT((turned - mirrored).GetLength(), 0.05);
  Int64 afterDraws = 1;
  for (int i = 0; i < 3; ++i) RandomNext01(afterDraws);
  struct Row {
    Int32 shortMovesBefore;  // the rejected move adds one
    bool deviates;
  };
  for (const Row& row : {Row{3, true}, Row{4, false}, Row{5, false}}) {
    SCOPED_TRACE(row.shortMovesBefore + 1);
    HandBounce h;
    h.Start({Vector(-1, 0.5, 0), at}, at, Vector(1, -1, 0));
    h.t.bc.SetFloat(vantorel::RandomAngle, u);
    h.t.colliders.Add(MakePlane(Vector(), kUp));
    h.t.vantorel.shortMoveCount = row.shortMovesBefore;
    ASSERT_TRUE(h.Run());
    ASSERT_EQ(h.trace.path.GetCount(), 2);
    EXPECT_EQ(h.t.vantorel.shortMoveCount, row.shortMovesBefore + 1);
    EXPECT_EQ(h.t.seeds.seedA, row.deviates ? afterDraws : 1);
    EXPECT_FALSE(h.Run());
    ExpectPath(h.trace.path, {Vector(-1, 0.5, 0), at, at + (row.deviates ? turned : mirrored) * 100.0}, 1e-9);
  }
}

TEST(BounceDirection, SurfaceProbeKeepsTheFirstDirectionBeyondOneAndAHalfBacktracks) {
  // As in the probe test above, with the ceiling just below or just above 1.5 Backtrack of free space upwards:
  // below, the probe down (5.1 units of space) decides; above, the first direction is kept unprobed.
  struct Row {
    Float backtrack;
    Float upSpace;  // from the probe origin to the ceiling
    Vector expected;
  };
  for (const Row& row : {Row{0.1, 0.16, kUp}, Row{0.1, 0.14, kDown}, Row{0.4, 0.61, kUp}, Row{0.4, 0.59, kDown}}) {
    SCOPED_TRACE(testing::Message() << row.backtrack << " " << row.upSpace);
    HandBounce h;
    h.Start({Vector(-5, 1, 0), Vector(-2, 0.1, 0)}, Vector(-2, 0.1, 0), Vector(1, 0, 0));
    h.t.bc.SetFloat(vantorel::Backtrack, row.backtrack);
    h.inputs.backtrackThreshold = row.backtrack;
    h.t.bc.SetFloat(vantorel::Alignment, 1.0);
    h.t.colliders.Add(MakePlane(Vector(), kLeft));
    h.t.colliders.Add(MakePlane(Vector(0, 0.1 + row.upSpace, 0), kDown));
    h.t.colliders.Add(MakePlane(Vector(0, -5, 0), kUp));
    h.t.vantorel.referenceNormal = kUp;
    h.t.vantorel.previousHitPoint = Vector(-2, 0, 0);
    ASSERT_TRUE(h.Run());
    ASSERT_EQ(h.trace.path.GetCount(), 3);
    ExpectNear(h.trace.path[2], Vector(-row.backtrack, 0.1, 0));
    ExpectNear(h.trace.travelDirection, row.expected);
  }
}

}  // namespace
