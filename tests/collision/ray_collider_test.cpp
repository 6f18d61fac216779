// The ray collider's hits: against an independent reference on random rays, and on rays aimed exactly at the
// shared edges and corners of closed meshes, which must never slip through; its hierarchy against its plain scan;
// length limits, empty objects and a second Init.
#include <dirent.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "c4d_smoothingtag.h"
#include "collision_fixtures.h"

namespace {

using Search = GeRayCollider::Search;
const Search kSearches[] = {Search::Scan, Search::Hierarchy, Search::CompactHierarchy};
const char* Name(Search s) {
  switch (s) {
    case Search::Scan: return "scan";
    case Search::Hierarchy: return "hierarchy";
    case Search::CompactHierarchy: return "compact";
    default: return "automatic";
  }
}

// A collider for op that searches as asked; the hierarchy, when asked for, must really be there.
GeRayCollider* ColliderFor(BaseObject* op, Search search) {
  GeRayCollider* rc = GeRayCollider::Alloc();
  rc->SetSearch(search);
  EXPECT_TRUE(rc->Init(op, false));
  EXPECT_EQ(rc->UsesHierarchy(), search != Search::Scan);
  EXPECT_EQ(rc->UsesCompactHierarchy(), search == Search::CompactHierarchy);
  return rc;
}

void Free(GeRayCollider* rc, BaseObject* op) {
  GeRayCollider::Free(rc);
  BaseObject::Free(op);
}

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
  for (Search search : kSearches) {
    SCOPED_TRACE(Name(search));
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
    GeRayCollider* rc = ColliderFor(mesh, search);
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
    Free(rc, mesh);
  }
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
  for (Search search : kSearches) {
  SCOPED_TRACE(Name(search));
  std::mt19937 rng(7);
  for (CountedPolygon* mesh : ClosedMeshes(rng)) {
    GeRayCollider* rc = ColliderFor(mesh, search);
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
    Free(rc, mesh);
  }
  }
}

// Every record of the two colliders' last queries is the same, bit for bit.
void ExpectSameHits(const GeRayCollider* scan, const GeRayCollider* tree, int ray) {
  ASSERT_EQ(tree->GetIntersectionCount(), scan->GetIntersectionCount()) << "ray " << ray;
  for (Int32 k = 0; k < scan->GetIntersectionCount(); ++k) {
    GeRayColResult a, b;
    ASSERT_TRUE(scan->GetIntersection(k, &a));
    ASSERT_TRUE(tree->GetIntersection(k, &b));
    EXPECT_EQ(b.face_id, a.face_id) << "ray " << ray << " hit " << k;
    EXPECT_EQ(b.tri_face_id, a.tri_face_id) << "ray " << ray << " hit " << k;
    EXPECT_EQ(b.distance, a.distance) << "ray " << ray << " hit " << k;
    EXPECT_EQ(b.hitpos, a.hitpos) << "ray " << ray << " hit " << k;
    EXPECT_EQ(b.s_normal, a.s_normal) << "ray " << ray << " hit " << k;
    EXPECT_EQ(b.backface, a.backface) << "ray " << ray << " hit " << k;
  }
}

// A closed, bumpy torus of rings x segments quads around the y axis (tube radius 0.35, ring radius 1), scaled and
// moved.
CountedPolygon* MakeTorus(Int32 rings, Int32 segments, Float scale, const Vector& offset, std::mt19937& rng) {
  std::uniform_real_distribution<Float> bump(-0.03, 0.03);
  std::vector<Vector> pts;
  std::vector<CPolygon> polys;
  for (Int32 i = 0; i < segments; ++i)
    for (Int32 j = 0; j < rings; ++j) {
      const Float u = 2.0 * PI * i / segments, v = 2.0 * PI * j / rings, r = 0.35 + bump(rng);
      pts.push_back(Vector((1.0 + r * std::cos(v)) * std::cos(u), r * std::sin(v), (1.0 + r * std::cos(v)) * std::sin(u)) *
                        scale +
                    offset);
    }
  auto at = [&](Int32 i, Int32 j) { return (i % segments) * rings + j % rings; };
  for (Int32 i = 0; i < segments; ++i)
    for (Int32 j = 0; j < rings; ++j) polys.push_back(CPolygon(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)));
  return MakePolygon(pts, polys);
}

