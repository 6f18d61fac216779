// The ray collider's hits: against an independent reference on random rays, and on rays aimed exactly at the
// shared edges and corners of closed meshes, which must never slip through.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "collision_fixtures.h"

namespace {

struct Hit {
  Int32 face;
  Float distance;
};

// Reference: per triangle, the plane hit and three signed areas, one hit per polygon. Answers false when a hit
// lies too close to a triangle's edge for the answer to be certain; such a ray is not compared.
bool ReferenceHits(const PolygonObject* op, const Vector& o, const Vector& dir, Float length, std::vector<Hit>& out) {
  const Vector d = dir.GetNormalized();
  const auto& P = op->Points();
  for (size_t i = 0; i < op->Polygons().size(); ++i) {
    const CPolygon& f = op->Polygons()[i];
    const Int32 tris[2][3] = {{f.a, f.b, f.c}, {f.a, f.c, f.d}};
    for (int k = 0; k < (f.c == f.d ? 1 : 2); ++k) {
      const Vector a = P[tris[k][0]], b = P[tris[k][1]], c = P[tris[k][2]];
      const Vector n = Cross(b - a, c - a);
      const Float denom = Dot(n, d);
      if (std::abs(denom) < 1e-9 * n.GetLength()) continue;  // (nearly) parallel: no certain answer needed
      const Float t = Dot(n, a - o) / denom;
      const Vector h = o + d * t;
      const Float total = n.GetSquaredLength();
      const Float wa = Dot(Cross(b - h, c - h), n) / total, wb = Dot(Cross(c - h, a - h), n) / total,
                  wc = Dot(Cross(a - h, b - h), n) / total;
      const Float margin = 1e-7;
      if (std::abs(wa) < margin || std::abs(wb) < margin || std::abs(wc) < margin) {
        if (t > -margin && t < length + margin) return false;
        continue;
      }
      if (std::abs(t) < margin || std::abs(t - length) < margin) return false;
      if (wa > 0 && wb > 0 && wc > 0 && t >= 0 && t <= length) {
        out.push_back(Hit{static_cast<Int32>(i), t});
        break;
      }
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Hit& x, const Hit& y) { return x.distance < y.distance; });
  return true;
}

TEST(RayCollider, AgreesWithAReferenceOnRandomRays) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<Float> u(-1.0, 1.0);
  auto rnd = [&] { return Vector(u(rng), u(rng), u(rng)); };
  // A soup of quads (bent ones too), triangles and far polygons, facing every way.
  std::vector<Vector> pts;
  std::vector<CPolygon> polys;
  for (int i = 0; i < 120; ++i) {
    const Int32 base = static_cast<Int32>(pts.size());
    const Vector centre = rnd() * (i % 10 == 0 ? 400.0 : 4.0);
    for (int k = 0; k < 4; ++k) pts.push_back(centre + rnd());
    polys.push_back(i % 3 == 0 ? CPolygon(base, base + 1, base + 2) : CPolygon(base, base + 1, base + 2, base + 3));
  }
  CountedPolygon* mesh = MakePolygon(pts, polys);
  GeRayCollider* rc = GeRayCollider::Alloc();
  ASSERT_TRUE(rc->Init(mesh, false));
  int compared = 0, withHits = 0;
  for (int ray = 0; ray < 4000; ++ray) {
    const Vector o = rnd() * 8.0;
    // Half the rays aim near a polygon's middle, the others anywhere; directions are not normalised.
    const CPolygon& aim = polys[static_cast<size_t>(rng() % polys.size())];
    const Vector middle = (pts[static_cast<size_t>(aim.a)] + pts[static_cast<size_t>(aim.c)]) * 0.5;
    const Vector dir = (ray % 2 ? middle + rnd() * 0.3 - o : rnd()) * (1.0 + 3.0 * (ray % 4));
    const Float length = ray % 5 == 0 ? 1000.0 : 6.0;
    std::vector<Hit> expected;
    if (!ReferenceHits(mesh, o, dir, length, expected)) continue;
    ++compared;
    const Bool any = rc->Intersect(o, dir, length, false);
    ASSERT_EQ(any, !expected.empty()) << ray;
    ASSERT_EQ(rc->GetIntersectionCount(), static_cast<Int32>(expected.size())) << ray;
    if (any) ++withHits;
    for (Int32 k = 0; k < rc->GetIntersectionCount(); ++k) {
      GeRayColResult r;
      ASSERT_TRUE(rc->GetIntersection(k, &r));
      EXPECT_EQ(r.face_id, expected[static_cast<size_t>(k)].face) << ray;
      EXPECT_NEAR(r.distance, expected[static_cast<size_t>(k)].distance, 1e-9) << ray;
      const Vector onRay = o + dir.GetNormalized() * r.distance;
      EXPECT_NEAR((r.hitpos - onRay).GetLength(), 0.0, 1e-9) << ray;
      // Back face: the ray runs along the face normal cross(c - a, d - b).
      const CPolygon& f = polys[static_cast<size_t>(r.face_id)];
      const Vector n = Cross(pts[static_cast<size_t>(f.c)] - pts[static_cast<size_t>(f.a)],
                             pts[static_cast<size_t>(f.d)] - pts[static_cast<size_t>(f.b)]);
      EXPECT_EQ(r.backface, Dot(dir, n) > 0.0) << ray;
    }
  }
  EXPECT_GT(compared, 3800);
  EXPECT_GT(withHits, 600);
  GeRayCollider::Free(rc);
  BaseObject* op = mesh;
  BaseObject::Free(op);
}

