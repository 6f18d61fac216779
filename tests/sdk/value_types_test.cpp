// The stand-in host's value types and math helpers.
#include <gtest/gtest.h>

#include "c4d.h"

namespace {

void ExpectNear(const Vector& a, const Vector& b, Float eps = 1e-12) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(ValueTypes, NormalisingTheZeroVectorGivesZero) {
  EXPECT_EQ(Vector().GetNormalized(), Vector());
  ExpectNear(Vector(3, 0, 4).GetNormalized(), Vector(0.6, 0, 0.8));
}

TEST(ValueTypes, MatrixTransformAndComposition) {
  const Matrix m(Vector(1, 2, 3), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 2));
  // off + x*v1 + y*v2 + z*v3
  EXPECT_EQ(m * Vector(1, 1, 1), Vector(0, 3, 5));
  const Matrix n = MatrixMove(Vector(5, 0, 0));
  EXPECT_EQ((n * m) * Vector(1, 1, 1), n * (m * Vector(1, 1, 1)));
}

TEST(ValueTypes, InverseUndoesTheTransformAndSingularGivesIdentity) {
  const Matrix m = MatrixMove(Vector(1, -2, 3)) * HPBToMatrix(Vector(0.3, -0.4, 0.5)) * MatrixScale(Vector(2, 3, 4));
  const Vector p(0.7, -1.1, 2.5);
  ExpectNear((~m) * (m * p), p, 1e-12);
  const Matrix singular(Vector(1, 2, 3), Vector(1, 0, 0), Vector(2, 0, 0), Vector(0, 0, 1));
  EXPECT_EQ(~singular, Matrix());
  EXPECT_EQ(~Matrix(Vector(4, 4, 4), Vector(), Vector(), Vector()), Matrix());
}

TEST(ValueTypes, ReflectRayMirrorsAtTheNormal) {
  EXPECT_EQ(ReflectRay(Vector(1, -1, 0), Vector(0, 1, 0)), Vector(1, 1, 0));
  EXPECT_EQ(ReflectRay(Vector(0, 0, -2), Vector(0, 0, 1)), Vector(0, 0, 2));
}

TEST(ValueTypes, RotAxisToMatrixTurnsInTheHostsSense) {
  // v maps to v cos w + (v x a) sin w + a (a.v)(1 - cos w): a quarter turn about +Z takes +X to -Y.
  const Matrix r = RotAxisToMatrix(Vector(0, 0, 1), PI05);
  ExpectNear(r * Vector(1, 0, 0), Vector(0, -1, 0));
  ExpectNear(r * Vector(0, 1, 0), Vector(1, 0, 0));
  // The axis need not be normalised; the axis itself stays fixed.
  const Matrix s = RotAxisToMatrix(Vector(0, 0, 5), 1.0);
  ExpectNear(s * Vector(0, 0, 1), Vector(0, 0, 1));
  // No axis, no turn.
  EXPECT_EQ(RotAxisToMatrix(Vector(), 1.0), Matrix());
}

TEST(ValueTypes, HPBAppliesBankThenPitchThenHeading) {
  const Vector hpb(0.4, -0.7, 1.1);
  const Matrix m = HPBToMatrix(hpb, 6);
  const Vector p(0.3, 0.2, -0.9);
  ExpectNear(m * p, MatrixRotY(hpb.x) * (MatrixRotX(hpb.y) * (MatrixRotZ(hpb.z) * p)));
  // Each axis rotation is the host's rotation about that axis; a positive heading turns +Z towards -X and a
  // positive pitch turns +Z towards +Y.
  ExpectNear(HPBToMatrix(Vector(PI05, 0, 0)) * Vector(0, 0, 1), Vector(-1, 0, 0));
  ExpectNear(HPBToMatrix(Vector(0, PI05, 0)) * Vector(0, 0, 1), Vector(0, 1, 0));
  const Vector q(0.2, -0.5, 0.8);
  ExpectNear(MatrixRotZ(0.9) * q, RotAxisToMatrix(Vector(0, 0, 1), 0.9) * q);
  ExpectNear(MatrixRotX(0.9) * q, RotAxisToMatrix(Vector(1, 0, 0), 0.9) * q);
  ExpectNear(MatrixRotY(0.9) * q, RotAxisToMatrix(Vector(0, 1, 0), 0.9) * q);
}

TEST(ValueTypes, FloatToString) {
  struct Case {
    Float v;
    Int32 before, after;
    char fill;
    const char* expected;
  };
  const Case cases[] = {
      {1.0, -1, 3, ' ', "1"},     {1.5, -1, 3, ' ', "1.5"},   {2.0 / 3.0, -1, 3, ' ', "0.667"},
      {-0.0001, -1, 3, ' ', "0"}, {12.25, 4, 2, ' ', "  12.25"}, {7.0, 3, 0, '0', "007"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToString(c.v, c.before, c.after, false, c.fill).GetStd(), c.expected);
}

TEST(ValueTypes, BaseTimeSecondsAndZeroDenominator) {
  EXPECT_DOUBLE_EQ(BaseTime(45, 30).Get(), 1.5);
  EXPECT_EQ(BaseTime(5, 0).Get(), 0.0);
  EXPECT_EQ(BaseTime(1.5).GetFrame(30), 45);
}

TEST(ValueTypes, FilenameJoinsComponents) {
  EXPECT_EQ((Filename("/a/b") + Filename("res") + Filename("x.png")).GetStd(), "/a/b/res/x.png");
  EXPECT_EQ(Filename("/a/b/m.xdl64").GetDirectory().GetStd(), "/a/b");
}

}  // namespace