// Quads (bent ones too) and triangles facing every way, a tenth of them far out, and polygons that cannot be hit:
// corners outside the point list, and corners that are not finite.
CountedPolygon* MakeSoup(int count, std::mt19937& rng) {
  std::uniform_real_distribution<Float> u(-1.0, 1.0);
  auto rnd = [&] { return Vector(u(rng), u(rng), u(rng)); };
  std::vector<Vector> pts;
  std::vector<CPolygon> polys;
  for (int i = 0; i < count; ++i) {
    const Int32 base = static_cast<Int32>(pts.size());
    const Vector centre = rnd() * (i % 10 == 0 ? 400.0 : 20.0);
    for (int k = 0; k < 4; ++k) pts.push_back(centre + rnd());
    polys.push_back(i % 3 == 0 ? CPolygon(base, base + 1, base + 2) : CPolygon(base, base + 1, base + 2, base + 3));
  }
  const Int32 n = static_cast<Int32>(pts.size());
  pts.push_back(Vector(std::numeric_limits<Float>::quiet_NaN(), 0, 0));
  pts.push_back(Vector(0, std::numeric_limits<Float>::infinity(), 0));
  polys.push_back(CPolygon(0, 1, n + 5));
  polys.push_back(CPolygon(0, 1, n, 2));
  polys.push_back(CPolygon(n + 1, 1, 2));
  return MakePolygon(pts, polys);
}

