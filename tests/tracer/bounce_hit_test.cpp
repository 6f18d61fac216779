// The hit search and the movement test of a bounce: pull-back, ties, side and selection filters, terminators
// and short moves.
#include "tracer_fixture.h"

using namespace tracer_test;

namespace {

const Vector kUp(0, 1, 0);
const Vector kDown(0, -1, 0);

// A floor at y = 0 facing up.
PolygonObject* Floor() { return MakePlane(Vector(), kUp); }

// The state before a bounce by hand: a path that has come from (-1, 1, 0) to at, with 10 units of length left,
// heading straight down from at, where the tracer's last candidate lies too.
QPXVantorel::PathTrace HeadingDownFrom(Tracer& t, const Vector& at) {
  QPXVantorel::PathTrace trace;
  trace.path.Append(Vector(-1, 1, 0));
  trace.path.Append(at);
  trace.remainingLength = 10.0;
  trace.travelDirection = kDown;
  trace.rayOrigin = trace.lastAppendedPoint = at;
  t.vantorel.lastCandidatePoint = t.vantorel.lastCandidatePointWorld = at;
  return trace;
}

TEST(BounceHit, HitCloserThanBacktrackIsRejectedAndTheNextRayLeavesFromTheEmitter) {
  // 0.05 above the floor: the hit is pulled back by its own distance onto the emitter, a move of 0.
  const Vector start(0, 0.05, 0);
  {
    Tracer t;
    t.colliders.Add(Floor());
    // The mirrored ray goes up, meets nothing and runs the whole length from the rejected candidate.
    ExpectPath(t.Trace(MakeEmitter(start, kDown, 5.0)), {start, start + kUp * 5.0});
  }
  {
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, 1);
    t.colliders.Add(Floor());
    EXPECT_EQ(t.Trace(MakeEmitter(start, kDown, 0.0, 3)).GetCount(), 0);
  }
}

TEST(BounceHit, AMoveExactlyBacktrackLongIsTaken) {
  // Straight down onto the floor with Backtrack 0.25: the candidate lies 0.25 above the floor, so the first move
  // is the height less 0.25 (exact in binary). A move of at least Backtrack is a path point; a shorter one is
  // rejected, and the mirrored ray, meeting nothing, runs the whole length up from the rejected candidate.
  struct Row {
    Float height;
    std::vector<Vector> expected;
  };
  const Float length = 5.0;
  for (const Row& row : {Row{0.75, {Vector(0, 0.75, 0), Vector(0, 0.25, 0), Vector(0, 4.75, 0)}},
                         Row{0.5, {Vector(0, 0.5, 0), Vector(0, 0.25, 0), Vector(0, 5.0, 0)}},
                         Row{0.49, {Vector(0, 0.49, 0), Vector(0, 0.25 + length, 0)}}}) {
    SCOPED_TRACE(row.height);
    Tracer t;
    t.bc.SetFloat(vantorel::Backtrack, 0.25);
    t.colliders.Add(Floor());
    ExpectPath(t.Trace(MakeEmitter(Vector(0, row.height, 0), kDown, length)), row.expected, 1e-12);
  }
}

TEST(BounceHit, AMoveExactlyBacktrackLongEndsARunOfShortMoves) {
  // Two bounces by hand between a floor at y = 0 and a ceiling at y = 1.4, with Backtrack 0.5 and two short
  // moves in a row ending the path. One short move went before. The first bounce, straight down from y = 1, moves
  // exactly 0.5 (exact in binary) and so starts the count of short moves anew; the second, up to the ceiling,
  // moves 0.4: a short move, the first of a new run, so the path goes on.
  Tracer t;
  t.bc.SetFloat(vantorel::Backtrack, 0.5);
  t.colliders.Add(Floor());
  t.colliders.Add(MakePlane(Vector(0, 1.4, 0), kDown));
  QPXVantorel::PathTrace trace = HeadingDownFrom(t, Vector(0, 1, 0));
  t.vantorel.shortMoveCount = 1;
  QPXVantorel::BounceInputs inputs;
  inputs.backtrackThreshold = 0.5;
  inputs.bounceThresholdCount = 2;
  const TraceParameters parameters = ReadTraceParameters(t.bc);
  ASSERT_TRUE(t.vantorel.TraceBounceStep(t.bc, trace, inputs, t.colliders.set, parameters, t.seeds));
  ASSERT_EQ(trace.path.GetCount(), 3);
  ExpectNear(trace.path[2], Vector(0, 0.5, 0));
  ExpectNear(trace.travelDirection, kUp);
  EXPECT_TRUE(t.vantorel.TraceBounceStep(t.bc, trace, inputs, t.colliders.set, parameters, t.seeds))
      << "the short move after it ended the path";
  EXPECT_EQ(trace.path.GetCount(), 3);
}

