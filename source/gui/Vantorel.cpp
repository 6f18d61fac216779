// Creation and destruction of the generator object.
#include "Vantorel.h"

#include <new>

NodeData* QPXVantorel::Alloc() {
  // The host frees the object through its destructor and its own allocator, so it is made in host memory.
  void* storage = NewMemClear(sizeof(QPXVantorel));
  if (!storage) return nullptr;
  try {
    return new (storage) QPXVantorel();
  } catch (...) {
    // Out of memory while the object was being made: no object, and its storage goes back.
    DeleteMem(storage);
    return nullptr;
  }
}

QPXVantorel::QPXVantorel() { fieldSampler = C4D_Falloff::Alloc(); }

QPXVantorel::~QPXVantorel() {
  ForgetLastBuild();
  C4D_Falloff::Free(fieldSampler);
  sourceDirtyCounts.Reset();
}

void QPXVantorel::ForgetLastBuild() noexcept {
  matrixAxisLines.Reset();
  outerSurfacePoints.Reset();
  innerSurfacePoints.Reset();
  cloneColors.Reset();
  cloneMatrices.Reset();
  clonePositions.Reset();
  emitterClones.Reset();
  lastOpDirty = -1;
}
