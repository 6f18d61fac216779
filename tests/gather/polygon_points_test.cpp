// Points of polygon and point objects by point mode: all points, edge midpoints, face centres, object position.
#include <set>
#include <tuple>

#include "GetPointFuctions_Polygon.h"
#include "gather_fixtures.h"

namespace {

// (0,0) (2,0) (2,2) (0,2): one quad.
PolygonObject* Quad() {
  return MakePolygonObject({Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(0, 2, 0)},
                           {CPolygon(0, 1, 2, 3)});
}
PolygonObject* Triangle() {
  return MakePolygonObject({Vector(0, 0, 0), Vector(3, 0, 0), Vector(0, 3, 0)}, {CPolygon(0, 1, 2)});
}
// Two quads side by side sharing the edge 1-4: points 0..2 along y = 0 at x = 0, 2, 4; 3..5 along y = 2.
PolygonObject* TwoQuads(bool joined) {
  PolygonObject* op = MakePolygonObject({Vector(0, 0, 0), Vector(2, 0, 0), Vector(4, 0, 0), Vector(0, 2, 0),
                                         Vector(2, 2, 0), Vector(4, 2, 0)},
                                        {CPolygon(0, 1, 4, 3), CPolygon(1, 2, 5, 4)});
  if (joined) {
    EXPECT_TRUE(op->AddNgon({0, 1}));
  }
  return op;
}

struct Case {
  const char* name;
  PolygonObject* (*make)();
  Int32 mode;
  bool appends;
  std::vector<Vector> points;
};

TEST(PolygonElementPoints, EachModeGivesItsPoints) {
  const Float third = 3.0 * 0.3333333333333333;
  const Case cases[] = {
      {"quad, all points", Quad, 1, true, {Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(0, 2, 0)}},
      {"quad, edge midpoints", Quad, 2, true, {Vector(1, 0, 0), Vector(2, 1, 0), Vector(1, 2, 0), Vector(0, 1, 0)}},
      {"quad, face centre", Quad, 3, true, {Vector(1, 1, 0)}},
      {"quad, position", Quad, 4, true, {Vector(0, 0, 0)}},
      {"quad, mode 0", Quad, 0, false, {}},
      {"quad, mode 5", Quad, 5, false, {}},
      {"quad, mode -1", Quad, -1, false, {}},
      // Sides 0 (a, b), 1 (b, c) and 3 (d = c, a); side 2 of a triangle is no edge.
      {"triangle, edge midpoints", Triangle, 2, true, {Vector(1.5, 0, 0), Vector(1.5, 1.5, 0), Vector(0, 1.5, 0)}},
      {"triangle, face centre", Triangle, 3, true, {Vector(third, third, 0)}},
      // Joined into one N-gon: one face, the mean of the two quad centres (1, 1) and (3, 1); the outline only.
      {"N-gon, face centre", [] { return TwoQuads(true); }, 3, true, {Vector(2, 1, 0)}},
      {"N-gon, edge midpoints", [] { return TwoQuads(true); }, 2, true,
       {Vector(1, 0, 0), Vector(1, 2, 0), Vector(0, 1, 0), Vector(3, 0, 0), Vector(4, 1, 0), Vector(3, 2, 0)}},
      // Apart: two faces, and the shared edge once, named by the first quad.
      {"two quads, face centres", [] { return TwoQuads(false); }, 3, true, {Vector(1, 1, 0), Vector(3, 1, 0)}},
      {"two quads, edge midpoints", [] { return TwoQuads(false); }, 2, true,
       {Vector(1, 0, 0), Vector(2, 1, 0), Vector(1, 2, 0), Vector(0, 1, 0), Vector(3, 0, 0), Vector(4, 1, 0),
        Vector(3, 2, 0)}},
  };
  for (const Case& c : cases) {
    PolygonObject* op = c.make();
    PointArrayList out;
    GetPolygonObjectElementPositions(op, c.mode, Matrix(), out);
    if (!c.appends) {
      EXPECT_TRUE(out.IsEmpty()) << c.name;
    } else {
      ASSERT_EQ(out.GetCount(), 1) << c.name;
      EXPECT_TRUE(SamePoints(out[0], c.points)) << c.name;
    }
    FreeObject(op);
  }
}

TEST(PolygonElementPoints, ACubeNamesEachOfItsTwelveEdgesOnce) {
  std::vector<Vector> pts;
  for (int i = 0; i < 8; ++i) pts.push_back(Vector(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
  PolygonObject* cube = MakePolygonObject(pts, {CPolygon(0, 2, 3, 1), CPolygon(4, 5, 7, 6), CPolygon(0, 1, 5, 4),
                                                CPolygon(2, 6, 7, 3), CPolygon(0, 4, 6, 2), CPolygon(1, 3, 7, 5)});
  PointArrayList out;
  GetPolygonObjectElementPositions(cube, PolygonPointMode::EdgeMidpoints, Matrix(), out);
  ASSERT_EQ(out.GetCount(), 1);
  // The midpoints of a cube's edges: one coordinate 0, the other two +-1, every combination once.
  std::set<std::tuple<Float, Float, Float>> got, want;
  for (const Vector& p : out[0]) got.insert({p.x, p.y, p.z});
  for (int axis = 0; axis < 3; ++axis)
    for (Float s : {-1.0, 1.0})
      for (Float t : {-1.0, 1.0})
        want.insert(axis == 0 ? std::make_tuple(0.0, s, t) : axis == 1 ? std::make_tuple(s, 0.0, t)
                                                                       : std::make_tuple(s, t, 0.0));
  EXPECT_EQ(out[0].GetCount(), 12);
  EXPECT_EQ(got, want);
  FreeObject(cube);
}

TEST(PolygonElementPoints, PointsComeInTheFrameSpace) {
  PolygonObject* op = Quad();
  op->SetMl(Move(1, 0, 0));
  // A frame turned a quarter about Z: world (x, y) reads (y, -x) in it.
  const Matrix frame = QuarterTurnZ();
  PointArrayList out;
  GetPolygonObjectElementPositions(op, PolygonPointMode::AllPoints, frame, out);
  GetPolygonObjectElementPositions(op, PolygonPointMode::ObjectPosition, frame, out);
  GetPolygonObjectElementPositions(op, PolygonPointMode::FaceCenters, Move(0, 5, 0), out);
  ASSERT_EQ(out.GetCount(), 3);
  // World points (1,0) (3,0) (3,2) (1,2).
  EXPECT_TRUE(SamePoints(out[0], {Vector(0, -1, 0), Vector(0, -3, 0), Vector(2, -3, 0), Vector(2, -1, 0)}));
  EXPECT_TRUE(SamePoints(out[1], {Vector(0, -1, 0)}));
  EXPECT_TRUE(SamePoints(out[2], {Vector(2, -4, 0)}));
  FreeObject(op);
}

TEST(PolygonElementPoints, OtherPointObjectsGiveOnlyTheirPointsAndPosition) {
  SplineObject* sp = MakeSpline({Vector(1, 2, 3), Vector(4, 5, 6)});
  sp->SetMl(Move(0, 0, 10));
  PointArrayList out;
  for (Int32 mode : {1, 2, 3, 4}) GetPolygonObjectElementPositions(sp, mode, Matrix(), out);
  ASSERT_EQ(out.GetCount(), 2);
  EXPECT_TRUE(SamePoints(out[0], {Vector(1, 2, 13), Vector(4, 5, 16)}));
  EXPECT_TRUE(SamePoints(out[1], {Vector(0, 0, 10)}));
  FreeObject(sp);
}

TEST(PolygonElementPoints, WhatCannotBeBuiltAppendsNothingAndKeepsTheOutput) {
  PointArrayList out;
  PointArray earlier;
  earlier.Append(Vector(7, 7, 7));
  out.Append(earlier);

  PolygonObject* empty = MakePolygonObject({Vector(0, 0, 0)}, {});
  PolygonObject* broken = MakePolygonObject({Vector(0, 0, 0), Vector(1, 0, 0)}, {CPolygon(0, 1, 5)});
  PolygonObject* quad = Quad();
  for (Int32 mode : {2, 3}) {
    GetPolygonObjectElementPositions(empty, mode, Matrix(), out);
    GetPolygonObjectElementPositions(broken, mode, Matrix(), out);
    // Without memory for the face table.
    SetAllocationFailure(0);
    GetPolygonObjectElementPositions(quad, mode, Matrix(), out);
    SetAllocationFailure(-1);
  }
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_TRUE(SamePoints(out[0], {Vector(7, 7, 7)}));
  // All points need no polygons: an object without points gives an empty array.
  PolygonObject* none = MakePolygonObject({}, {});
  GetPolygonObjectElementPositions(none, PolygonPointMode::AllPoints, Matrix(), out);
  ASSERT_EQ(out.GetCount(), 2);
  EXPECT_TRUE(out[1].IsEmpty());
  for (PolygonObject* op : {empty, broken, quad, none}) FreeObject(op);
}

}  // namespace
