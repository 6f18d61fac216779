// Value types of the stand-in host SDK: scalars, 2D and 3D vectors and the affine matrix.
#pragma once

#include <cmath>
#include <cstdint>

using Float = double;
using Float32 = float;
using Int32 = std::int32_t;
using Int64 = std::int64_t;
using UInt32 = std::uint32_t;
using UInt64 = std::uint64_t;
using Int = std::int64_t;
using Bool = bool;
using UChar = unsigned char;

#define SDK_EXPORT __attribute__((visibility("default")))

constexpr Float PI = 3.14159265358979323846;
constexpr Float PI05 = PI * 0.5;
constexpr Float PI2 = PI * 2.0;

inline Float DegToRad(Float d) { return d * (PI / 180.0); }
inline Float RadToDeg(Float r) { return r * (180.0 / PI); }

// Three 64-bit coordinates; the host's vector.
struct Vector {
  Float x = 0, y = 0, z = 0;
  constexpr Vector() = default;
  constexpr explicit Vector(Float v) : x(v), y(v), z(v) {}
  constexpr Vector(Float ax, Float ay, Float az) : x(ax), y(ay), z(az) {}

  constexpr Vector operator+(const Vector& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector operator-(const Vector& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector operator-() const { return {-x, -y, -z}; }
  constexpr Vector operator*(Float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector operator/(Float s) const { return {x / s, y / s, z / s}; }
  Vector& operator+=(const Vector& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector& operator-=(const Vector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector& operator*=(Float s) { x *= s; y *= s; z *= s; return *this; }
  Vector& operator/=(Float s) { x /= s; y /= s; z /= s; return *this; }
  constexpr bool operator==(const Vector& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const Vector& o) const { return !(*this == o); }

  Float GetLength() const { return std::sqrt(x * x + y * y + z * z); }
  Float GetSquaredLength() const { return x * x + y * y + z * z; }
  // The zero vector normalises to itself.
  Vector GetNormalized() const {
    Float l = GetLength();
    return l > 0.0 ? Vector(x / l, y / l, z / l) : Vector();
  }
  void Normalize() { *this = GetNormalized(); }
  bool IsZero() const { return x == 0.0 && y == 0.0 && z == 0.0; }
};

inline constexpr Vector operator*(Float s, const Vector& v) { return v * s; }
inline constexpr Float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vector Cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vector Normalize(const Vector& v) { return v.GetNormalized(); }
inline Float Len(const Vector& v) { return v.GetLength(); }

// Two 64-bit coordinates; the host's 2D vector.
struct Vector2d {
  Float x = 0, y = 0;
  constexpr Vector2d() = default;
  constexpr Vector2d(Float ax, Float ay) : x(ax), y(ay) {}
  constexpr Vector2d operator+(const Vector2d& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2d operator-(const Vector2d& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2d operator-() const { return {-x, -y}; }
  constexpr Vector2d operator*(Float s) const { return {x * s, y * s}; }
  constexpr Vector2d operator/(Float s) const { return {x / s, y / s}; }
  Vector2d& operator+=(const Vector2d& o) { x += o.x; y += o.y; return *this; }
  Vector2d& operator-=(const Vector2d& o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vector2d& o) const { return x == o.x && y == o.y; }
  Float GetLength() const { return std::sqrt(x * x + y * y); }
  Float GetSquaredLength() const { return x * x + y * y; }
  Vector2d GetNormalized() const {
    Float l = GetLength();
    return l > 0.0 ? Vector2d(x / l, y / l) : Vector2d();
  }
};
inline constexpr Vector2d operator*(Float s, const Vector2d& v) { return v * s; }
inline constexpr Float Dot(const Vector2d& a, const Vector2d& b) { return a.x * b.x + a.y * b.y; }
// z of the 3D cross product of (a, 0) and (b, 0).
inline constexpr Float Cross(const Vector2d& a, const Vector2d& b) { return a.x * b.y - a.y * b.x; }

// Affine matrix: offset, then the X, Y and Z axes. A point p maps to off + p.x*v1 + p.y*v2 + p.z*v3.
struct Matrix {
  Vector off{0, 0, 0};
  Vector v1{1, 0, 0};
  Vector v2{0, 1, 0};
  Vector v3{0, 0, 1};
  constexpr Matrix() = default;
  constexpr Matrix(const Vector& o, const Vector& x, const Vector& y, const Vector& z) : off(o), v1(x), v2(y), v3(z) {}

  // Full transform of a point.
  constexpr Vector operator*(const Vector& p) const { return off + v1 * p.x + v2 * p.y + v3 * p.z; }
  // Transform of a direction: the offset is left out.
  constexpr Vector TransformVector(const Vector& d) const { return v1 * d.x + v2 * d.y + v3 * d.z; }
  // Composition: (a * b) * p == a * (b * p).
  constexpr Matrix operator*(const Matrix& b) const {
    return Matrix((*this) * b.off, TransformVector(b.v1), TransformVector(b.v2), TransformVector(b.v3));
  }
  constexpr bool operator==(const Matrix& o) const { return off == o.off && v1 == o.v1 && v2 == o.v2 && v3 == o.v3; }
  constexpr bool operator!=(const Matrix& o) const { return !(*this == o); }
  // The host's inverse: the identity for a singular matrix.
  Matrix operator~() const;
  Matrix GetTensorMatrix() const;  // rotation/scale part only (offset zero)
  Float Det() const { return Dot(v1, Cross(v2, v3)); }
};

inline Matrix Matrix::GetTensorMatrix() const { return Matrix(Vector(), v1, v2, v3); }

inline Matrix Matrix::operator~() const {
  const Float det = Det();
  if (det == 0.0 || !std::isfinite(det)) return Matrix();
  // Rows of the inverse of the 3x3 part are the cross products of the columns over det.
  const Vector r1 = Cross(v2, v3) / det;
  const Vector r2 = Cross(v3, v1) / det;
  const Vector r3 = Cross(v1, v2) / det;
  Matrix inv(Vector(), Vector(r1.x, r2.x, r3.x), Vector(r1.y, r2.y, r3.y), Vector(r1.z, r2.z, r3.z));
  inv.off = -inv.TransformVector(off);
  return inv;
}

// Host math helpers.
inline Vector ReflectRay(const Vector& v, const Vector& n) { return v - n * (2.0 * Dot(v, n)); }

// Rotation about an axis (normalised here) by an angle, in the host's left-handed sense: v maps to
// v*cos(w) + (v x a)*sin(w) + a*(a.v)*(1 - cos(w)). The identity for a zero axis.
inline Matrix RotAxisToMatrix(const Vector& axis, Float angle) {
  const Vector a = axis.GetNormalized();
  if (a.IsZero()) return Matrix();
  const Float c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  auto col = [&](const Vector& e) { return e * c + Cross(e, a) * s + a * (Dot(a, e) * t); };
  return Matrix(Vector(), col(Vector(1, 0, 0)), col(Vector(0, 1, 0)), col(Vector(0, 0, 1)));
}

// Rotations about the world axes in the host's left-handed sense (the same as RotAxisToMatrix): a positive
// angle about Y turns +Z towards -X, about X turns +Z towards +Y, about Z turns +X towards -Y.
inline Matrix MatrixRotX(Float w) {
  const Float c = std::cos(w), s = std::sin(w);
  return Matrix(Vector(), Vector(1, 0, 0), Vector(0, c, -s), Vector(0, s, c));
}
inline Matrix MatrixRotY(Float w) {
  const Float c = std::cos(w), s = std::sin(w);
  return Matrix(Vector(), Vector(c, 0, s), Vector(0, 1, 0), Vector(-s, 0, c));
}
inline Matrix MatrixRotZ(Float w) {
  const Float c = std::cos(w), s = std::sin(w);
  return Matrix(Vector(), Vector(c, -s, 0), Vector(s, c, 0), Vector(0, 0, 1));
}

inline Matrix HPBToMatrix(const Vector& hpb, Int32 rotationOrder = 6) {
  (void)rotationOrder;  // only the host's default order is offered
  return MatrixRotY(hpb.x) * MatrixRotX(hpb.y) * MatrixRotZ(hpb.z);
}

inline Matrix MatrixScale(const Vector& s) { return Matrix(Vector(), Vector(s.x, 0, 0), Vector(0, s.y, 0), Vector(0, 0, s.z)); }
inline Matrix MatrixMove(const Vector& t) { return Matrix(t, Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)); }

template <typename T>
inline T Clamp(T lo, T hi, T v) { return v < lo ? lo : (v > hi ? hi : v); }