TEST(RayCollider, TheHierarchyReportsExactlyTheHitsOfThePlainScan) {
  std::mt19937 rng(99);
  struct Case {
    const char* what;
    CountedPolygon* mesh;
  };
  CountedPolygon* smooth = MakeTorus(40, 80, 10.0, Vector(), rng);
  SmoothingTag* tag = SmoothingTag::Alloc();
  tag->GetDataInstance()->SetBool(SMOOTHINGTAG_USE_ANGLE_LIMIT, true);
  tag->GetDataInstance()->SetFloat(SMOOTHINGTAG_ANGLE_LIMIT, DegToRad(40.0));
  smooth->InsertTag(tag);
  const Case cases[] = {
      {"soup", MakeSoup(3000, rng)},
      {"smoothed torus", smooth},
      {"torus far from the origin", MakeTorus(30, 60, 50.0, Vector(1e5, -3e4, 2e5), rng)},
      {"tiny torus", MakeTorus(30, 60, 1e-4, Vector(1e-3, 0, 0), rng)},
  };
  std::uniform_real_distribution<Float> u(-1.0, 1.0);
  auto rnd = [&] { return Vector(u(rng), u(rng), u(rng)); };
  for (const Case& c : cases) {
    for (Search search : {Search::Hierarchy, Search::CompactHierarchy}) {
      SCOPED_TRACE(std::string(c.what) + ", " + Name(search));
      GeRayCollider* scan = ColliderFor(c.mesh, Search::Scan);
      GeRayCollider* tree = ColliderFor(c.mesh, search);
      const auto& P = c.mesh->Points();
      const auto& F = c.mesh->Polygons();
      const Int32 hittable = static_cast<Int32>(F.size()) - (std::string(c.what) == "soup" ? 3 : 0);
      Vector lo(1e300), hi(-1e300);
      for (Int32 i = 0; i < hittable; ++i)
        for (Int32 k = 0; k < 4; ++k) {
          const Vector& p = P[static_cast<size_t>(F[static_cast<size_t>(i)][k])];
          lo = Vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
          hi = Vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
      const Vector centre = (lo + hi) * 0.5;
      const Float size = (hi - lo).GetLength();
      int hits = 0;
      for (int ray = 0; ray < 1500; ++ray) {
        const CPolygon& f = F[static_cast<size_t>(rng() % static_cast<unsigned>(hittable))];
        const Vector a = P[static_cast<size_t>(f.a)], b = P[static_cast<size_t>(f.b)];
        Vector o = centre + rnd() * size;
        Vector dir;
        Float length = size * 3.0;
        switch (ray % 5) {
          case 0:  // anywhere, short and long
            dir = rnd();
            length = ray % 2 ? size * 0.3 : 1e6 * size;
            break;
          case 1:  // exactly at a corner
            dir = a - o;
            break;
          case 2:  // exactly at an edge, at its middle or elsewhere
            dir = (ray % 3 ? (a + b) * 0.5 : a * 0.3 + b * 0.7) - o;
            break;
          case 3:  // from far away towards a corner, an edge or the polygon's middle, with a very long reach
            o = centre + rnd().GetNormalized() * (size * 1e4);
            dir = (ray % 3 == 0 ? a : ray % 3 == 1 ? (a + b) * 0.5 : (a + P[static_cast<size_t>(f.c)]) * 0.5) - o;
            length = 1e7 * size;
            break;
          default:  // along an edge, inside the polygon's plane
            o = a - (b - a) * 2.0;
            dir = b - a;
            break;
        }
        const Bool answer = scan->Intersect(o, dir, length, false);
        ASSERT_EQ(tree->Intersect(o, dir, length, false), answer) << "ray " << ray;
        ExpectSameHits(scan, tree, ray);
        hits += scan->GetIntersectionCount();
      }
      EXPECT_GT(hits, 1000);
      GeRayCollider::Free(scan);
      GeRayCollider::Free(tree);
    }
  }
  for (const Case& c : cases) {
    BaseObject* op = c.mesh;
    BaseObject::Free(op);
  }
}

// count unit squares facing +Z at z = 1 .. count; with reversed, the square at z = 1 is the last polygon.
CountedPolygon* MakeStack(Int32 count, bool reversed = false) {
  std::vector<Vector> pts;
  std::vector<CPolygon> polys;
  for (Int32 i = 0; i < count; ++i) {
    const Float z = static_cast<Float>(reversed ? count - i : i + 1);
    const Int32 base = static_cast<Int32>(pts.size());
    for (const Vector& p : {Vector(-1, -1, z), Vector(1, -1, z), Vector(1, 1, z), Vector(-1, 1, z)}) pts.push_back(p);
    polys.push_back(CPolygon(base, base + 1, base + 2, base + 3));
  }
  return MakePolygon(pts, polys);
}

TEST(RayCollider, TheLengthLimitsTheRayAndAHitAtTheLengthCounts) {
  const Float inf = std::numeric_limits<Float>::infinity();
  struct Case {
    Float originZ, length;
    Int32 count;  // the squares at z = originZ .. originZ + length are met, nearest first
  };
  const Case cases[] = {
      {0.0, 3.0, 3},       {0.0, 2.999, 2},   {0.0, 0.0, 0},      {1.0, 0.0, 1},        {0.0, -1.0, 0},
      {0.0, inf, 40},      {-1e5, 1e5 + 3.0, 3}, {-1e5, 1e6, 40}, {40.5, 1e6, 0},       {0.5, 1e-9, 0},
  };
  CountedPolygon* stack = MakeStack(40);
  for (Search search : kSearches) {
    GeRayCollider* rc = ColliderFor(stack, search);
    for (const Case& c : cases) {
      const Vector o(0.25, 0.5, c.originZ);
      EXPECT_EQ(rc->Intersect(o, Vector(0, 0, 2), c.length), c.count > 0) << Name(search) << " " << c.length;
      ASSERT_EQ(rc->GetIntersectionCount(), c.count) << Name(search) << " " << c.originZ << " " << c.length;
      for (Int32 k = 0; k < c.count; ++k) {
        GeRayColResult r;
        ASSERT_TRUE(rc->GetIntersection(k, &r));
        const Float squareZ = std::max(1.0, std::ceil(c.originZ)) + k;
        EXPECT_EQ(r.face_id, static_cast<Int32>(squareZ) - 1);
        EXPECT_EQ(r.distance, squareZ - c.originZ);
        EXPECT_EQ(r.hitpos, Vector(0.25, 0.5, squareZ));
      }
    }
    GeRayCollider::Free(rc);
  }
  BaseObject* op = stack;
  BaseObject::Free(op);
}

TEST(RayCollider, EqualDistancesGoByPolygonIndexAndOnlyTestKeepsTheLowestIndex) {
  for (Search search : kSearches) {
    SCOPED_TRACE(Name(search));
    // Squares at z = 10 .. 1 (polygons 0 .. 9) and a second square at z = 2 as polygon 10.
    CountedPolygon* stack = MakeStack(10, true);
    stack->Points().insert(stack->Points().end(), {Vector(-1, -1, 2), Vector(1, -1, 2), Vector(1, 1, 2), Vector(-1, 1, 2)});
    stack->Polygons().push_back(CPolygon(40, 41, 42, 43));
    GeRayCollider* rc = ColliderFor(stack, search);
    ASSERT_TRUE(rc->Intersect(Vector(0.25, 0.5, 0), Vector(0, 0, 1), 4.0));
    std::vector<Int32> faces;
    for (Int32 k = 0; k < rc->GetIntersectionCount(); ++k) {
      GeRayColResult r;
      ASSERT_TRUE(rc->GetIntersection(k, &r));
      faces.push_back(r.face_id);
    }
    EXPECT_EQ(faces, (std::vector<Int32>{9, 8, 10, 7, 6}));
    // Only the answer is asked for: one hit, that of the lowest polygon index met.
    ASSERT_TRUE(rc->Intersect(Vector(0.25, 0.5, 0), Vector(0, 0, 1), 4.0, true));
    ASSERT_EQ(rc->GetIntersectionCount(), 1);
    GeRayColResult r;
    ASSERT_TRUE(rc->GetNearestIntersection(&r));
    EXPECT_EQ(r.face_id, 6);
    EXPECT_FALSE(rc->Intersect(Vector(0.25, 0.5, 0), Vector(0, 0, -1), 4.0, true));
    Free(rc, stack);
  }
}

TEST(RayCollider, EmptyObjectsAndBrokenPolygonsMeetNothing) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN(), inf = std::numeric_limits<Float>::infinity();
  struct Case {
    const char* what;
    std::vector<Vector> points;
    std::vector<CPolygon> polys;
  };
  const Case cases[] = {
      {"no points, no polygons", {}, {}},
      {"points, no polygons", {Vector(-1, -1, 0), Vector(1, -1, 0), Vector(0, 1, 0)}, {}},
      {"corners outside the points", {Vector(-1, -1, 0), Vector(1, -1, 0), Vector(0, 1, 0)}, {CPolygon(0, 1, 3), CPolygon(-1, 1, 2)}},
      {"a corner not a number", {Vector(-1, -1, 0), Vector(1, -1, 0), Vector(0, nan, 0)}, {CPolygon(0, 1, 2)}},
      {"a corner at infinity", {Vector(-1, -1, 0), Vector(inf, -1, 0), Vector(0, 1, 0)}, {CPolygon(0, 1, 2)}},
      {"all corners in one point", {Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1)}, {CPolygon(0, 1, 2)}},
  };
  for (Search search : {Search::Automatic, Search::Scan, Search::Hierarchy}) {
    for (const Case& c : cases) {
      CountedPolygon* op = MakePolygon(c.points, c.polys);
      GeRayCollider* rc = GeRayCollider::Alloc();
      rc->SetSearch(search);
      EXPECT_TRUE(rc->Init(op, false)) << c.what;
      EXPECT_FALSE(rc->UsesHierarchy()) << c.what;
      for (const Vector& o : {Vector(0, -0.5, 5), Vector(1, 1, 5), Vector(0.5, -0.9, 5)}) {
        EXPECT_FALSE(rc->Intersect(o, Vector(0, 0, -1), 10.0)) << Name(search) << " " << c.what;
        EXPECT_EQ(rc->GetIntersectionCount(), 0) << c.what;
      }
      Free(rc, op);
    }
  }
  // Not a polygon object: Init says so and nothing is met afterwards.
  BaseObject* null = BaseObject::Alloc(Onull);
  GeRayCollider* rc = GeRayCollider::Alloc();
  EXPECT_FALSE(rc->Init(null, false));
  EXPECT_FALSE(rc->Intersect(Vector(0, 0, 5), Vector(0, 0, -1), 10.0));
  GeRayColResult r;
  EXPECT_FALSE(rc->GetNearestIntersection(&r));
  Free(rc, null);
}

