// The path loop: mirror paths in a closed room, budgets, the point cap and the start of a path.
#include "tracer_fixture.h"

using namespace tracer_test;

namespace {

// One parameter set for MirrorPaths. With lengthMode 0 the path spends length and count is unused;
// with 1 it takes count bounces and length is unused. start and axis are world-space values, given
// unchanged to both the emitter and the reference.
struct MirrorCase {
  const char* name;
  int lengthMode;
  Float length;
  int count;
  Vector start;
  Vector axis;
  Matrix generator;  // the generator's global matrix: points come out in its space
  Matrix room;       // the room's global matrix; the walls stay axis-aligned
  // lo and hi must match the room as placed. kMovedRoom turns the half-5 cube a quarter about Z,
  // which leaves it axis-aligned, then moves it by 1 along x, so its walls are [-4, 6] x [-5, 5] x
  // [-5, 5].
  Vector lo, hi;     // the room's walls in world space
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const MirrorCase& c, std::ostream* os) { *os << c.name; }

class MirrorPaths : public testing::TestWithParam<MirrorCase> {};

// The reference gives world points while the traced path is in the generator's space, so the
// reference is mapped through the inverse generator matrix before comparing.
TEST_P(MirrorPaths, FollowTheReferenceMirrorPath) {
  const MirrorCase& c = GetParam();
  Tracer t;
  t.op->SetMg(c.generator);
  t.bc.SetInt32(vantorel::LengthMode, c.lengthMode);
  t.colliders.Add(MakeBoxRoom(5.0), c.room);

  const Path path = t.Trace(MakeEmitter(c.start, c.axis, c.length, c.count));

  // The 0.1 must equal the Backtrack that TraceContainer sets, or every bounce point would be
  // pulled back by a different amount.
  const auto world = MirrorPathInBox(c.lo, c.hi, c.start, c.axis, 0.1, c.lengthMode, c.length, c.count);
  ExpectPath(path, Transformed(~c.generator, world), 1e-8);
}

const Matrix kMovedGenerator = MatrixMove(Vector(1, 2, 3)) * MatrixRotY(0.7) * MatrixRotX(-0.3);
const Matrix kMovedRoom = MatrixMove(Vector(1, 0, 0)) * MatrixRotZ(PI05);

INSTANTIATE_TEST_SUITE_P(
    BoxRoom, MirrorPaths,
    testing::Values(
        // The length ends in the air: the last point is the straight run of what is left.
        MirrorCase{"length", 0, 37.3, 0, Vector(0.3, -0.2, 0.1), Vector(1, 0.6, 0.3), Matrix(), Matrix(),
                   Vector(-5), Vector(5)},
        MirrorCase{"count", 1, 0.0, 7, Vector(0.3, -0.2, 0.1), Vector(1, 0.6, 0.3), Matrix(), Matrix(), Vector(-5),
                   Vector(5)},
        MirrorCase{"lengthInMovedGenerator", 0, 23.0, 0, Vector(-1, 2, 0.5), Vector(-0.4, 1, 0.7), kMovedGenerator,
                   Matrix(), Vector(-5), Vector(5)},
        MirrorCase{"countInMovedRoom", 1, 0.0, 6, Vector(2, 1, -1), Vector(0.8, -0.35, 0.5), Matrix(), kMovedRoom,
                   Vector(-4, -5, -5), Vector(6, 5, 5)}),
    [](const testing::TestParamInfo<MirrorCase>& info) { return info.param.name; });

// Without colliders the length run is one straight move: 10 along the unit axis (0, 0.6, 0.8) ends
// at start + (0, 6, 8). A count has nothing to bounce off, so not even the start point is kept.
TEST(TracePath, EmptyColliderSetRunsTheLengthStraightAndLeavesACountEmpty) {
  const Vector start(1, 2, 3), axis(0, 3, 4);  // unit (0, 0.6, 0.8)
  {
    Tracer t;
    ExpectPath(t.Trace(MakeEmitter(start, axis, 10.0)), {start, start + Vector(0, 6, 8)});
  }
  {
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, 1);
    EXPECT_EQ(t.Trace(MakeEmitter(start, axis, 0.0, 4)).GetCount(), 0);
  }
}

