// The Vantorel generator: an object that traces spline paths bouncing off the polygon surfaces of its sources.
// The class holds the host-facing operations, the path tracer's build, path and bounce steps, and the working
// state they share; the parameters themselves live in the object's container (see VantorelParams.h).
#pragma once

#include "c4d.h"
#include "c4d_falloff.h"
#include "VantorelTypes.h"

// The points of one traced path, in the generator's space; empty when the path produced no point.
using Path = BaseArray<Vector>;
// One Path per emitter, in emitter order.
using PathList = BaseArray<Path>;

// The plug-in id of the generator object.
constexpr Int32 ID_QPXVANTOREL = 1056134;

class QPXVantorel : public ObjectData {
 public:
  static NodeData* Alloc();
  QPXVantorel();
  ~QPXVantorel() override;

  // ---- parameters and defaults (VantorelInit.cpp) ----
  // Writes the starting values of a new generator into its container and prepares the field sampler; false
  // for a null node or when the sampler cannot be prepared.
  bool Init(GeListNode* node) override;

  // ---- change detection (VantorelDirty.cpp) ----

  // ---- spline output (VantorelOutput.cpp) ----

  // ---- viewport drawing (VantorelDraw.cpp) ----

  // ---- build driver, emitters, field weights and budgets (VantorelBuild.cpp, VantorelEmitters.cpp,
  //      VantorelBudgets.cpp) ----
  // One complete build: one Path per emitter (none when the field list parameter is unusable). Its stages are
  // free functions, declared in VantorelBuildStages.h.
  PathList BuildPaths(BaseObject* op, BaseDocument* doc);

  // ---- collision set (VantorelColliders.cpp) ----
  // Gathers the geometry the paths can hit: copies of the sources' and the terminator's polygon geometry with unit
  // axes, moved by the surface offset and doubled into shells, the polygon selection, and one ray collider per
  // collision object. Fills innerSurfacePoints and outerSurfacePoints. The set owns everything it holds until
  // ReleaseColliderSet. Always true.
  Bool BuildColliderSet(BaseObject* op, BaseDocument* doc, const BaseContainer& bc, ColliderSet& set);
  // Frees the ray colliders and every clone of the set, each once, and empties the set.
  void ReleaseColliderSet(ColliderSet& set);

  // ---- path loop (VantorelTracePath.cpp) ----

  // ---- bounce step (VantorelBounce*.cpp) ----


  // ---- working state ----
  // Caches of the change check.
  BaseArray<Int32> sourceDirtyCounts;
  Int32 objectLinkDirty = -1;
  Int32 directionLinkDirty = -1;
  Int32 terminatorDirty = -1;
  Int32 lastFrame = 0;
  // Field sampler: created here, prepared by Init, sampled by the build, its dirty value read by the change check.
  C4D_Falloff* fieldSampler = nullptr;
  // Clone data of the last build (MoGraph emitters).
  BaseArray<Vector> clonePositions;
  BaseArray<Matrix> cloneMatrices;
  Int32 matrixLinkDirty = -1;

  // Per-path state of the tracer: carries one path from bounce to bounce.
  Int32 shortMoveCount = 0;
  Vector referenceNormal;
  Vector olderReferenceNormal;
  Bool nudged = false;
  Vector previousHitPoint;
  Vector lastCandidatePoint;
  Vector lastCandidatePointWorld;
  Int32 firstBounceLatch = 0;

  Int32 lastOpDirty = -1;
  Matrix lastOpMatrix;
  Vector matrixLineColor;
  BaseArray<Vector> cloneColors;
  Int32 fieldListDirty = 0;
  // Compared with what the links give, never dereferenced.
  const BaseObject* lastTerminator = nullptr;
  const BaseObject* lastObjectLink = nullptr;
  const BaseObject* lastDirectionLink = nullptr;
  // Guides for the viewport, in generator space.
  BaseArray<Vector> innerSurfacePoints;
  BaseArray<Vector> outerSurfacePoints;
  BaseArray<Vector> matrixAxisLines;  // in pairs
};
