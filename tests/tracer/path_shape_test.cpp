// Shaping a traced path: bevelled corners and the start offset.
#include "tracer_fixture.h"

using namespace tracer_test;

namespace {

constexpr Float kRadToDeg = 57.29577951308232;

Path MakePath(std::initializer_list<Vector> points) {
  Path p;
  for (const Vector& v : points) p.Append(v);
  return p;
}

TEST(BevelCorners, RightAngleAtTheThresholdExactlyIsBevelled) {
  // A 3-4-5 corner has a cosine of exactly 0, so its angle is acos(0) in degrees, as is the threshold.
  const Path path = MakePath({Vector(3, 0, 0), Vector(0, 0, 0), Vector(0, 4, 0)});
  const Float atAngle = std::acos(0.0) * kRadToDeg;
  ExpectPath(QPXVantorel::BevelCorners(path, 1.0, atAngle),
             {Vector(3, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 4, 0)});
  const Float below = std::nextafter(std::acos(0.0), 0.0) * kRadToDeg;
  ExpectPath(QPXVantorel::BevelCorners(path, 1.0, below), Points(path));
}

TEST(BevelCorners, ShortNeighbouringSegmentsLimitTheBevelToHalfTheShorterOne) {
  const Path path = MakePath({Vector(3, 0, 0), Vector(0, 0, 0), Vector(0, 4, 0)});
  ExpectPath(QPXVantorel::BevelCorners(path, 10.0, 90.0),
             {Vector(3, 0, 0), Vector(1.5, 0, 0), Vector(0, 1.5, 0), Vector(0, 4, 0)});
}

TEST(BevelCorners, ThresholdOf180DegreesBevelsEveryCornerFromTheTracedPoints) {
  // The second corner is a straight run; its bevel uses the traced neighbours, not the bevelled points.
  const Path path = MakePath({Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 1, 0), Vector(2, 3, 0)});
  ExpectPath(QPXVantorel::BevelCorners(path, 0.8, PI * kRadToDeg),
             {Vector(0, 0, 0), Vector(1.5, 0, 0), Vector(2, 0.5, 0), Vector(2, 0.5, 0), Vector(2, 1.5, 0),
              Vector(2, 3, 0)});
}

TEST(BevelCorners, LeavesShortPathsCoincidentCornersAndZeroRadiusAlone) {
  for (const Path& path : {MakePath({Vector(1, 2, 3)}), MakePath({Vector(1, 2, 3), Vector(4, 5, 6)}),
                           MakePath({Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)})}) {
    ExpectPath(QPXVantorel::BevelCorners(path, 0.5, 180.0), Points(path));
  }
  const Path corner = MakePath({Vector(3, 0, 0), Vector(0, 0, 0), Vector(0, 4, 0)});
  ExpectPath(QPXVantorel::BevelCorners(corner, 0.0, 180.0), Points(corner));
}

TEST(CutStartOffset, LengthOffsets) {
  // Segments of length 3 and 4.
  const Path path = MakePath({Vector(0, 0, 0), Vector(3, 0, 0), Vector(3, 4, 0)});
  struct Row {
    Float offset;
    std::vector<Vector> expected;
  };
  for (const Row& row : {Row{0.0, {Vector(0, 0, 0), Vector(3, 0, 0), Vector(3, 4, 0)}},
                         Row{-2.0, {Vector(0, 0, 0), Vector(3, 0, 0), Vector(3, 4, 0)}},
                         Row{1.0, {Vector(1, 0, 0), Vector(3, 0, 0), Vector(3, 4, 0)}},
                         Row{3.0, {Vector(3, 0, 0), Vector(3, 4, 0)}},  // ends exactly on a point
                         Row{5.0, {Vector(3, 2, 0), Vector(3, 4, 0)}},
                         Row{7.0, {Vector(3, 4, 0)}},  // the whole length leaves the last point
                         Row{7.5, {}}}) {
    SCOPED_TRACE(row.offset);
    ExpectPath(QPXVantorel::CutStartOffset(path, 0, row.offset, 0), row.expected);
  }
  const Path single = MakePath({Vector(1, 1, 1)});
  ExpectPath(QPXVantorel::CutStartOffset(single, 0, 0.0, 0), {Vector(1, 1, 1)});
  ExpectPath(QPXVantorel::CutStartOffset(single, 0, 0.5, 0), {});
}

TEST(CutStartOffset, CountOffsets) {
  const Path path = MakePath({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)});
  struct Row {
    Int32 offset;
    std::vector<Vector> expected;
  };
  for (const Row& row : {Row{0, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}},
                         Row{2, {Vector(2, 0, 0), Vector(3, 0, 0)}},
                         Row{3, {Vector(3, 0, 0)}},
                         Row{4, {}},
                         Row{9, {}},
                         // A negative offset would index before the path: it cuts nothing.
                         Row{-2, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}}}) {
    SCOPED_TRACE(row.offset);
    ExpectPath(QPXVantorel::CutStartOffset(path, 1, 0.0, row.offset), row.expected);
  }
  // A count path that is its start point alone found nothing to bounce off.
  ExpectPath(QPXVantorel::CutStartOffset(MakePath({Vector(1, 1, 1)}), 1, 0.0, 0), {});
}

}  // namespace