// Closed meshes turned and moved at random: a box of quads and an octahedron of triangles.
std::vector<CountedPolygon*> ClosedMeshes(std::mt19937& rng) {
  std::uniform_real_distribution<Float> u(-1.0, 1.0);
  std::vector<CountedPolygon*> out;
  for (int i = 0; i < 60; ++i) {
    CountedPolygon* op = i % 2 ? MakeBox(Vector(0.7 + 0.3 * u(rng), 1.3, 0.9))
                               : MakePolygon({Vector(1, 0, 0), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, -1, 0),
                                              Vector(0, 0, 1), Vector(0, 0, -1)},
                                             {CPolygon(0, 2, 4), CPolygon(2, 1, 4), CPolygon(1, 3, 4), CPolygon(3, 0, 4),
                                              CPolygon(2, 0, 5), CPolygon(1, 2, 5), CPolygon(3, 1, 5), CPolygon(0, 3, 5)});
    Matrix m = MatrixRotZ(3 * u(rng)) * MatrixRotX(3 * u(rng)) * MatrixRotY(3 * u(rng));
    m.off = Vector(u(rng), u(rng), u(rng)) * 10.0;
    for (Vector& p : op->Points()) p = m * p;
    out.push_back(op);
  }
  return out;
}

TEST(RayCollider, RaysThroughSharedEdgesAndCornersOfAClosedMeshNeverSlipThrough) {
  std::mt19937 rng(7);
  for (CountedPolygon* mesh : ClosedMeshes(rng)) {
    GeRayCollider* rc = GeRayCollider::Alloc();
    ASSERT_TRUE(rc->Init(mesh, false));
    const auto& P = mesh->Points();
    Vector centre;
    for (const Vector& p : P) centre += p / static_cast<Float>(P.size());
    // Corners, edge midpoints, points elsewhere on edges, and quad diagonals.
    std::vector<Vector> targets(P.begin(), P.end());
    for (const CPolygon& f : mesh->Polygons()) {
      const int corners = f.c == f.d ? 3 : 4;
      for (int k = 0; k < corners; ++k) {
        const Vector a = P[static_cast<size_t>(f[k])], b = P[static_cast<size_t>(f[(k + 1) % corners])];
        targets.push_back((a + b) * 0.5);
        targets.push_back(a * 0.3 + b * 0.7);
      }
      if (corners == 4) targets.push_back((P[static_cast<size_t>(f.a)] + P[static_cast<size_t>(f.c)]) * 0.5);
    }
    for (const Vector& t : targets) {
      // From outside towards the middle: the first hit is the aimed-at point.
      const Vector outside = centre + (t - centre) * 4.0;
      ASSERT_TRUE(rc->Intersect(outside, t - outside, 100.0));
      GeRayColResult r;
      ASSERT_TRUE(rc->GetNearestIntersection(&r));
      EXPECT_NEAR(r.distance, (t - outside).GetLength(), 1e-9);
      // From the middle outwards the mesh is met as well.
      EXPECT_TRUE(rc->Intersect(centre, t - centre, 100.0));
    }
    GeRayCollider::Free(rc);
    BaseObject* op = mesh;
    BaseObject::Free(op);
  }
}

}  // namespace