TEST(RayCollider, RaysThatAreNoNumbersMeetNothing) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  CountedPolygon* stack = MakeStack(40);
  for (Search search : kSearches) {
    GeRayCollider* rc = ColliderFor(stack, search);
    EXPECT_FALSE(rc->Intersect(Vector(nan, 0, 0), Vector(0, 0, 1), 100.0)) << Name(search);
    EXPECT_FALSE(rc->Intersect(Vector(0, 0, 0), Vector(0, nan, 1), 100.0)) << Name(search);
    EXPECT_FALSE(rc->Intersect(Vector(0, 0, 0), Vector(0, 0, 1), nan)) << Name(search);
    EXPECT_FALSE(rc->Intersect(Vector(0, 0, 0), Vector(), 100.0)) << Name(search);
    EXPECT_TRUE(rc->Intersect(Vector(0, 0, 0), Vector(0, 0, 1), 100.0)) << Name(search);
    GeRayCollider::Free(rc);
  }
  BaseObject* op = stack;
  BaseObject::Free(op);
}

TEST(RayCollider, AutomaticSearchBuildsTheHierarchyFromTheThresholdOn) {
  for (Int32 count : {1, GeRayCollider::kHierarchyMinPolygons - 1, GeRayCollider::kHierarchyMinPolygons, 500}) {
    CountedPolygon* stack = MakeStack(count);
    GeRayCollider* rc = GeRayCollider::Alloc();
    ASSERT_TRUE(rc->Init(stack, false));
    EXPECT_EQ(rc->UsesHierarchy(), count >= GeRayCollider::kHierarchyMinPolygons) << count;
    ASSERT_TRUE(rc->Intersect(Vector(0.25, 0.5, 0), Vector(0, 0, 1), 1e6));
    EXPECT_EQ(rc->GetIntersectionCount(), count);
    Free(rc, stack);
  }
}

