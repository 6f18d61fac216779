// Points of spline and line objects: split by segments, in the frame's space, in the three element modes, and
// sampled along a deformed form.
#include "GetPointFuctions_Spline.h"
#include "gather_fixtures.h"

namespace {

std::vector<Vector> Row(std::initializer_list<Float> xs) {
  std::vector<Vector> pts;
  for (Float x : xs) pts.push_back(Vector(x, 0, 0));
  return pts;
}

struct SplitCase {
  const char* name;
  std::vector<Int32> segments;
  Bool separate;
  std::vector<Int> sizes;
};

TEST(LineElementPoints, PointsAreSplitBySegments) {
  const SplitCase cases[] = {
      {"no segment data, separate", {}, true, {5}},
      {"no segment data, merged", {}, false, {5}},
      {"3, 0, 2 separate", {3, 0, 2}, true, {3, 0, 2}},
      {"3, 0, 2 merged", {3, 0, 2}, false, {5}},
      {"a negative count is an empty segment", {3, -1, 2}, true, {3, 0, 2}},
      // Counts that reach past the points are cut at the last point.
      {"3, 4 over five points", {3, 4}, true, {3, 2}},
      {"3, 4 merged", {3, 4}, false, {5}},
  };
  for (const SplitCase& c : cases) {
    LineObject* line = MakeLine(Row({0, 1, 2, 3, 4}), c.segments);
    PointArrayList out;
    GetLineElementPositions(line, out, Matrix(), Matrix(), c.separate, 0);
    EXPECT_EQ(Sizes(out), c.sizes) << c.name;
    // The points come in order, segment after segment.
    std::vector<Vector> all;
    for (const PointArray& a : out) all.insert(all.end(), a.begin(), a.end());
    EXPECT_TRUE(SamePoints(all, Row({0, 1, 2, 3, 4}))) << c.name;
    FreeObject(line);
  }
  LineObject* none = MakeLine({});
  PointArrayList out;
  GetLineElementPositions(none, out, Matrix(), Matrix(), true, 0);
  EXPECT_EQ(Sizes(out), (std::vector<Int>{0}));
  FreeObject(none);
}

TEST(LineElementPoints, PointsGoThroughTheObjectMatrixIntoTheFrame) {
  LineObject* line = MakeLine({Vector(1, 0, 0), Vector(0, 1, 0)});
  PointArrayList out;
  // objectMatrix moves by (5, 0, 0); the frame is turned a quarter about Z: world (x, y) reads (y, -x).
  GetLineElementPositions(line, out, QuarterTurnZ(), Move(5, 0, 0), false, 1);
  // Equal frame and object matrices give the stored points.
  GetLineElementPositions(line, out, Move(3, 4, 5), Move(3, 4, 5), false, 1);
  // A frame whose axes are singular counts as the identity: world points.
  GetLineElementPositions(line, out, Matrix(Vector(9, 9, 9), Vector(), Vector(), Vector()), Move(5, 0, 0), false, 1);
  ASSERT_EQ(out.GetCount(), 3);
  EXPECT_TRUE(SamePoints(out[0], {Vector(0, -6, 0), Vector(1, -5, 0)}));
  EXPECT_TRUE(SamePoints(out[1], {Vector(1, 0, 0), Vector(0, 1, 0)}));
  EXPECT_TRUE(SamePoints(out[2], {Vector(6, 0, 0), Vector(5, 1, 0)}));
  FreeObject(line);
}

TEST(LineElementPoints, PositionModeGivesTheObjectsOwnPlace) {
  LineObject* line = MakeLine({});
  line->SetMl(Move(2, 3, 4));
  PointArrayList out;
  // The objectMatrix argument plays no part; the frame does.
  GetLineElementPositions(line, out, Move(0, 0, 1), Move(100, 100, 100), true, 3);
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_TRUE(SamePoints(out[0], {Vector(2, 3, 3)}));
  FreeObject(line);
}

TEST(LineElementPoints, FinalFormModeReadsTheDeformedOrGeneratedForm) {
  LineObject* line = MakeLine(Row({1, 2}));
  PointArrayList out;
  GetLineElementPositions(line, out, Matrix(), Move(0, 10, 0), false, 2);  // no caches: its own points
  line->SetCache(MakeLine(Row({30})));
  GetLineElementPositions(line, out, Matrix(), Move(0, 10, 0), false, 2);  // the cache
  line->GetCache()->SetDeformCache(MakeLine(Row({40, 41})));
  GetLineElementPositions(line, out, Matrix(), Move(0, 10, 0), false, 2);  // the cache's deform cache
  line->SetDeformCache(MakeLine(Row({50, 51, 52}), {1, 2}));
  GetLineElementPositions(line, out, Matrix(), Move(0, 10, 0), true, 2);  // its own deform cache, by its segments
  GetLineElementPositions(line, out, Matrix(), Move(0, 10, 0), false, 1);  // other modes: its own points
  ASSERT_EQ(out.GetCount(), 6);
  // Always placed with the objectMatrix that was passed in.
  auto up = [](std::initializer_list<Float> xs) {
    std::vector<Vector> pts;
    for (Float x : xs) pts.push_back(Vector(x, 10, 0));
    return pts;
  };
  EXPECT_TRUE(SamePoints(out[0], up({1, 2})));
  EXPECT_TRUE(SamePoints(out[1], up({30})));
  EXPECT_TRUE(SamePoints(out[2], up({40, 41})));
  EXPECT_TRUE(SamePoints(out[3], up({50})));
  EXPECT_TRUE(SamePoints(out[4], up({51, 52})));
  EXPECT_TRUE(SamePoints(out[5], up({1, 2})));
  FreeObject(line);
}

// A spline whose generated cache carries a deformed form: a straight line from x = 0 over x = 40 to x = 100.
SplineObject* DeformedSpline(std::vector<Vector> own, std::vector<Int32> segments) {
  SplineObject* sp = MakeSpline(std::move(own), std::move(segments));
  SplineObject* cache = MakeSpline(Row({0, 1}));
  cache->SetDeformCache(MakeLine(Row({0, 40, 100})));
  sp->SetCache(cache);
  return sp;
}

TEST(SplineElementPoints, ADeformedSplineIsSampledAlongItsLengthOnePerOwnPoint) {
  SplineObject* sp = DeformedSpline(Row({7, 7, 7, 7}), {});
  for (Int32 mode : {0, 1, 2, 3}) {
    PointArrayList out;
    GetSplineElementPositions(sp, out, true, Matrix(), mode);
    ASSERT_EQ(out.GetCount(), 1) << mode;
    // Offsets 0, 1/4, 1/2, 3/4 of the length 100 (the end is never asked for), whatever the mode.
    EXPECT_TRUE(SamePoints(out[0], Row({0, 25, 50, 75}))) << mode;
  }
  FreeObject(sp);
}

TEST(SplineElementPoints, SamplesFollowTheSplinesOwnSegmentsAndPlacement) {
  SplineObject* sp = DeformedSpline(Row({7, 7, 7, 7, 7}), {3, 2});
  sp->SetMl(Move(0, 0, 5));
  PointArrayList separate, merged;
  GetSplineElementPositions(sp, separate, true, Move(0, 1, 0), 0);
  GetSplineElementPositions(sp, merged, false, Move(0, 1, 0), 0);
  // Offsets i / 5 in single precision along the length 100, placed by the spline's matrix, read in the frame.
  std::vector<Vector> want;
  for (int i = 0; i < 5; ++i) want.push_back(Vector(100.0 * static_cast<Float>(i / 5.0f), -1, 5));
  ASSERT_EQ(Sizes(separate), (std::vector<Int>{3, 2}));
  EXPECT_TRUE(SamePoints(separate[0], {want[0], want[1], want[2]}, 1e-12));
  EXPECT_TRUE(SamePoints(separate[1], {want[3], want[4]}, 1e-12));
  ASSERT_EQ(Sizes(merged), (std::vector<Int>{5}));
  EXPECT_TRUE(SamePoints(merged[0], want, 1e-12));
  FreeObject(sp);
}

TEST(SplineElementPoints, WithoutADeformedFormTheSplineIsReadAsALine) {
  SplineObject* sp = MakeSpline(Row({1, 2, 3}), {2, 1});
  sp->SetMl(Move(0, 2, 0));
  PointArrayList out;
  GetSplineElementPositions(sp, out, true, Matrix(), 0);
  GetSplineElementPositions(sp, out, true, Matrix(), 3);
  // A cache without deform cache changes nothing in mode 0 and is read in mode 2.
  sp->SetCache(MakeLine(Row({9})));
  GetSplineElementPositions(sp, out, false, Matrix(), 0);
  GetSplineElementPositions(sp, out, false, Matrix(), 2);
  ASSERT_EQ(Sizes(out), (std::vector<Int>{2, 1, 1, 3, 1}));
  EXPECT_TRUE(SamePoints(out[0], {Vector(1, 2, 0), Vector(2, 2, 0)}));
  EXPECT_TRUE(SamePoints(out[2], {Vector(0, 2, 0)}));
  EXPECT_TRUE(SamePoints(out[4], {Vector(9, 2, 0)}));
  FreeObject(sp);
}

TEST(SplineElementPoints, EmptyOwnPointsGiveNoSamplesAndANullSplineNothing) {
  SplineObject* sp = DeformedSpline({}, {});
  PointArrayList out;
  GetSplineElementPositions(sp, out, true, Matrix(), 0);
  GetSplineElementPositions(nullptr, out, true, Matrix(), 0);
  EXPECT_EQ(Sizes(out), (std::vector<Int>{0}));
  FreeObject(sp);
}

}  // namespace
