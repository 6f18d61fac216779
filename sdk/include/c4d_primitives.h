// Parametric primitives of the stand-in host: cube, sphere and plane. They are generator objects: their
// settings live in their container, and the host builds their polygon cache from those settings.
#pragma once

#include "c4d_pointobject.h"

enum : Int32 {
  Ocube = 5159,
  Osphere = 5160,
  Oplane = 5168,
};

// Settings of the primitives (container ids).
enum : Int32 {
  PRIM_CUBE_LEN = 1100,     // Vector: edge lengths, default (200, 200, 200)
  PRIM_CUBE_SUBX = 1101,    // Int32: segments along X, default 1
  PRIM_CUBE_SUBY = 1102,    // Int32: segments along Y, default 1
  PRIM_CUBE_SUBZ = 1103,    // Int32: segments along Z, default 1
  PRIM_SPHERE_RAD = 1110,   // Float: radius, default 100
  PRIM_SPHERE_SUB = 1111,   // Int32: segments around the Y axis, default 24 (half as many from pole to pole)
  PRIM_PLANE_WIDTH = 1120,  // Float: extent along X, default 400
  PRIM_PLANE_HEIGHT = 1121, // Float: extent along Z, default 400
  PRIM_PLANE_SUBW = 1122,   // Int32: segments along X, default 1
  PRIM_PLANE_SUBH = 1123,   // Int32: segments along Z, default 1
};

// Is the type one of the primitives above?
SDK_EXPORT Bool IsPrimitiveType(Int32 type);

// The polygon mesh of a primitive, built from its settings and centred on its origin: a closed surface for the
// cube and the sphere (neighbouring polygons share their points) and a grid facing +Y for the plane. Every
// polygon faces outward: its normal cross(c - a, d - b) points away from the solid (up for the plane). Null for
// an object of another type or for settings that describe no surface (a segment count below 1, or below 3 around
// the sphere). The caller owns the mesh.
SDK_EXPORT PolygonObject* BuildPrimitiveMesh(const BaseObject* op);

// The numbers of points and polygons that BuildPrimitiveMesh makes; false when it makes none.
SDK_EXPORT Bool PrimitiveMeshSize(const BaseObject* op, Int32& points, Int32& polygons);
