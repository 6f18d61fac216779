#include "lib_geom_bilinear.h"

#include <cmath>

#include "lib_geom_containment.h"

namespace {
Vector2d XY(const Vector& v) { return Vector2d(v.x, v.y); }

// Candidate of the 2D solver: in range when both values lie in [-1e-4, 1.0001].
struct UV {
  Float u = 0.0, v = 0.0;
  bool InRange() const { return u >= -1e-4 && u <= 1.0001 && v >= -1e-4 && v <= 1.0001; }
};

Float Clamp01(Float x) {
  if (x < 0.0) x = 0.0;
  if (x > 1.0) x = 1.0;
  return x;
}

// The roots (-b - sqrt(D)) / 2a and (-b + sqrt(D)) / 2a of a x^2 + b x + c, D = b^2 - 4ac, with a D at or
// below 0 (or NaN) counting as 0. The root whose textbook form subtracts nearly equal values is taken from the
// product of the roots (c / a) instead, so a leading term near 0 (a quad close to a trapezoid) gives the finite
// root accurately instead of cancelling it away.
void QuadraticRoots(Float a, Float b, Float c, Float D, Float& rootMinus, Float& rootPlus) {
  if (!(D > 0.0)) {
    rootMinus = rootPlus = -b / (2.0 * a);
    return;
  }
  const Float s = std::sqrt(D);
  if (b >= 0.0) {
    const Float q = -0.5 * (b + s);  // (-b - s) / 2, never 0 here
    rootMinus = q / a;
    rootPlus = c / q;
  } else {
    const Float q = 0.5 * (s - b);  // (-b + s) / 2
    rootPlus = q / a;
    rootMinus = c / q;
  }
}

// Distance of u from [0, 1] as the choice between two roots measures it.
Float OutsideBy(Float u) { return u < 0.0 ? -u : u - 1.0; }

// The relation q = w * a + o * (b + w * c) between the two coordinates of F: for a known w it is linear in o with
// the divisor b + w c, of which the larger component gives o. The divisor vanishes (in both components, or up to
// the rounding of a quad whose edge at w has collapsed) when every o gives the same point; o is then unknown and
// the answer is false.
bool OtherCoordinate(const Vector2d& q, Float w, const Vector2d& a, const Vector2d& b, const Vector2d& c, Float scale,
                     Float& o) {
  const Float dx = b.x + w * c.x;
  const Float dy = b.y + w * c.y;
  const bool useX = std::fabs(dx) >= std::fabs(dy);
  const Float d = useX ? dx : dy;
  if (!(std::fabs(d) > 1e-12 * scale)) {
    o = 0.0;
    return false;
  }
  o = useX ? (q.x - w * a.x) / dx : (q.y - w * a.y) / dy;
  return true;
}

// The two candidates (w, o) of q = w a + o (b + w g): w from cross(a, g) w^2 + (cross(a, b) - cross(q, g)) w
// - cross(q, b) = 0 (linear when its leading term is 0, then both candidates are its one root), o from the
// relation. 'known' tells for each candidate whether the relation gave o. False when there is no root at all.
bool SolveOneWay(const Vector2d& q, const Vector2d& a, const Vector2d& b, const Vector2d& g, Float scale, Float w[2],
                 Float o[2], bool known[2]) {
  const Float qa = Cross(a, g), qb = Cross(a, b) - Cross(q, g), qc = -Cross(q, b);
  if (qa != 0.0) {
    QuadraticRoots(qa, qb, qc, qb * qb - 4.0 * qa * qc, w[0], w[1]);
  } else if (qb != 0.0) {
    w[0] = w[1] = -qc / qb;
  } else {
    return false;
  }
  for (int i = 0; i < 2; ++i) known[i] = OtherCoordinate(q, w[i], a, b, g, scale, o[i]);
  return true;
}

// The candidate of two whose values lie in the square, else the one nearer to it in its first value; A on a tie.
const UV& ChooseCandidate(const UV& A, const UV& B) {
  if (A.InRange()) return A;
  if (B.InRange()) return B;
  return OutsideBy(B.u) < OutsideBy(A.u) ? B : A;
}

// The u residual of QuadInverseBilinearU: |p x e|^2 as |(p.e)^2 - |p|^2 |e|^2|; the largest Float outside
// the candidate window.
Float Residual(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3, const Vector& P, Float r) {
  if (!(r > -0.001 && r < 1.001)) return kGeomMaxFloat;
  const Vector e0 = Q0 + (Q1 - Q0) * r;
  const Vector e1 = Q3 + (Q2 - Q3) * r;
  const Vector p = P - e0, e = e1 - e0;
  const Float pe = Dot(p, e);
  return std::fabs(pe * pe - p.GetSquaredLength() * e.GetSquaredLength());
}
}  // namespace

