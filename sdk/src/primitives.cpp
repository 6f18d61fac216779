/*
 * Registers plain cube, sphere and plane objects with default parameters when this file's globals
 * are initialised. It also turns such an object's parameter container into a polygon mesh. Each
 * builder reads sizes and subdivisions, and answers null when a subdivision count is below its
 * minimum. Otherwise it adds points to a MeshBuilder, orients every face through Face by an
 * outward hint, and hands the arrays to a new PolygonObject through Finish. PrimitiveMeshSize
 * gives the counts those builders produce without building, so the two must change together.
 */
#include "c4d_primitives.h"

#include <vector>

namespace {
BaseObject* MakeCube() {
  BaseObject* op = ObjectTypes::Plain(Ocube);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetVector(PRIM_CUBE_LEN, Vector(200.0));
  bc->SetInt32(PRIM_CUBE_SUBX, 1);
  bc->SetInt32(PRIM_CUBE_SUBY, 1);
  bc->SetInt32(PRIM_CUBE_SUBZ, 1);
  return op;
}

BaseObject* MakeSphere() {
  BaseObject* op = ObjectTypes::Plain(Osphere);
  op->GetDataInstance()->SetFloat(PRIM_SPHERE_RAD, 100.0);
  op->GetDataInstance()->SetInt32(PRIM_SPHERE_SUB, 24);
  return op;
}

BaseObject* MakePlane() {
  BaseObject* op = ObjectTypes::Plain(Oplane);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetFloat(PRIM_PLANE_WIDTH, 400.0);
  bc->SetFloat(PRIM_PLANE_HEIGHT, 400.0);
  bc->SetInt32(PRIM_PLANE_SUBW, 1);
  bc->SetInt32(PRIM_PLANE_SUBH, 1);
  return op;
}

// The comma expression runs the three registrations while this constant is initialised;
// BuildPrimitiveMesh names it so it stays referenced.
const bool registered = (ObjectTypes::Add(Ocube, OBJECT_GENERATOR, MakeCube),
                         ObjectTypes::Add(Osphere, OBJECT_GENERATOR, MakeSphere),
                         ObjectTypes::Add(Oplane, OBJECT_GENERATOR, MakePlane), true);

// Collects points and polygons; quads are turned so that they face away from a reference point or along a
// reference direction.
struct MeshBuilder {
  std::vector<Vector> points;
  std::vector<CPolygon> polys;