TEST(BounceHit, RejectedFirstMoveSpendsOneCount) {
  // Between floor and ceiling of the room, 0.05 above the floor: the first move is rejected and costs a count.
  Tracer t;
  t.bc.SetInt32(vantorel::LengthMode, 1);
  t.colliders.Add(MakeBoxRoom(5.0));
  const Vector start(0, -4.95, 0);
  ExpectPath(t.Trace(MakeEmitter(start, kDown, 0.0, 3)), {start, Vector(0, 4.9, 0), Vector(0, -4.9, 0)});
}

TEST(BounceHit, BounceThresholdCountEndsAStuckPath) {
  const Vector start(0, 0.05, 0);
  struct Row {
    Int32 threshold;
    std::vector<Vector> expected;
  };
  for (const Row& row : {Row{0, {start}}, Row{1, {start}}, Row{2, {start, start + kUp * 5.0}}}) {
    SCOPED_TRACE(row.threshold);
    Tracer t;
    t.bc.SetInt32(vantorel::BounceThresholdCount, row.threshold);
    t.colliders.Add(Floor());
    ExpectPath(t.Trace(MakeEmitter(start, kDown, 5.0)), row.expected);
  }
}

// Two coincident floors: the first mirrors straight back up (normal +y); the second's corner normals lean
// towards +x, so it sends the path along +x. A wall at x = 3 and a ceiling at y = 3 show where the path went.
struct TieScene {
  Tracer t;
  explicit TieScene(int lengthMode) {
    t.bc.SetInt32(vantorel::LengthMode, lengthMode);
    t.colliders.Add(Floor());
    t.colliders.Add(Floor());
    t.colliders.set.rayColliders[1]->SetCornerNormals(std::vector<Vector>(4, Vector(1, 1, 0).GetNormalized()));
    t.colliders.Add(MakePlane(Vector(3, 0, 0), Vector(-1, 0, 0)));
    t.colliders.Add(MakePlane(Vector(0, 3, 0), kDown));
  }
};

TEST(BounceHit, TiesBetweenCollidersAtTheSameDistance) {
  struct Row {
    const char* name;
    int lengthMode;
    Float height;  // of the emitter above the floors
    bool laterWins;
  };
  for (const Row& row : {Row{"lengthFar", 0, 1.0, true}, Row{"lengthNear", 0, 0.05, true},
                         Row{"countFar", 1, 1.0, false}, Row{"countNear", 1, 0.05, true}}) {
    SCOPED_TRACE(row.name);
    TieScene scene(row.lengthMode);
    const Vector start(0, row.height, 0);
    const Path path = scene.t.Trace(MakeEmitter(start, kDown, 20.0, 3));
    // A far hit is kept as a point 0.1 above the floor; a near one is rejected and the next ray leaves from the
    // emitter.
    const Float y = row.height > 0.1 ? 0.1 : row.height;
    const Vector afterTie = row.laterWins ? Vector(2.9, y, 0) : Vector(0, 2.9, 0);
    ASSERT_GE(path.GetCount(), row.height > 0.1 ? 3 : 2);
    ExpectNear(path[row.height > 0.1 ? 2 : 1], afterTie);
  }
}