// A negative length or count is traced along -axis with its absolute value, so each expected path
// is the reference run along -axis with the positive budget.
TEST(TracePath, NegativeBudgetsTraceBackwardsWithTheAbsoluteBudget) {
  const Vector start(0.3, -0.2, 0.1), axis(1, 0.6, 0.3);
  {
    Tracer t;
    t.colliders.Add(MakeBoxRoom(5.0));
    ExpectPath(t.Trace(MakeEmitter(start, axis, -21.0)),
               MirrorPathInBox(Vector(-5), Vector(5), start, -axis, 0.1, 0, 21.0, 0));
  }
  {
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, 1);
    t.colliders.Add(MakeBoxRoom(5.0));
    ExpectPath(t.Trace(MakeEmitter(start, axis, 0.0, -4)),
               MirrorPathInBox(Vector(-5), Vector(5), start, -axis, 0.1, 1, 0.0, 4));
  }
  {
    // The start offsets turn positive with their budget.
    Tracer t;
    t.colliders.Add(MakeBoxRoom(5.0));
    // A start offset of -3 with the budget of -21 must give the same path as +3 with +21 along
    // -axis.
    Emitter negative = MakeEmitter(start, axis, -21.0);
    negative.startOffset = -3.0;
    Emitter positive = MakeEmitter(start, -axis, 21.0);
    positive.startOffset = 3.0;
    const Path a = t.Trace(negative);
    const Path b = t.Trace(positive);
    ExpectPath(a, Points(b));
    EXPECT_GT(a.GetCount(), 0);
  }
}

TEST(TracePath, PointCapStopsTheLoop) {
  const Vector start(0.3, -0.2, 0.1), axis(1, 0.6, 0.3);
  // The reference is built once for 20 bounces, and each row compares a prefix of it. A count of
  // 20 is above every cap, so the cap alone ends the loop.
  const auto full = MirrorPathInBox(Vector(-5), Vector(5), start, axis, 0.1, 1, 0.0, 20);
  struct Row {
    Int32 cap;
    size_t points;
  };
  // A cap below two still lets one bounce run.
  for (const Row row : {Row{0, 2}, Row{1, 2}, Row{5, 5}, Row{-3, 2}}) {
    SCOPED_TRACE(row.cap);
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, 1);
    t.bc.SetInt32(vantorel::PointCap, row.cap);
    t.colliders.Add(MakeBoxRoom(5.0));
    ExpectPath(t.Trace(MakeEmitter(start, axis, 0.0, 20)),
               std::vector<Vector>(full.begin(), full.begin() + static_cast<long>(row.points)));
  }
}

// A remaining length of 0.001 or less ends the loop before any move, as in the reference's check,
// so only the start is left.
TEST(TracePath, ALengthOfAThousandthOrLessIsSpent) {
  const Vector start(0, 0, 0), axis(0, 0, 1);
  {
    Tracer t;
    t.colliders.Add(MakeBoxRoom(5.0));
    ExpectPath(t.Trace(MakeEmitter(start, axis, 0.001)), {start});
  }
  {
    // Just above: one bounce, accepted although shorter than Backtrack because Backtrack exceeds what is left.
    Tracer t;
    t.colliders.Add(MakeBoxRoom(5.0));
    // With 0.0015 left and Backtrack 0.1 the move ends in the air at z = 0.0015, well short of the
    // wall at 5.
    ExpectPath(t.Trace(MakeEmitter(start, axis, 0.0015)), {start, Vector(0, 0, 0.0015)});
    EXPECT_EQ(t.vantorel.shortMoveCount, 1);  // taken, but still a short move
  }
}

// Each row gives no points at all: a zero budget, an offset that uses up the whole length (2 - 2),
// a zero count, a direction that is zero or is made zero, or a LengthMode other than 0 and 1.
TEST(TracePath, EntryTestAndZeroDirectionLeaveTheOutputEmpty) {
  struct Row {
    const char* name;
    int lengthMode;
    Float length;
    Float offset;
    Int32 count;
    Vector axis;
    Matrix rotation;
  };
  // The columns are off, v1, v2 and v3. Because v3 is zero, the emission axis (0, 0, 1) is mapped
  // to the zero vector.
  const Matrix flat(Vector(), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 0));  // maps Z to nothing
  for (const Row& row : {Row{"zeroLength", 0, 0.0, 0.0, 0, Vector(0, 0, 1), Matrix()},
                         Row{"lengthEqualsOffset", 0, 2.0, 2.0, 0, Vector(0, 0, 1), Matrix()},
                         Row{"zeroCount", 1, 0.0, 0.0, 0, Vector(0, 0, 1), Matrix()},
                         Row{"zeroAxis", 0, 10.0, 0.0, 0, Vector(), Matrix()},
                         Row{"rotationFlattensAxis", 0, 10.0, 0.0, 0, Vector(0, 0, 1), flat},
                         Row{"otherLengthMode", 2, 10.0, 0.0, 5, Vector(0, 0, 1), Matrix()}}) {
    SCOPED_TRACE(row.name);
    Tracer t;
    t.bc.SetInt32(vantorel::LengthMode, row.lengthMode);
    t.colliders.Add(MakeBoxRoom(5.0));
    Emitter e = MakeEmitter(Vector(), row.axis, row.length, row.count);
    e.startOffset = row.offset;
    e.emitterRotation = row.rotation;
    EXPECT_EQ(t.Trace(e).GetCount(), 0);
  }
}