Vector BilinearInterpolate(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3, Float u, Float v) {
  return (Q0 * (1.0 - u) + Q1 * u) * (1.0 - v) + (Q2 * u + Q3 * (1.0 - u)) * v;
}

void ProjectQuadTo2D(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3, const Vector& P,
                     Vector2d& Q0p, Vector2d& Q1p, Vector2d& Q2p, Vector2d& Q3p, Vector2d& Pp) {
  const Vector N = (Cross(Q1 - Q0, Q2 - Q0) + Cross(Q2 - Q0, Q3 - Q2)) * 0.5;
  const Float ax = std::fabs(N.x), ay = std::fabs(N.y), az = std::fabs(N.z);
  Vector2d (*keep)(const Vector&);
  if (ax > ay && ax > az) {
    keep = [](const Vector& v) { return Vector2d(v.y, v.z); };
  } else if (ay > ax && ay > az) {
    keep = [](const Vector& v) { return Vector2d(v.x, v.z); };
  } else {
    keep = [](const Vector& v) { return Vector2d(v.x, v.y); };
  }
  Q0p = keep(Q0);
  Q1p = keep(Q1);
  Q2p = keep(Q2);
  Q3p = keep(Q3);
  Pp = keep(P);
}

Bool SolveBilinearU2D(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3, const Vector& P,
                      Float& u1, Float& u2, Bool retry) {
  const Vector2d q0 = XY(Q0), q1 = XY(Q1), q2 = XY(Q2), q3 = XY(Q3), p = XY(P);
  const Float a = Cross(q0 - q1, q2 - q3);
  const Float b = Cross(p - q0, q0 - q1 + q2 - q3) + Cross(q0 - q1, q3 - q0);
  const Float c = Cross(p - q0, q3 - q0);
  if (a == 0.0) {
    if (!retry) return false;
    // A parallelogram-like projection makes the equation linear; nudging the corners keeps the quadratic form.
    const Vector m(1e-6);
    return SolveBilinearU2D(Q0 - m, Q1 + m, Q2 - m, Q3 + m, P, u1, u2, false);
  }
  const Float D = b * b - 4.0 * a * c;
  if (D < -1e-4) {
    u1 = 0.0;
    u2 = 0.0;
    return true;
  }
  Float r1 = 0.0, r2 = 0.0;
  QuadraticRoots(a, b, c, D, r1, r2);
  u1 = Clamp01(r1);
  u2 = Clamp01(r2);
  return true;
}