// Embree's hierarchy charges the memory budget; when the budget cannot hold it, the collider builds its compact
// one and reports the same hits, rather than scanning every polygon for every ray.
TEST(RayCollider, WithoutMemoryForEmbreeTheCompactHierarchyTakesOver) {
  std::mt19937 rng(21);
  CountedPolygon* torus = MakeTorus(60, 120, 10.0, Vector(), rng);
  GeRayCollider* scan = ColliderFor(torus, Search::Scan);
  GeRayCollider* rc = GeRayCollider::Alloc();
  const Int64 oldLimit = GetMemoryLimit();
  SetMemoryLimit(GetMemoryInUse() + 1);
  const Bool answer = rc->Init(torus, false);
  SetMemoryLimit(oldLimit);
  ResetMemoryLimitReached();
  EXPECT_TRUE(answer);
  EXPECT_TRUE(rc->UsesCompactHierarchy());
  std::uniform_real_distribution<Float> u(-1.0, 1.0);
  int hits = 0;
  for (int ray = 0; ray < 300; ++ray) {
    const Vector o = Vector(u(rng), u(rng), u(rng)) * 30.0, target = Vector(u(rng), u(rng), u(rng)) * 12.0;
    ASSERT_EQ(rc->Intersect(o, target - o, 1e3, false), scan->Intersect(o, target - o, 1e3, false)) << ray;
    ExpectSameHits(scan, rc, ray);
    hits += scan->GetIntersectionCount();
  }
  EXPECT_GT(hits, 100);
  GeRayCollider::Free(scan);
  Free(rc, torus);
}

