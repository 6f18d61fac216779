/*
 * Sets an object's local rotation from HPB angles while keeping its position and the length of
 * each axis.
 */
#include "c4d_baseobject.h"

void BaseObject::SetRelRot(const Vector& hpb) {
  const Matrix ml = GetMl();
  const Matrix rotation = HPBToMatrix(hpb);
  relRot_ = hpb;
  SetMl(Matrix(ml.off, rotation.v1 * ml.v1.GetLength(), rotation.v2 * ml.v2.GetLength(),
               rotation.v3 * ml.v3.GetLength()));
}