  // Indices count from 0 in the order points were added.
  Int32 Add(const Vector& p) {
    points.push_back(p);
    return static_cast<Int32>(points.size()) - 1;
  }
  // Adds a, b, c, d (d == c for a triangle), reversed when its normal would point against outward.
  void Face(Int32 a, Int32 b, Int32 c, Int32 d, const Vector& outward) {
    // The cross of the two diagonals is the quad's normal; with d == c it becomes the normal of
    // triangle a, b, c, e.g. a (0,0,0), b (1,0,0), c (0,1,0) gives +z.
    const Vector n = Cross(points[c] - points[a], points[d] - points[b]);
    // A zero normal keeps the given order; a reversed triangle a, c, b, b still has equal last
    // corners, so it stays a triangle.
    if (Dot(n, outward) >= 0.0) polys.emplace_back(a, b, c, d);
    else if (c == d) polys.emplace_back(a, c, b, b);
    else polys.emplace_back(a, d, c, b);
  }
};

// The builder's arrays are moved out, so m no longer holds its points and polygons.
PolygonObject* Finish(MeshBuilder& m) {
  PolygonObject* poly = PolygonObject::Alloc(0, 0);
  poly->Points() = std::move(m.points);
  poly->Polygons() = std::move(m.polys);
  return poly;
}

// The cube's surface as a lattice of points: point (i, j, k) exists where one index lies on its bound. Each of
// the six faces keeps the point numbers of its own lattice, so that an edge or corner point made for one face is
// found again from the others (a table of the whole lattice would grow with the cube's volume).
PolygonObject* Cube(const BaseContainer& bc) {
  const Vector size = bc.GetVector(PRIM_CUBE_LEN);
  const Int32 n[3] = {bc.GetInt32(PRIM_CUBE_SUBX), bc.GetInt32(PRIM_CUBE_SUBY), bc.GetInt32(PRIM_CUBE_SUBZ)};
  if (n[0] < 1 || n[1] < 1 || n[2] < 1) return nullptr;
  MeshBuilder m;
  const Int64 x = n[0], y = n[1], z = n[2];
  // Surface points are all lattice points minus interior ones, in Int64: subdivisions 1, 1, 1 give
  // 8 − 0 = 8 points and 6 quads, as PrimitiveMeshSize reports.
  m.points.reserve(static_cast<size_t>((x + 1) * (y + 1) * (z + 1) - (x - 1) * (y - 1) * (z - 1)));
  m.polys.reserve(static_cast<size_t>(2 * (x * y + y * z + x * z)));
  // Face (axis, side) at index axis * 2 + side; its lattice runs along the axes after `axis`.
  std::vector<Int32> faces[6];
  for (Int32 axis = 0; axis < 3; ++axis)
    for (Int32 side = 0; side < 2; ++side)
      faces[axis * 2 + side].assign(static_cast<size_t>(n[(axis + 1) % 3] + 1) * (n[(axis + 2) % 3] + 1), -1);
  auto at = [&](Int32 i, Int32 j, Int32 k) {
    const Int32 ijk[3] = {i, j, k};
    Int32* slots[3];
    Int32 count = 0;
    for (Int32 axis = 0; axis < 3; ++axis) {
      // Only faces whose fixed index is on a bound hold the point; a corner such as (0, 0, 0) lies
      // on three.
      if (ijk[axis] != 0 && ijk[axis] != n[axis]) continue;
      const Int32 u = (axis + 1) % 3, v = (axis + 2) % 3;
      Int32* slot = &faces[axis * 2 + (ijk[axis] == 0 ? 0 : 1)][static_cast<size_t>(ijk[u]) * (n[v] + 1) + ijk[v]];
      // All slots of a point are written together below, so one filled slot means the point
      // exists.
      if (*slot >= 0) return *slot;
      slots[count++] = slot;
    }
    // Each axis runs from -size/2 to +size/2, centring the cube: length 200 with one subdivision
    // gives x = -100 or 100.
    const Vector p(size.x * (Float(i) / n[0] - 0.5), size.y * (Float(j) / n[1] - 0.5), size.z * (Float(k) / n[2] - 0.5));
    const Int32 index = m.Add(p);
    for (Int32 s = 0; s < count; ++s) *slots[s] = index;
    return index;
  };
  // Each face: the fixed axis, its side, and the two running axes.
  for (Int32 axis = 0; axis < 3; ++axis) {
    const Int32 u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (Int32 side = 0; side < 2; ++side) {
      Vector outward;
      (axis == 0 ? outward.x : axis == 1 ? outward.y : outward.z) = side ? 1.0 : -1.0;
      for (Int32 a = 0; a < n[u]; ++a) {
        for (Int32 b = 0; b < n[v]; ++b) {
          auto corner = [&](Int32 da, Int32 db) {
            Int32 ijk[3];
            ijk[axis] = side ? n[axis] : 0;
            ijk[u] = a + da;
            ijk[v] = b + db;
            return at(ijk[0], ijk[1], ijk[2]);
          };
          // Corners go around the cell; Face reverses them where that winding points inward.
          m.Face(corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1), outward);
        }
      }
    }
  }
  return Finish(m);
}

// A latitude-longitude sphere: triangles at the poles, quads between.
PolygonObject* Sphere(const BaseContainer& bc) {
  const Float r = bc.GetFloat(PRIM_SPHERE_RAD);
  const Int32 around = bc.GetInt32(PRIM_SPHERE_SUB);
  if (around < 3) return nullptr;
  // At least two rings of faces: 24 gives 12 rings, 266 points and 288 polygons; 3 gives 2 rings,
  // 5 points and 6 triangles.
  const Int32 rings = around / 2 < 2 ? 2 : around / 2;
  MeshBuilder m;
  // Point 0 is the top pole, ring points follow ring by ring, and the bottom pole comes last.
  const Int32 top = m.Add(Vector(0, r, 0));
  for (Int32 ring = 1; ring < rings; ++ring) {
    // theta runs down from the top pole and never reaches either pole.
    const Float theta = PI * ring / rings;
    for (Int32 i = 0; i < around; ++i) {
      const Float phi = PI2 * i / around;
      m.Add(Vector(r * std::sin(theta) * std::sin(phi), r * std::cos(theta), r * std::sin(theta) * std::cos(phi)));
    }
  }
  const Int32 bottom = m.Add(Vector(0, -r, 0));
  // i % around wraps i + 1 at a ring's end back to its first point.
  auto ringPoint = [&](Int32 ring, Int32 i) { return 1 + (ring - 1) * around + (i % around); };
  // The sphere is centred on the origin, so the sum of a face's corners points outward.
  auto outward = [&](std::initializer_list<Int32> corners) {
    Vector c;
    for (Int32 k : corners) c += m.points[k];
    return c;
  };
  for (Int32 i = 0; i < around; ++i) {
    const Int32 a = ringPoint(1, i), b = ringPoint(1, i + 1);
    m.Face(top, a, b, b, outward({top, a, b}));
  }
  // Quads join ring and ring + 1, giving rings - 2 bands; none when rings is 2.
  for (Int32 ring = 1; ring + 1 < rings; ++ring) {
    for (Int32 i = 0; i < around; ++i) {
      const Int32 a = ringPoint(ring, i), b = ringPoint(ring, i + 1), c = ringPoint(ring + 1, i + 1),
                  d = ringPoint(ring + 1, i);
      m.Face(a, b, c, d, outward({a, b, c, d}));
    }
  }
  for (Int32 i = 0; i < around; ++i) {
    const Int32 a = ringPoint(rings - 1, i), b = ringPoint(rings - 1, i + 1);
    m.Face(a, b, bottom, bottom, outward({a, b, bottom}));
  }
  return Finish(m);
}

