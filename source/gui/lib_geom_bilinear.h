// Geometry routine library: the bilinear map of a quad onto its unit square and three ways back from a point
// to (u, v). The quad Q0, Q1, Q2, Q3 is in ring order and maps as F(u, v) = E0(u) + v (E1(u) - E0(u)) with
// E0(u) = Q0 + u (Q1 - Q0) and E1(u) = Q3 + u (Q2 - Q3): F(0, 0) = Q0, F(1, 0) = Q1, F(1, 1) = Q2,
// F(0, 1) = Q3. (u, v) pairs are Vector2d (x = u, y = v).
#pragma once

#include "lib_geom_conventions.h"

// F(u, v): ((1 - u) Q0 + u Q1)(1 - v) + (u Q2 + (1 - u) Q3) v.
Vector BilinearInterpolate(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3, Float u, Float v);

// Drops the dominant axis of the quad's area vector, keeping (y, z) for x, (x, z) for y, and (x, y) for z and
// for every tie (a tie between x and y keeps (x, y)).
//
// Outputs:
//   Q0p, Q1p, Q2p, Q3p, Pp  the kept coordinates of Q0 .. Q3 and P, in that order
void ProjectQuadTo2D(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3, const Vector& P,
                     Vector2d& Q0p, Vector2d& Q1p, Vector2d& Q2p, Vector2d& Q3p, Vector2d& Pp);

// The u candidates of P in the quad, from the x and y of the inputs: the roots of
// cross(P - E0(u), E1(u) - E0(u)) = 0, a quadratic in u.
//
// Inputs:
//   Q0 .. Q3, P  quad and point (z ignored)
//   retry        when the quadratic term is exactly 0, solve once more with the corners moved by 1e-6
//                (Q0 - 1e-6, Q1 + 1e-6, Q2 - 1e-6, Q3 + 1e-6 in every component)
// Outputs:
//   u1, u2  the roots (-b - sqrt(D)) / 2a and (-b + sqrt(D)) / 2a, each limited to [0, 1]; both 0 when the
//           discriminant D is below -1e-4 (a discriminant just below 0 counts as 0)
// Returns whether u1 and u2 were written: false, leaving them untouched, when the quadratic term is 0 (also
// after the retry).
Bool SolveBilinearU2D(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3, const Vector& P,
                      Float& u1, Float& u2, Bool retry);

// The u of P in a quad that need not be planar: SolveBilinearU2D in the (x, y), (z, y) and (x, z)
// projections; a candidate is scored by |p x e|^2 with p = P - E0(u), e = E1(u) - E0(u) in 3D (only
// candidates in (-0.001, 1.001) are scored). The first candidate scoring below 1e-5 wins; otherwise the
// projection whose best score is strictly below the others'; otherwise the last projection. A projection in
// which SolveBilinearU2D finds no candidates takes no part; when none has candidates the answer is 0.
Float QuadInverseBilinearU(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3, const Vector& P);

// (u, v) of P in a quad, or in the triangle (Q0, Q1, Q2).
//
// Inputs:
//   P         point
//   Q0 .. Q3  corners (Q3 unused for a triangle)
//   isQuad    quad: only x and y count (u from QuadInverseBilinearU, v by projecting onto E0(u)-E1(u));
//             triangle: u = weight of Q2, v = weight of Q1 (BarycentricUV)
//   eps       upper tolerance: u and v may reach 1 + eps, but not below 0
// Outputs:
//   u, v  written in every case
// Returns 0 <= u <= 1 + eps and 0 <= v <= 1 + eps (no test of u + v for a triangle).
Bool QuadInverseBilinear(const Vector& P, const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3,
                         Bool isQuad, Float& u, Float& v, Float eps);

// Closed-form (u, v) of P in a 2D quad, each limited to [0, 1]. With e1 = Q1 - Q0, e2 = Q3 - Q0 and
// g = Q0 - Q1 + Q2 - Q3: u from a quadratic when cross(g, e1) is not 0, else v from one when cross(g, e2) is
// not 0 (the other coordinate from whichever component of the linear relation has the larger divisor), else
// the parallelogram solution. Of two roots the one inside the square (within 1e-4) wins, else the one nearer
// to it in u. A quad whose edges e1 and e2 are parallel and e1 is zero answers (0, 0).
void SolveInverseBilinear2D(const Vector2d& Q0, const Vector2d& Q1, const Vector2d& Q2, const Vector2d& Q3,
                            const Vector2d& P, Vector2d& uv);

// Newton iteration for (u, v) of P in a 2D quad from (0.5, 0.5), each step limited to [0, 1].
//
// Inputs:
//   iterations  number of steps (none when <= 0)
// Outputs:
//   uv  the result; left untouched when a step meets a Jacobian determinant below 1e-12 in size
void NewtonInverseBilinear2D(const Vector2d& Q0, const Vector2d& Q1, const Vector2d& Q2, const Vector2d& Q3,
                             const Vector2d& P, Int32 iterations, Vector2d& uv);

// ProjectQuadTo2D, then SolveInverseBilinear2D.
void QuadInverseBilinearAnalytic(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3,
                                 const Vector& P, Vector2d& uv);
// ProjectQuadTo2D, then NewtonInverseBilinear2D with the given iterations.
void QuadInverseBilinearNewton(const Vector& Q0, const Vector& Q1, const Vector& Q2, const Vector& Q3,
                               const Vector& P, Int32 iterations, Vector2d& uv);