Float QuadInverseBilinearU(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3, const Vector& P) {
  // The three axis projections, the first named coordinate taking the role of x: (x, y), (z, y), (x, z).
  auto zy = [](const Vector& v) { return Vector(v.z, v.y, 0.0); };
  auto xz = [](const Vector& v) { return Vector(v.x, v.z, 0.0); };
  struct Projection {
    bool present = false;
    Float u[2] = {0.0, 0.0};
    Float residual[2] = {kGeomMaxFloat, kGeomMaxFloat};
  } proj[3];
  proj[0].present = SolveBilinearU2D(Q0, Q1, Q2, Q3, P, proj[0].u[0], proj[0].u[1], true);
  proj[1].present = SolveBilinearU2D(zy(Q0), zy(Q1), zy(Q2), zy(Q3), zy(P), proj[1].u[0], proj[1].u[1], true);
  proj[2].present = SolveBilinearU2D(xz(Q0), xz(Q1), xz(Q2), xz(Q3), xz(P), proj[2].u[0], proj[2].u[1], true);

  for (Projection& pr : proj) {
    if (!pr.present) continue;
    for (int c = 0; c < 2; ++c) {
      pr.residual[c] = Residual(Q0, Q1, Q2, Q3, P, pr.u[c]);
      if (pr.residual[c] < 1e-5) return pr.u[c];
    }
  }

  // Each projection's best candidate, then the projection whose best is strictly below all others; failing
  // that, the last projection that has candidates.
  Float bestU[3], bestR[3];
  int last = -1;
  for (int i = 0; i < 3; ++i) {
    const bool second = proj[i].residual[1] < proj[i].residual[0];
    bestU[i] = proj[i].u[second ? 1 : 0];
    bestR[i] = proj[i].residual[second ? 1 : 0];
    if (proj[i].present) last = i;
  }
  if (last < 0) return 0.0;
  for (int i = 0; i < 3; ++i) {
    if (!proj[i].present) continue;
    bool strictlyBest = true;
    for (int j = 0; j < 3; ++j)
      if (j != i && proj[j].present && !(bestR[i] < bestR[j])) strictlyBest = false;
    if (strictlyBest) return bestU[i];
  }
  return bestU[last];
}

Bool QuadInverseBilinear(const Vector& P, const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3,
                         Bool isQuad, Float& u, Float& v, Float eps) {
  u = -kGeomMaxFloat;
  v = -kGeomMaxFloat;
  if (!isQuad) {
    const Vector2d w = BarycentricUV(P, Q0, Q1, Q2);
    u = w.x;
    v = w.y;
  } else {
    auto flat = [](const Vector& p) { return Vector(p.x, p.y, 0.0); };
    const Vector p = flat(P), q0 = flat(Q0), q1 = flat(Q1), q2 = flat(Q2), q3 = flat(Q3);
    u = QuadInverseBilinearU(q0, q1, q2, q3, p);
    const Vector e0 = q0 + (q1 - q0) * u;
    const Vector e1 = q3 + (q2 - q3) * u;
    const Vector e = e1 - e0;
    const Float len2 = e.GetSquaredLength();
    v = len2 == 0.0 ? 0.0 : Dot(p - e0, e) / len2;
  }
  return 0.0 <= u && u <= 1.0 + eps && 0.0 <= v && v <= 1.0 + eps;
}