TEST(TracePath, EmitterRotationTurnsTheEmissionAxis) {
  Tracer t;
  t.colliders.Add(MakeBoxRoom(5.0));
  Emitter e = MakeEmitter(Vector(0.5, 0.5, 0.5), Vector(0, 0, 1), 30.0);
  e.emitterRotation = MatrixRotY(0.4) * MatrixRotX(0.9);
  // The reference starts along the rotation applied to the emission axis, not along the axis
  // itself.
  const Vector travel = e.emitterRotation.TransformVector(Vector(0, 0, 1));
  ExpectPath(t.Trace(e), MirrorPathInBox(Vector(-5), Vector(5), e.emitterPosition, travel, 0.1, 0, 30.0, 0));
}

// Cutting 12.5 from 30 leaves segment lengths that sum to 17.5. The end point is still the
// reference's end, because the cut removes only the start of the path.
TEST(TracePath, StartOffsetIsCutFromTheTracedLength) {
  const Vector start(0.3, -0.2, 0.1), axis(1, 0.6, 0.3);
  Tracer t;
  t.colliders.Add(MakeBoxRoom(5.0));
  Emitter e = MakeEmitter(start, axis, 30.0);
  e.startOffset = 12.5;
  const Path path = t.Trace(e);
  const auto full = MirrorPathInBox(Vector(-5), Vector(5), start, axis, 0.1, 0, 30.0, 0);
  Float length = 0.0;
  for (Int i = 1; i < path.GetCount(); ++i) length += (path[i] - path[i - 1]).GetLength();
  EXPECT_NEAR(length, 30.0 - 12.5, 1e-9);
  ExpectNear(path.GetLast(), full.back());
}

TEST(TracePath, BevelRunsOnTheTracedPath) {
  const Vector start(0.3, -0.2, 0.1), axis(1, 0.6, 0.3);
  Tracer t;
  t.bc.SetInt32(vantorel::LengthMode, 1);
  t.bc.SetFloat(vantorel::BevelRadius, 0.25);
  t.bc.SetFloat(vantorel::BevelThreshold, PI);
  t.colliders.Add(MakeBoxRoom(5.0));
  const auto corners = MirrorPathInBox(Vector(-5), Vector(5), start, axis, 0.1, 1, 0.0, 4);
  const Path path = t.Trace(MakeEmitter(start, axis, 0.0, 4));
  // Four bounces give the start plus four corners. The start and the last point are kept, and each
  // of the three inner corners becomes two points, 0.25 from the corner towards each neighbour.
  ASSERT_EQ(path.GetCount(), 2 + 2 * 3);
  ExpectNear(path[1], corners[1] + (corners[0] - corners[1]).GetNormalized() * 0.25);
  ExpectNear(path[2], corners[1] + (corners[2] - corners[1]).GetNormalized() * 0.25);
}

}  // namespace

namespace {

TEST(TracePath, NothingOfAnEarlierPathCarriesOver) {
  // Left over from an earlier path: nine short moves in a row and a nudge. Kept, the nudge would accept the
  // first move (of length 0, 0.05 above the floor) and the count would reach the threshold of 10 at once.
  const Vector start(0, 0.05, 0);
  Tracer t;
  t.colliders.Add(MakePlane(Vector(), Vector(0, 1, 0)));
  // Both fields are set by hand before Trace to match what an earlier path could leave behind; the
  // trace has to reset them.
  t.vantorel.shortMoveCount = 9;
  t.vantorel.nudged = true;
  // With that state reset, the zero-length first move leaves no point. The direction still turns
  // upward, and the whole length of 5 runs straight up from the start.
  ExpectPath(t.Trace(MakeEmitter(start, Vector(0, -1, 0), 5.0)), {start, start + Vector(0, 5, 0)});
}

}  // namespace