TEST(BounceHit, EqualDistancesWithinOneColliderGoToTheLowerPolygonIndex) {
  // One collider with two floor quads: a plain one that mirrors straight back up, and one whose corner normals
  // lean towards +x and send the path along +x. A wall at x = 3 and a ceiling at y = 3 show which was taken.
  // A later hit replaces the taken one only when it is nearer by over 0.001, or not farther and of a lower
  // index. The host promises no order of its hits: the stand-in's collider reports them nearest first (equal
  // distances by polygon index) or, asked to, farthest first, where both rules decide.
  struct Row {
    const char* name;
    Float plainHeight, leaningHeight;
    bool plainFirst;  // the plain quad is polygon 0
    bool farthestFirst;
    bool leaningWins;
  };
  for (const Row& row : {Row{"sameDistanceLeaningIsPolygon0", 0.0, 0.0, false, false, true},
                         Row{"sameDistancePlainIsPolygon0", 0.0, 0.0, true, false, false},
                         Row{"higherIndexNearerByUnder0.001", 0.0, 0.0005, true, false, true},
                         Row{"lowerIndexNearerByUnder0.001", 0.0005, 0.0, true, false, false},
                         Row{"farthestFirstSameDistanceLeaningIsPolygon0", 0.0, 0.0, false, true, true},
                         Row{"farthestFirstSameDistancePlainIsPolygon0", 0.0, 0.0, true, true, false},
                         Row{"farthestFirstHigherIndexNearerByUnder0.001", 0.0, 0.0005, true, true, false},
                         Row{"farthestFirstHigherIndexNearerByOver0.001", 0.0, 0.002, true, true, true},
                         Row{"farthestFirstLowerIndexNearerByUnder0.001", 0.0005, 0.0, true, true, false}}) {
    SCOPED_TRACE(row.name);
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, 1);
    PolygonObject* floors = PolygonObject::Alloc(0, 0);
    const Vector leaning = Vector(1, 1, 0).GetNormalized();
    std::vector<Vector> normals;
    for (int polygon = 0; polygon < 2; ++polygon) {
      const bool plain = (polygon == 0) == row.plainFirst;
      AddQuad(floors, Vector(0, plain ? row.plainHeight : row.leaningHeight, 0), kUp, 1000.0);
      for (int corner = 0; corner < 4; ++corner) normals.push_back(plain ? kUp : leaning);
    }
    t.colliders.Add(floors);
    t.colliders.set.rayColliders[0]->SetCornerNormals(normals);
    t.colliders.set.rayColliders[0]->SetFarthestFirst(row.farthestFirst);
    t.colliders.Add(MakePlane(Vector(3, 0, 0), Vector(-1, 0, 0)));
    t.colliders.Add(MakePlane(Vector(0, 3, 0), kDown));
    const Path path = t.Trace(MakeEmitter(Vector(0, 1, 0), kDown, 0.0, 2));
    const Float taken = (row.leaningWins ? row.leaningHeight : row.plainHeight) + 0.1;
    ExpectPath(path, {Vector(0, 1, 0), Vector(0, taken, 0), row.leaningWins ? Vector(2.9, taken, 0) : Vector(0, 2.9, 0)},
               1e-9);
  }
}

TEST(BounceHit, SeeNormalsFiltersTheSideThatWasHit) {
  struct Row {
    Int32 seeNormals;
    Float emitterY;  // above the floor meets its front, below its back
    bool hit;
  };
  for (const Row& row : {Row{0, 1.0, true}, Row{1, 1.0, true}, Row{2, 1.0, false}, Row{0, -1.0, true},
                         Row{1, -1.0, false}, Row{2, -1.0, true}, Row{3, 1.0, false}}) {
    SCOPED_TRACE(testing::Message() << row.seeNormals << " at " << row.emitterY);
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, 1);
    t.bc.SetInt32(vantorel::SeeNormals, row.seeNormals);
    t.colliders.Add(Floor());
    const Vector start(0, row.emitterY, 0);
    const Path path = t.Trace(MakeEmitter(start, Vector(0, -row.emitterY, 0), 0.0, 1));
    if (row.hit) {
      ExpectPath(path, {start, Vector(0, row.emitterY > 0 ? 0.1 : -0.1, 0)});
    } else {
      EXPECT_EQ(path.GetCount(), 0);
    }
  }
}

TEST(BounceHit, BackFaceHitMirrorsAtTheReversedNormal) {
  Tracer t;
  t.bc.SetInt32(vantorel::SeeNormals, 2);
  t.colliders.Add(Floor());
  const Vector start(0, -1, 0);
  // From below the floor and back down: 0.9 up, then the rest of the 5 straight down from the candidate.
  ExpectPath(t.Trace(MakeEmitter(start, kUp, 5.0)), {start, Vector(0, -0.1, 0), Vector(0, -4.2, 0)});
}

TEST(BounceHit, RestrictedColliderCountsOnlySelectedPolygons) {
  // An open floor at y = -2 first, then a restricted floor at y = 0 of two halves of which only x < 0 is
  // selected.
  struct Row {
    Float x;
    Float expectedY;
  };
  for (const Row& row : {Row{-200.0, 0.1}, Row{200.0, -1.9}}) {
    SCOPED_TRACE(row.x);
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, 1);
    t.colliders.Add(MakePlane(Vector(0, -2, 0), kUp));
    PolygonObject* halves = PolygonObject::Alloc(0, 0);
    AddQuad(halves, Vector(-500, 0, 0), kUp, 500.0);
    AddQuad(halves, Vector(500, 0, 0), kUp, 500.0);
    t.colliders.Add(halves, Matrix(), false, true);
    t.colliders.set.selectedPolygons.Append(1);
    t.colliders.set.selectedPolygons.Append(0);
    const Vector start(row.x, 1, 0);
    ExpectPath(t.Trace(MakeEmitter(start, kDown, 0.0, 1)), {start, Vector(row.x, row.expectedY, 0)});
  }
}

