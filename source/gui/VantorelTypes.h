// Values that one build of the generator passes between its stages: the emitters and the collision set.
#pragma once

#include "c4d.h"

// One entry per emitter in every array, in emitter order; local to one build.
struct EmitterSet {
  BaseArray<Vector> positions;      // origin, world space
  BaseArray<Matrix> rotations;      // global matrix with zero offset; axes keep their lengths
  BaseArray<Vector> upVectors;      // world space, not normalised
  BaseArray<Float> fieldWeights;    // 1.0 without a field
  BaseArray<Float> endLengths;      // length budget, start offset included
  BaseArray<Int32> endCounts;       // bounce budget, start offset included
  BaseArray<Float> startOffsets;    // length cut from the start of the path
  BaseArray<Int32> startOffsetCounts;  // points cut from the start of the path
  Int32 Count() const { return static_cast<Int32>(positions.GetCount()); }
};

// The geometry the paths can hit during one build. The three clone lists and the ray colliders are owned: the
// build frees them at its end, and the set frees whatever it still holds when it goes, so that a build that stops
// early loses nothing.
struct ColliderSet {
  ColliderSet() = default;
  ColliderSet(const ColliderSet&) = delete;
  ColliderSet& operator=(const ColliderSet&) = delete;
  ~ColliderSet() { Release(); }
  // Frees the ray colliders and every clone, each once, and empties the set.
  void Release() noexcept;

  BaseArray<BaseObject*> sourceClones;
  BaseArray<BaseObject*> terminatorClones;  // terminator copies, then the shells made from them
  BaseArray<BaseObject*> shellClones;       // shells made from source copies
  BaseArray<BaseObject*> colliderObjects;   // every object a ray can hit, in collider order (not owned)
  BaseArray<GeRayCollider*> rayColliders;   // one per entry of colliderObjects
  BaseArray<Int32> selectionColliders;      // indices of the colliders restricted to the polygon selection
  BaseArray<UChar> selectedPolygons;        // one byte per polygon, 1 = selected
};
