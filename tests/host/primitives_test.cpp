// The host's primitives: sizes, counts, and polygons that face outward on closed, consistently wound surfaces.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "c4d.h"
#include "c4d_primitives.h"

namespace {

// Deleter that hands objects back through BaseObject::Free instead of plain delete. Mesh also uses
// it for the PolygonObject results.
struct ObjectFree {
  void operator()(BaseObject* op) const { BaseObject::Free(op); }
};
using ObjectPtr = std::unique_ptr<BaseObject, ObjectFree>;

// Allocates a cube and writes its edge lengths and its subdivisions along X, Y and Z into its
// settings. The caller owns the object through ObjectPtr.
ObjectPtr Cube(Vector size, Int32 sx, Int32 sy, Int32 sz) {
  ObjectPtr op(BaseObject::Alloc(Ocube));
  op->GetDataInstance()->SetVector(PRIM_CUBE_LEN, size);
  op->GetDataInstance()->SetInt32(PRIM_CUBE_SUBX, sx);
  op->GetDataInstance()->SetInt32(PRIM_CUBE_SUBY, sy);
  op->GetDataInstance()->SetInt32(PRIM_CUBE_SUBZ, sz);
  return op;
}

// Allocates a sphere of the given radius and segment count. SpheresFaceOutwardAndClose works out
// the point and polygon counts each segment count yields.
ObjectPtr Sphere(Float radius, Int32 segments) {
  ObjectPtr op(BaseObject::Alloc(Osphere));
  op->GetDataInstance()->SetFloat(PRIM_SPHERE_RAD, radius);
  op->GetDataInstance()->SetInt32(PRIM_SPHERE_SUB, segments);
  return op;
}

// Allocates a plane of width w along X and height h along Z, split into sw by sh cells. For
// example, 3 by 2 cells give 4 by 3 corner points.
ObjectPtr Plane(Float w, Float h, Int32 sw, Int32 sh) {
  ObjectPtr op(BaseObject::Alloc(Oplane));
  op->GetDataInstance()->SetFloat(PRIM_PLANE_WIDTH, w);
  op->GetDataInstance()->SetFloat(PRIM_PLANE_HEIGHT, h);
  op->GetDataInstance()->SetInt32(PRIM_PLANE_SUBW, sw);
  op->GetDataInstance()->SetInt32(PRIM_PLANE_SUBH, sh);
  return op;
}

// Builds the primitive's polygon mesh and takes ownership of it. The pointer is empty whenever
// BuildPrimitiveMesh gives null, as it does for a null object or for settings that describe no
// surface.
std::unique_ptr<PolygonObject, ObjectFree> Mesh(const ObjectPtr& op) {
  return std::unique_ptr<PolygonObject, ObjectFree>(BuildPrimitiveMesh(op.get()));
}

// Cross product of the diagonals a→c and b→d, which points along the normal that the polygon's
// winding gives. The tests use only its direction, either normalised or as the sign of a dot
// product.
Vector FaceNormal(const PolygonObject& m, const CPolygon& p) {
  const auto& pt = m.Points();
  return Cross(pt[p.c] - pt[p.a], pt[p.d] - pt[p.b]);
}

// Mean of the three or four corners. On a sphere centred at the origin it points away from the
// centre, which makes it a reference for "outward".
Vector Centroid(const PolygonObject& m, const CPolygon& p) {
  const auto& pt = m.Points();
  return p.IsTriangle() ? (pt[p.a] + pt[p.b] + pt[p.c]) / 3.0 : (pt[p.a] + pt[p.b] + pt[p.c] + pt[p.d]) / 4.0;
}

// On a closed surface wound one way, every directed edge occurs once and its reverse once.
void ExpectClosedAndConsistent(const PolygonObject& m) {
  // Counts each directed edge (from, to) over all polygons of the mesh.
  std::map<std::pair<Int32, Int32>, int> edges;
  for (const CPolygon& p : m.Polygons()) {
    const Int32 c[4] = {p.a, p.b, p.c, p.d};
    // A triangle contributes three edges, so its fourth slot adds none. A quad 0,1,2,3 adds 0→1,
    // 1→2, 2→3 and 3→0.
    const int n = p.IsTriangle() ? 3 : 4;
    for (int k = 0; k < n; ++k) ++edges[{c[k], c[(k + 1) % n]}];
  }
  // A count above one means two faces run the same edge in the same direction, so one of them is
  // flipped. A missing reverse edge means the surface is open along that edge.
  for (const auto& [e, count] : edges) {
    EXPECT_EQ(count, 1) << "edge " << e.first << "-" << e.second << " is used twice the same way";
    EXPECT_EQ(edges.count({e.second, e.first}), 1u) << "edge " << e.first << "-" << e.second << " has no partner";
  }
}

// Every primitive kind must report itself as a generator that takes no child objects as input.
TEST(PrimitivesTest, KindsAreGeneratorsWithDefaults) {
  for (Int32 type : {Ocube, Osphere, Oplane}) {
    ObjectPtr op(BaseObject::Alloc(type));
    EXPECT_TRUE(IsPrimitiveType(type));
    EXPECT_EQ(op->GetInfo() & OBJECT_GENERATOR, OBJECT_GENERATOR);
    EXPECT_EQ(op->GetInfo() & OBJECT_INPUT, 0);
  }
  ObjectPtr cube(BaseObject::Alloc(Ocube));
  auto mesh = Mesh(cube);
  ASSERT_TRUE(mesh);
  // With no settings applied, the cube has 8 corners and 6 faces and every coordinate is ±100, so
  // its default edge length is 200.
  EXPECT_EQ(mesh->GetPointCount(), 8);
  EXPECT_EQ(mesh->GetPolygonCount(), 6);
  for (const Vector& p : mesh->Points()) {
    EXPECT_DOUBLE_EQ(std::fabs(p.x), 100.0);
    EXPECT_DOUBLE_EQ(std::fabs(p.y), 100.0);
    EXPECT_DOUBLE_EQ(std::fabs(p.z), 100.0);
  }
  // A null pointer and an object that is not a primitive both give no mesh.
  EXPECT_EQ(BuildPrimitiveMesh(nullptr), nullptr);
  ObjectPtr null(BaseObject::Alloc(Onull));
  EXPECT_EQ(BuildPrimitiveMesh(null.get()), nullptr);
}

TEST(PrimitivesTest, CubesFaceOutwardAndClose) {
  struct Case {
    Vector size;
    Int32 s[3];
    Int32 points, polygons;  // lattice surface: all points minus the inner ones; 2 (xy + yz + xz) quads
  };
  // Second case: the 3×4×5 lattice points less the 1×2×3 inner ones give 60 − 6 = 54 points, and
  // 2×(2·3 + 3·4 + 2·4) = 52 quads. Third case: 2×2×6 = 24 points with none inside, and 2×(1 + 5 +
  // 5) = 22 quads.
  const Case cases[] = {
      {Vector(200, 200, 200), {1, 1, 1}, 8, 6},
      {Vector(400, 300, 500), {2, 3, 4}, 3 * 4 * 5 - 1 * 2 * 3, 2 * (2 * 3 + 3 * 4 + 2 * 4)},
      {Vector(10, 20, 30), {1, 1, 5}, 2 * 2 * 6, 2 * (1 + 5 + 5)},
  };
  for (const Case& c : cases) {
    ObjectPtr op = Cube(c.size, c.s[0], c.s[1], c.s[2]);
    auto mesh = Mesh(op);
    ASSERT_TRUE(mesh);
    Int32 points = 0, polygons = 0;
    // The size query must report the same counts that the built mesh actually has.
    ASSERT_TRUE(PrimitiveMeshSize(op.get(), points, polygons));
    EXPECT_EQ(mesh->GetPointCount(), c.points);
    EXPECT_EQ(mesh->GetPolygonCount(), c.polygons);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(polygons, c.polygons);
    for (const CPolygon& p : mesh->Polygons()) {
      const Vector n = FaceNormal(*mesh, p).GetNormalized();
      const Vector m = Centroid(*mesh, p);
      // On a box the outward direction of a face is the axis on which its centre lies on the surface.
      Vector out;
      // A face's centroid sits strictly inside the box on the other two axes, so at most one of
      // these tests matches. The 1e-9 tolerance absorbs the rounding in the averaged coordinates.
      if (std::fabs(std::fabs(m.x) - c.size.x / 2) < 1e-9) out = Vector(m.x > 0 ? 1 : -1, 0, 0);
      else if (std::fabs(std::fabs(m.y) - c.size.y / 2) < 1e-9) out = Vector(0, m.y > 0 ? 1 : -1, 0);
      else out = Vector(0, 0, m.z > 0 ? 1 : -1);
      // The 1e-12 tolerance demands that the normal lies exactly along the axis, not merely on the
      // outward side.
      EXPECT_NEAR(Dot(n, out), 1.0, 1e-12);
    }
    ExpectClosedAndConsistent(*mesh);
  }
}

TEST(PrimitivesTest, SpheresFaceOutwardAndClose) {
  struct Case {
    Int32 segments;
    Int32 points, polygons;  // 2 poles + (rings - 1) rings of `segments` points, rings = segments / 2 (at least 2)
  };
  // With 24 segments there are 12 rings, giving 2 + 11×24 = 266 points and 12×24 = 288 polygons.
  // With 3 segments, 3/2 = 1 is raised to 2 rings, giving 5 points and 6 polygons. With 7 segments
  // there are 3 rings, giving 16 points and 21 polygons.
  const Case cases[] = {{24, 2 + 11 * 24, 12 * 24}, {3, 2 + 1 * 3, 2 * 3}, {7, 2 + 2 * 7, 3 * 7}};
  for (const Case& c : cases) {
    ObjectPtr op = Sphere(50.0, c.segments);
    auto mesh = Mesh(op);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetPointCount(), c.points);
    EXPECT_EQ(mesh->GetPolygonCount(), c.polygons);
    // Every point, poles included, lies on the radius.
    for (const Vector& p : mesh->Points()) EXPECT_NEAR(p.GetLength(), 50.0, 1e-9);
    // The sphere is centred at the origin, so a face points outward exactly when its normal has a
    // positive dot product with its centroid.
    for (const CPolygon& p : mesh->Polygons()) EXPECT_GT(Dot(FaceNormal(*mesh, p), Centroid(*mesh, p)), 0.0);
    ExpectClosedAndConsistent(*mesh);
  }
}