// The threads of this process, as the system counts them.
int ProcessThreads() {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

// Embree's task system starts a worker thread from inside its workers, where one that cannot be had ends the
// program; so every worker is started when the device is made, and no build later asks for one. The device is
// made once per process, so the test runs in a process of its own: it starts its own program again for itself.
// Workers that a build starts appear some time after it asks for them, so the threads are counted as soon as the
// device is made, before any build: every one of its workers must be there already.
TEST(RayCollider, EmbreesWorkerThreadsAreAllStartedWithItsDevice) {
  const char* const kFresh = "VANTOREL_FRESH_EMBREE_DEVICE";
  if (getenv(kFresh) == nullptr) {
    std::string filter = "--gtest_filter=RayCollider.EmbreesWorkerThreadsAreAllStartedWithItsDevice";
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), filter.data(), nullptr};
    std::vector<std::string> env = {std::string(kFresh) + "=1"};
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test failed in its own process (above)";
    return;
  }
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: the device gets no worker threads";
  const int before = ProcessThreads();
  const Int32 workers = MakeRayColliderDevice();
  const int made = ProcessThreads();
  EXPECT_GT(workers, 0);
  EXPECT_EQ(made, before + workers) << "the device's workers are not all running when it is made";
  // A build of few polygons; one large enough for Embree to build in parallel follows.
  CountedPolygon* small = MakeStack(GeRayCollider::kHierarchyMinPolygons);
  GeRayCollider* first = ColliderFor(small, Search::Hierarchy);
  EXPECT_EQ(ProcessThreads(), made) << "a build started threads that the device did not start";
  std::mt19937 rng(5);
  CountedPolygon* torus = MakeTorus(400, 800, 10.0, Vector(), rng);
  GeRayCollider* second = ColliderFor(torus, Search::Hierarchy);
  EXPECT_EQ(ProcessThreads(), made) << "a build started threads that the device did not start";
  Free(second, torus);
  Free(first, small);
}

TEST(RayCollider, ASecondInitFollowsTheNewObject) {
  std::mt19937 rng(3);
  CountedPolygon* torus = MakeTorus(20, 40, 1.0, Vector(), rng);
  CountedPolygon* square = MakeSquare(5.0);
  BaseObject* null = BaseObject::Alloc(Onull);
  const Vector o(1.02, 5.0, 0.013), dir(0, -1, 0);  // down through the torus' tube: in at the top, out below
  GeRayCollider* rc = GeRayCollider::Alloc();
  ASSERT_TRUE(rc->Init(torus, false));
  EXPECT_TRUE(rc->UsesHierarchy());
  ASSERT_TRUE(rc->Intersect(o, dir, 100.0));
  EXPECT_EQ(rc->GetIntersectionCount(), 2);
  std::vector<Int32> first;
  for (Int32 k = 0; k < rc->GetIntersectionCount(); ++k) {
    GeRayColResult r;
    rc->GetIntersection(k, &r);
    first.push_back(r.face_id);
  }
  // A small square, searched by scan: the torus is gone.
  ASSERT_TRUE(rc->Init(square, false));
  EXPECT_FALSE(rc->UsesHierarchy());
  EXPECT_FALSE(rc->Intersect(o, dir, 100.0));
  ASSERT_TRUE(rc->Intersect(Vector(0.5, 0.5, 0), Vector(0, 0, 1), 100.0));
  EXPECT_EQ(rc->GetIntersectionCount(), 1);
  // No polygon object: nothing left to hit.
  EXPECT_FALSE(rc->Init(null, false));
  EXPECT_FALSE(rc->UsesHierarchy());
  EXPECT_FALSE(rc->Intersect(Vector(0.5, 0.5, 0), Vector(0, 0, 1), 100.0));
  // The torus again, once with a hierarchy and once by scan: the same hits as the first time.
  for (Search search : {Search::Automatic, Search::Scan}) {
    rc->SetSearch(search);
    ASSERT_TRUE(rc->Init(torus, false));
    EXPECT_EQ(rc->UsesHierarchy(), search == Search::Automatic);
    ASSERT_TRUE(rc->Intersect(o, dir, 100.0));
    std::vector<Int32> again;
    for (Int32 k = 0; k < rc->GetIntersectionCount(); ++k) {
      GeRayColResult r;
      rc->GetIntersection(k, &r);
      again.push_back(r.face_id);
    }
    EXPECT_EQ(again, first) << Name(search);
  }
  GeRayCollider::Free(rc);
  BaseObject::Free(null);
  BaseObject* t = torus;
  BaseObject::Free(t);
  BaseObject* s = square;
  BaseObject::Free(s);
}

}  // namespace