// Lays the grid in the XZ plane at y = 0, centred on the origin, and turns every face to +y.
PolygonObject* Plane(const BaseContainer& bc) {
  const Float w = bc.GetFloat(PRIM_PLANE_WIDTH), h = bc.GetFloat(PRIM_PLANE_HEIGHT);
  const Int32 nw = bc.GetInt32(PRIM_PLANE_SUBW), nh = bc.GetInt32(PRIM_PLANE_SUBH);
  if (nw < 1 || nh < 1) return nullptr;
  MeshBuilder m;
  for (Int32 k = 0; k <= nh; ++k)
    for (Int32 i = 0; i <= nw; ++i) m.Add(Vector(w * (Float(i) / nw - 0.5), 0.0, h * (Float(k) / nh - 0.5)));
  // Matches the row-by-row order in which the points were added.
  auto at = [&](Int32 i, Int32 k) { return k * (nw + 1) + i; };
  for (Int32 k = 0; k < nh; ++k)
    for (Int32 i = 0; i < nw; ++i) m.Face(at(i, k), at(i + 1, k), at(i + 1, k + 1), at(i, k + 1), Vector(0, 1, 0));
  return Finish(m);
}
}  // namespace

Bool IsPrimitiveType(Int32 type) { return type == Ocube || type == Osphere || type == Oplane; }

// Answers a new mesh for a cube, sphere or plane; null for a null object, another type or too few
// subdivisions.
PolygonObject* BuildPrimitiveMesh(const BaseObject* op) {
  (void)registered;
  if (!op) return nullptr;
  switch (op->GetType()) {
    case Ocube: return Cube(*op->GetDataInstance());
    case Osphere: return Sphere(*op->GetDataInstance());
    case Oplane: return Plane(*op->GetDataInstance());
    default: return nullptr;
  }
}

Bool PrimitiveMeshSize(const BaseObject* op, Int32& points, Int32& polygons) {
  // Both counts are zeroed first, so they read 0 whenever this answers false.
  points = polygons = 0;
  if (!op) return false;
  const BaseContainer& bc = *op->GetDataInstance();
  switch (op->GetType()) {
    case Ocube: {
      const Int64 x = bc.GetInt32(PRIM_CUBE_SUBX), y = bc.GetInt32(PRIM_CUBE_SUBY), z = bc.GetInt32(PRIM_CUBE_SUBZ);
      if (x < 1 || y < 1 || z < 1) return false;
      points = static_cast<Int32>((x + 1) * (y + 1) * (z + 1) - (x - 1) * (y - 1) * (z - 1));
      polygons = static_cast<Int32>(2 * (x * y + y * z + x * z));
      return true;
    }
    case Osphere: {
      const Int32 around = bc.GetInt32(PRIM_SPHERE_SUB);
      if (around < 3) return false;
      // Mirrors Sphere: two poles plus rings - 1 rings of around points, and around faces in each
      // ring of faces, pole triangles included.
      const Int32 rings = around / 2 < 2 ? 2 : around / 2;
      points = 2 + (rings - 1) * around;
      polygons = rings * around;
      return true;
    }
    case Oplane: {
      const Int32 w = bc.GetInt32(PRIM_PLANE_SUBW), h = bc.GetInt32(PRIM_PLANE_SUBH);
      if (w < 1 || h < 1) return false;
      points = (w + 1) * (h + 1);
      polygons = w * h;
      return true;
    }
    default: return false;
  }
}