TEST(PrimitivesTest, PlaneLiesInXZAndFacesUp) {
  ObjectPtr op = Plane(300.0, 100.0, 3, 2);
  auto mesh = Mesh(op);
  ASSERT_TRUE(mesh);
  // 3×2 cells have 4×3 corner points.
  EXPECT_EQ(mesh->GetPointCount(), 4 * 3);
  EXPECT_EQ(mesh->GetPolygonCount(), 3 * 2);
  Float minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9;
  for (const Vector& p : mesh->Points()) {
    // The plane lies exactly in y = 0, not merely near it.
    EXPECT_EQ(p.y, 0.0);
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
  }
  EXPECT_DOUBLE_EQ(minX, -150.0);
  EXPECT_DOUBLE_EQ(maxX, 150.0);
  EXPECT_DOUBLE_EQ(minZ, -50.0);
  EXPECT_DOUBLE_EQ(maxZ, 50.0);
  for (const CPolygon& p : mesh->Polygons()) {
    const Vector n = FaceNormal(*mesh, p).GetNormalized();
    // Every cell's winding must make the normal point along +Y.
    EXPECT_NEAR(n.y, 1.0, 1e-12);
  }
}

TEST(PrimitivesTest, SettingsWithoutASurfaceGiveNoMesh) {
  // A zero or negative subdivision, and a sphere of 2 segments (below the 3 that still gives a
  // surface above), each give no mesh.
  EXPECT_EQ(BuildPrimitiveMesh(Cube(Vector(1.0), 0, 1, 1).get()), nullptr);
  EXPECT_EQ(BuildPrimitiveMesh(Sphere(1.0, 2).get()), nullptr);
  EXPECT_EQ(BuildPrimitiveMesh(Plane(1.0, 1.0, 1, -1).get()), nullptr);
  // The counts start at 1 so that the check shows the size query resets them when it fails.
  Int32 points = 1, polygons = 1;
  EXPECT_FALSE(PrimitiveMeshSize(Sphere(1.0, 2).get(), points, polygons));
  EXPECT_EQ(points, 0);
}

TEST(PrimitivesTest, RayHitsTheCubeFromInsideOnItsFrontSide) {
  // A ray from the centre meets the +X face from behind: its normal points away from the centre.
  ObjectPtr op = Cube(Vector(200.0), 1, 1, 1);
  auto mesh = Mesh(op);
  GeRayCollider* rc = GeRayCollider::Alloc();
  ASSERT_TRUE(rc->Init(mesh.get()));
  // The ray starts at the origin and runs along +X for up to 1000 units. The +X face of the
  // 200-wide cube lies at distance 100.
  ASSERT_TRUE(rc->Intersect(Vector(), Vector(1, 0, 0), 1000.0));
  GeRayColResult hit;
  ASSERT_TRUE(rc->GetNearestIntersection(&hit));
  EXPECT_NEAR(hit.distance, 100.0, 1e-9);
  EXPECT_NEAR(hit.f_normal.x, 1.0, 1e-12);
  // The ray travels in the same direction as the face normal, so it meets the back of the face.
  EXPECT_TRUE(hit.backface);
  // The collider is not held by a smart pointer, so it is freed by hand.
  GeRayCollider::Free(rc);
}

}  // namespace