void SolveInverseBilinear2D(const Vector2d& Q0, const Vector2d& Q1, const Vector2d& Q2, const Vector2d& Q3,
                            const Vector2d& P, Vector2d& uv) {
  const Vector2d q = P - Q0;
  const Vector2d e1 = Q1 - Q0, e2 = Q3 - Q0, g = Q0 - Q1 + Q2 - Q3;
  // The size of the quad, against which a divisor counts as vanished.
  const Float scale = std::fabs(e1.x) + std::fabs(e1.y) + std::fabs(e2.x) + std::fabs(e2.y) + std::fabs(g.x) +
                      std::fabs(g.y);
  // The candidates of q = u e1 + v (e2 + u g), u first, and of q = v e2 + u (e1 + v g), v first, as (u, v).
  auto solveU = [&](UV c[2], bool known[2]) {
    Float w[2], o[2];
    if (!SolveOneWay(q, e1, e2, g, scale, w, o, known)) return false;
    for (int i = 0; i < 2; ++i) c[i] = UV{w[i], o[i]};
    return true;
  };
  auto solveV = [&](UV c[2], bool known[2]) {
    Float w[2], o[2];
    if (!SolveOneWay(q, e2, e1, g, scale, w, o, known)) return false;
    for (int i = 0; i < 2; ++i) c[i] = UV{o[i], w[i]};
    return true;
  };
  UV cand[2];
  bool known[2] = {true, true};
  // The second coordinate comes from whichever component of its linear relation is well conditioned, so a
  // quadratic case is usable whenever its own leading term is non-zero.
  const bool uFirst = Cross(g, e1) != 0.0;
  if (uFirst || Cross(g, e2) != 0.0) {
    if (uFirst) solveU(cand, known);
    else solveV(cand, known);
    // A root at which the relation's divisor vanishes lies on a collapsed edge of the quad (a triangle stored as a
    // quad): the relation cannot give the other coordinate there, and the root is usually not P's at all. Such a
    // candidate is taken from the other relation, whose divisor does not vanish.
    if (!known[0] || !known[1]) {
      UV other[2];
      bool otherKnown[2] = {false, false};
      const bool solved = uFirst ? solveV(other, otherKnown) : solveU(other, otherKnown);
      if (solved && (otherKnown[0] || otherKnown[1])) {
        const UV& best = otherKnown[0] && otherKnown[1] ? ChooseCandidate(other[0], other[1])
                                                        : other[otherKnown[0] ? 0 : 1];
        for (int i = 0; i < 2; ++i)
          if (!known[i]) cand[i] = best;
      }
    }
  } else {
    const Float k = Cross(e1, e2);
    if (k != 0.0) {
      cand[0].u = Cross(q, e2) / k;
      cand[0].v = Cross(e1, q) / k;
    } else if (e1.GetLength() > 0.0) {
      cand[0].u = cand[0].v = q.GetLength() / e1.GetLength();
    } else {
      uv = Vector2d(0.0, 0.0);
      return;
    }
    cand[1] = cand[0];
  }
  const UV& chosen = ChooseCandidate(cand[0], cand[1]);
  uv = Vector2d(Clamp01(chosen.u), Clamp01(chosen.v));
}

void NewtonInverseBilinear2D(const Vector2d& Q0, const Vector2d& Q1, const Vector2d& Q2, const Vector2d& Q3,
                             const Vector2d& P, Int32 iterations, Vector2d& uv) {
  Float u = 0.5, v = 0.5;
  for (Int32 i = 0; i < iterations; ++i) {
    const Vector2d Fu = (Q1 - Q0) * (1.0 - v) + (Q2 - Q3) * v;
    const Vector2d Fv = (Q3 - Q0) * (1.0 - u) + (Q2 - Q1) * u;
    const Float det = Cross(Fu, Fv);
    if (std::fabs(det) < 1e-12) return;
    const Vector2d F = (Q0 * (1.0 - u) + Q1 * u) * (1.0 - v) + (Q2 * u + Q3 * (1.0 - u)) * v;
    const Vector2d r = F - P;
    const Float du = (Fv.y * r.x - Fv.x * r.y) / det;
    const Float dv = (Fu.x * r.y - Fu.y * r.x) / det;
    u = Clamp01(u - du);
    v = Clamp01(v - dv);
  }
  uv = Vector2d(u, v);
}

void QuadInverseBilinearAnalytic(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3,
                                 const Vector& P, Vector2d& uv) {
  Vector2d q0, q1, q2, q3, p;
  ProjectQuadTo2D(Q0, Q1, Q2, Q3, P, q0, q1, q2, q3, p);
  SolveInverseBilinear2D(q0, q1, q2, q3, p, uv);
}

void QuadInverseBilinearNewton(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3,
                               const Vector& P, Int32 iterations, Vector2d& uv) {
  Vector2d q0, q1, q2, q3, p;
  ProjectQuadTo2D(Q0, Q1, Q2, Q3, P, q0, q1, q2, q3, p);
  NewtonInverseBilinear2D(q0, q1, q2, q3, p, iterations, uv);
}
