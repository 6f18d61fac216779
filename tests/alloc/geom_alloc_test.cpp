// The geometry routines that take memory, with allocations failing after k successes: each answers its failure
// value (0, an empty list, an error) and lets no exception out.
#include <vector>

#include "alloc/failing_allocator.h"
#include "lib_geom_containment.h"
#include "lib_geom_measures.h"

namespace {

using alloctest::Sweep;

// The five corners lie in the plane z = 0; by the shoelace sum (0 + 12 + 19 + 11 + 0) / 2 the
// pentagon's area is 21.
const std::vector<Vector> kPentagon = {Vector(0, 0, 0), Vector(4, 0, 0), Vector(5, 3, 0), Vector(2, 5, 0),
                                       Vector(-1, 3, 0)};

// Each routine is first run with nothing failing to get its full answer. Every run in the sweep
// must give either that answer or the routine's failure value, and the check after each sweep
// expects its last run to have given the full answer.
TEST(GeometryUnderFailingAllocations, ScratchListsThatCannotBeHadGiveTheFailureValue) {
  const Float area = PolygonArea3D(kPentagon);
  Float got = -1.0;
  Sweep(
      "PolygonArea3D", [] {}, [&] { got = PolygonArea3D(kPentagon); },
      [&](std::int64_t k) { EXPECT_TRUE(got == 0.0 || got == area) << k; }, [] {});
  EXPECT_EQ(got, area);

  const Int full = ProjectPolygonTo2D(kPentagon, Vector(0, 0, 1), true).GetCount();
  Int projected = -1;
  Sweep(
      "ProjectPolygonTo2D", [] {},
      [&] { projected = ProjectPolygonTo2D(kPentagon, Vector(0, 0, 1), true).GetCount(); },
      [&](std::int64_t k) { EXPECT_TRUE(projected == 0 || projected == full) << k; }, [] {});
  EXPECT_EQ(projected, full);

  Int weights = -1;
  Sweep(
      "MeanValueCoordinates", [] {},
      [&] {
        // A result that is not ok counts as 0 weights; a whole one holds 5, one per corner of the
        // pentagon.
        const auto result = MeanValueCoordinates(Vector(2, 2, 0), kPentagon);
        weights = result.IsOk() ? result.GetValue().GetCount() : 0;
      },
      [&](std::int64_t k) { EXPECT_TRUE(weights == 0 || weights == 5) << k; }, [] {});
  EXPECT_EQ(weights, 5);

  Vector centroid, normal;
  Bool fitted = false;
  // There is no check per run here, only that the last run fits a plane.
  Sweep(
      "FitPlaneNormal", [] {}, [&] { fitted = FitPlaneNormal(kPentagon, centroid, normal, 50); }, [](std::int64_t) {},
      [] {});
  EXPECT_TRUE(fitted);
}

}  // namespace
