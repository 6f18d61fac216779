// Control points and tangents of a spline per segment, in the frame's space or the spline's own.
#include "GetPointFuctions.h"
#include "GetPointFuctions_SplineSegments.h"
#include "gather_fixtures.h"

namespace {

// Points (i, 0, 0) with tangents vl = (0, -i, 0), vr = (0, i, 0) for the first tangentCount points.
SplineObject* Numbered(Int32 points, Int32 tangentCount, std::vector<Int32> segments) {
  // Point i sits at x = i, so a point's x coordinate gives its index; the pairing check in the
  // table test relies on this.
  std::vector<Vector> pts;
  for (Int32 i = 0; i < points; ++i) pts.push_back(Vector(i, 0, 0));
  SplineObject* sp = MakeSpline(pts, std::move(segments));
  // Only the first tangentCount points get a tangent, and tangent i has vr.y = i, which matches
  // the x of point i.
  for (Int32 i = 0; i < tangentCount; ++i) sp->Tangents().push_back(Tangent{Vector(0, -i, 0), Vector(0, i, 0)});
  return sp;
}

// Gives the tangent count of each segment in segment order, the tangent counterpart of Sizes for
// the points.
std::vector<Int> TangentSizes(const SplineSegments& s) {
  std::vector<Int> sizes;
  for (const BaseArray<Tangent>& a : s.segmentTangents) sizes.push_back(a.GetCount());
  return sizes;
}

// One table row: a spline of `points` points and `tangents` tangents with the given segment
// counts, and the point and tangent counts expected per segment.
struct Case {
  const char* name;
  Int32 points, tangents;
  std::vector<Int32> segments;
  std::vector<Int> pointSizes, tangentSizes;
};

TEST(SplineSegments, PointsAndTangentsArePairedSegmentBySegment) {
  // Worked row "3 and 2, four tangents": the second segment holds points 3 and 4, but only
  // tangents 0 to 3 exist, so it gets one tangent. In the last row, 4 + 4 asks for more than the 5
  // points, so the second segment keeps only point 4.
  const Case cases[] = {
      {"no segment data", 5, 5, {}, {5}, {5}},
      {"3 and 2, four tangents", 5, 4, {3, 2}, {3, 2}, {3, 1}},
      {"no tangents", 5, 0, {3, 2}, {3, 2}, {0, 0}},
      {"no tangents, no segment data", 5, 0, {}, {5}, {0}},
      {"an empty segment", 5, 5, {3, 0, 2}, {3, 0, 2}, {3, 0, 2}},
      {"no points", 0, 0, {}, {0}, {0}},
      {"counts past the points are cut", 5, 5, {4, 4}, {4, 1}, {4, 1}},
  };
  for (const Case& c : cases) {
    SplineObject* sp = Numbered(c.points, c.tangents, c.segments);
    // A default frame leaves the points at x = i, which the vr.y check below needs.
    Matrix frame;
    // false asks for the frame's space, not the spline's own.
    const SplineSegments s = ExtractSplineSegments(sp, frame, false);
    EXPECT_EQ(Sizes(s.segmentPoints), c.pointSizes) << c.name;
    EXPECT_EQ(TangentSizes(s), c.tangentSizes) << c.name;
    // Every point keeps its own tangent: point i at x = i has vr = (0, i, 0).
    for (Int seg = 0; seg < s.segmentTangents.GetCount(); ++seg)
      for (Int k = 0; k < s.segmentTangents[seg].GetCount(); ++k)
        EXPECT_EQ(s.segmentTangents[seg][k].vr.y, s.segmentPoints[seg][k].x) << c.name;
    FreeObject(sp);
  }
}

TEST(SplineSegments, LocalSpaceGivesTheStoredDataAndResetsTheFrame) {
  SplineObject* sp = Numbered(3, 3, {});
  // The spline is given its own turned and moved matrix. With local space requested (true), that
  // matrix must not touch the data.
  sp->SetMl(QuarterTurnZ(Vector(5, 5, 5)));
  Matrix frame = Move(1, 2, 3);
  const SplineSegments s = ExtractSplineSegments(sp, frame, true);
  // Local mode writes a default matrix into the frame argument.
  EXPECT_EQ(frame, Matrix());
  ASSERT_EQ(s.segmentPoints.GetCount(), 1);
  EXPECT_TRUE(SamePoints(s.segmentPoints[0], {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)}));
  EXPECT_EQ(s.segmentTangents[0][2].vl, Vector(0, -2, 0));
  EXPECT_EQ(s.segmentTangents[0][2].vr, Vector(0, 2, 0));
  FreeObject(sp);
}

TEST(SplineSegments, TangentsTurnWithTheFramesButDoNotMove) {
  SplineObject* sp = Numbered(2, 2, {});
  Matrix frame = Move(10, 0, 0);
  SplineSegments s = ExtractSplineSegments(sp, frame, false);
  // The frame sits at x = 10, so points read relative to it: 0 becomes -10 and 1 becomes -9. The
  // tangent keeps its value because a move does not change a direction.
  EXPECT_TRUE(SamePoints(s.segmentPoints[0], {Vector(-10, 0, 0), Vector(-9, 0, 0)}));
  EXPECT_EQ(s.segmentTangents[0][1].vr, Vector(0, 1, 0));
  // In frame space the frame argument is left as passed.
  EXPECT_EQ(frame, Move(10, 0, 0));

  // A spline turned a quarter about Z and moved: its X axis reads +Y, its Y axis -X; tangents only turn.
  sp->SetMl(QuarterTurnZ(Vector(5, 5, 5)));
  frame = Matrix();
  s = ExtractSplineSegments(sp, frame, false);
  // Point 1 at (1, 0, 0) turns to (0, 1, 0), and the move by (5, 5, 5) gives (5, 6, 5).
  EXPECT_TRUE(SamePoints(s.segmentPoints[0], {Vector(5, 5, 5), Vector(5, 6, 5)}));
  // vl (0, -1, 0) turns to (1, 0, 0) and vr (0, 1, 0) to (-1, 0, 0); the move adds nothing.
  EXPECT_TRUE(SamePoints({s.segmentTangents[0][1].vl, s.segmentTangents[0][1].vr}, {Vector(1, 0, 0), Vector(-1, 0, 0)}));
  // The frame equal to the spline's matrix gives the stored data.
  frame = sp->GetMg();
  s = ExtractSplineSegments(sp, frame, false);
  EXPECT_TRUE(SamePoints(s.segmentPoints[0], {Vector(0, 0, 0), Vector(1, 0, 0)}));
  EXPECT_TRUE(SamePoints({s.segmentTangents[0][1].vr}, {Vector(0, 1, 0)}));
  FreeObject(sp);
}

TEST(SplineSegments, ClosedFollowsTheCollectorsFlagOrTheSplinesOwnSetting) {
  struct Closed {
    bool collectorFlag, ownSetting, closed;
  };
  // The rows make closed the OR of the two flags: only when both are false is the spline open.
  for (const Closed& c : {Closed{true, false, true}, Closed{false, true, true}, Closed{false, false, false},
                          Closed{true, true, true}}) {
    SplineObject* sp = Numbered(2, 0, {});
    sp->GetDataInstance()->SetBool(SOURCESETTINGS_SPLINE_CLOSED, c.collectorFlag);
    sp->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, c.ownSetting);
    Matrix frame;
    EXPECT_EQ(ExtractSplineSegments(sp, frame, false).closed, c.closed) << c.collectorFlag << c.ownSetting;
    FreeObject(sp);
  }
}

}  // namespace