TEST(BounceHit, TerminatorEndsThePath) {
  struct Row {
    const char* name;
    int lengthMode;
    Float height;
    bool backStep;
    std::vector<Vector> expected;
  };
  const Vector far(0, 1, 0), near(0, 0.05, 0);
  for (const Row& row : {
           Row{"length", 0, 1.0, false, {far, Vector(0, 0.1, 0)}},
           Row{"lengthBackStep", 0, 1.0, true, {far}},
           // A rejected move onto a terminator ends the path without removing anything.
           Row{"lengthRejected", 0, 0.05, true, {near}},
           Row{"count", 1, 1.0, false, {far, Vector(0, 0.1, 0)}},
           Row{"countBackStep", 1, 1.0, true, {}},  // the start point alone leaves nothing in count mode
       }) {
    SCOPED_TRACE(row.name);
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, row.lengthMode);
    t.bc.SetBool(vantorel::BackStep, row.backStep);
    t.colliders.Add(MakeBoxRoom(5.0));  // something to bounce on after the terminator
    t.colliders.Add(Floor(), Matrix(), true);
    ExpectPath(t.Trace(MakeEmitter(Vector(0, row.height, 0), kDown, 20.0, 5)), row.expected);
  }
}

TEST(BounceHit, NudgedMoveIsAcceptedHoweverShort) {
  // One bounce by hand 0.05 above the floor: a move of 0 that the previous nudge lets through.
  for (const bool wasNudged : {false, true}) {
    SCOPED_TRACE(wasNudged);
    Tracer t;
    t.colliders.Add(Floor());
    QPXVantorel::PathTrace trace = HeadingDownFrom(t, Vector(0, 0.05, 0));
    t.vantorel.shortMoveCount = 2;
    t.vantorel.nudged = wasNudged;
    QPXVantorel::BounceInputs inputs;
    inputs.backtrackThreshold = 0.1;
    inputs.bounceThresholdCount = 10;
    EXPECT_TRUE(t.vantorel.TraceBounceStep(t.bc, trace, inputs, t.colliders.set, ReadTraceParameters(t.bc),
                                           t.seeds));
    EXPECT_EQ(trace.path.GetCount(), wasNudged ? 3 : 2);
    EXPECT_EQ(t.vantorel.shortMoveCount, wasNudged ? 0 : 3);
    ExpectNear(trace.travelDirection, kUp);
  }
}

}  // namespace

namespace {

TEST(BounceHit, OfTheHitsBeyondTheLengthTheNearestDecidesTheTerminatorRule) {
  // A length of 2 from the origin along +z towards walls facing it. A hit beyond the length still names the
  // collider that the last straight run heads for: when that is a terminator, BackStep drops the run's point.
  // A hit within the length replaces any hit beyond it.
  struct Wall {
    Float z;
    bool terminator;
  };
  struct Row {
    const char* name;
    std::vector<Wall> walls;  // in collider order
    std::vector<Vector> expected;
  };
  const Vector start(0, 0, 0);
  for (const Row& row : {
           Row{"nearTerminatorFirst", {{5.0, true}, {10.0, false}}, {start}},
           Row{"nearTerminatorSecond", {{10.0, false}, {5.0, true}}, {start}},
           Row{"farTerminatorFirst", {{10.0, true}, {5.0, false}}, {start, Vector(0, 0, 2)}},
           Row{"farTerminatorSecond", {{5.0, false}, {10.0, true}}, {start, Vector(0, 0, 2)}},
           // The wall at 1.5 is hit within reach (pulled back to 1.4); the mirrored ray meets nothing and runs
           // the remaining 0.6 back down.
           Row{"hitWithinReach", {{10.0, true}, {1.5, false}}, {start, Vector(0, 0, 1.4), Vector(0, 0, 0.8)}},
       }) {
    SCOPED_TRACE(row.name);
    Tracer t;
    t.bc.SetBool(vantorel::BackStep, true);
    for (const Wall& wall : row.walls)
      t.colliders.Add(MakePlane(Vector(0, 0, wall.z), Vector(0, 0, -1)), Matrix(), wall.terminator);
    ExpectPath(t.Trace(MakeEmitter(start, Vector(0, 0, 1), 2.0)), row.expected, 1e-12);
  }
}

}  // namespace

namespace {

// The time statistic adds the host timer's milliseconds spent in each bounce, whatever the timer reads: a host
// that has run for weeks reads more milliseconds than a 32-bit integer holds.
TEST(BounceHit, TheTimeStatisticAddsOnlyTheTimeSpentInTheBounce) {
  for (const Float now : {1000.0, 3.0e9, 1.0e12}) {
    SCOPED_TRACE(now);
    FreezeMilliSeconds(now);
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, 1);
    t.colliders.Add(MakeBoxRoom(5.0));
    EXPECT_EQ(t.Trace(MakeEmitter(Vector(), kDown, 0.0, 3)).GetCount(), 4);
    EXPECT_EQ(t.bc.GetFloat(vantorel::BounceStepTime), 0.0);  // the timer stood still
  }
  UnfreezeMilliSeconds();
}

}  // namespace
