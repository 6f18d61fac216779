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

  // ---- parameter interface, enabling, buttons and messages (VantorelInterface.cpp, VantorelEnabling.cpp,
  //      VantorelMessages.cpp) ----
  // Builds every tab, group and entry of the attribute manager from the current parameter values.
  bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  // Greys out the parameters that have no effect in the current settings.
  bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  // Hands the bitmap buttons their button value.
  bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
  // The dice buttons: a new random seed, undoable.
  bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;
  // Command buttons, link drop checks and button images.
  bool Message(GeListNode* node, Int32 type, void* data) override;

  // ---- change detection (VantorelDirty.cpp) ----
  // The host's dirty check: marks the object's data and cache dirty when ScanForChanges finds a change.
  void CheckDirty(BaseObject* op, BaseDocument* doc) override;
  // Compares what the output depends on (animated frame, field list, Matrix clones, links, sources, the
  // generator's own dirty count and placement) with what the previous scan recorded, records the new state and
  // answers whether anything differed. lastOpDirty is only read: the build stores it.
  Bool ScanForChanges(BaseObject* op, BaseDocument* doc);
  // Appends first, its subtree and every following sibling with its subtree, depth-first pre-order.
  static void CollectHierarchy(BaseObject* first, BaseArray<BaseObject*>& array);

  // ---- spline output (VantorelOutput.cpp) ----
  // The normal output: one spline with a segment per path that has points. None in explode mode.
  SplineObject* GetContour(BaseObject* op, BaseDocument* doc, Float lod, BaseThread* bt) override;
  // Registers what the output depends on; in explode mode answers a Null of one spline per path (or the
  // existing cache when nothing changed), otherwise none.
  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override;
  // Turns the paths of one build into the output: a spline, or in explode mode a Null of splines. May append
  // the parking points to empty paths. The caller owns pathList and the answer.
  BaseObject* BuildSplineFromPaths(BaseObject* op, PathList& pathList, const BaseContainer* bc, BaseDocument* doc);
  // Where the output requests take their paths from: the build. A preview host or a test may put known paths
  // in place by overriding it.
  virtual PathList ProducePaths(BaseObject* op, BaseDocument* doc);

  // ---- viewport drawing (VantorelDraw.cpp) ----
  // Draws the guides of the last build in the handles pass: surface points and the clone axis lines.
  DRAWRESULT Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh) override;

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
