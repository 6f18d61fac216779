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

// Values of a build that the trace takes (VantorelBuildStages.h).
struct TraceParameters;
struct EmitterSeeds;

// The plug-in id of the generator object.
constexpr Int32 ID_QPXVANTOREL = 1056134;

// What the change check remembers between scans (VantorelDirty.cpp), besides the per-source dirty counts. A scan
// works on a copy and stores it whole once it has seen everything it compares, so the values are kept together.
struct ChangeCheckMemory {
  Int32 lastFrame = 0;
  Int32 fieldListDirty = 0;
  Int32 matrixLinkDirty = -1;
  Int32 terminatorDirty = -1;
  Int32 objectLinkDirty = -1;
  Int32 directionLinkDirty = -1;
  // Compared with what the links give, never dereferenced.
  const BaseObject* lastTerminator = nullptr;
  const BaseObject* lastObjectLink = nullptr;
  const BaseObject* lastDirectionLink = nullptr;
  Matrix lastOpMatrix;
};

// The change check's memory is a base, so that its values read as the generator's own (gen.lastFrame).
class QPXVantorel : public ObjectData, public ChangeCheckMemory {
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
  // answers whether anything differed. lastOpDirty is only read: the build stores it. A scan that cannot finish
  // (memory runs out) records nothing and answers true.
  Bool ScanForChanges(BaseObject* op, BaseDocument* doc);
  // Appends first, its subtree and every following sibling with its subtree, depth-first pre-order; false when
  // the array could not take them all.
  static Bool CollectHierarchy(BaseObject* first, BaseArray<BaseObject*>& array);

  // ---- spline output (VantorelOutput.cpp) ----
  // The normal output: one spline with a segment per path that has points. None in explode mode.
  SplineObject* GetContour(BaseObject* op, BaseDocument* doc, Float lod, BaseThread* bt) override;
  // Registers what the output depends on; in explode mode answers a Null of one spline per path (or the
  // existing cache when nothing changed), otherwise none.
  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override;
  // Turns the paths of one build into the output: a spline, or in explode mode a Null of splines. May append
  // the parking points to empty paths. The caller owns pathList and the answer. A part that memory cannot be had
  // for (a spline, a copy of the segment tag, a parking segment) is left out and sets buildCutShort.
  BaseObject* BuildSplineFromPaths(BaseObject* op, PathList& pathList, const BaseContainer* bc, BaseDocument* doc);
  // Forgets what the last build handed to the drawing and the change check (guides, clone records, the stored
  // dirty count), as before a first build: for an output request that did not get to its end, or whose build
  // was cut short, so that the viewport shows no guides of an output that never came or came in part, and the
  // next check asks for the output again.
  void ForgetLastBuild() noexcept;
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
  // ReleaseColliderSet. Always true; when memory runs out for a copy, a shell, a guide point or a ray collider,
  // that piece is missing and buildCutShort is set.
  Bool BuildColliderSet(BaseObject* op, BaseDocument* doc, const BaseContainer& bc, ColliderSet& set);
  // Frees the ray colliders and every clone of the set, each once, and empties the set.
  void ReleaseColliderSet(ColliderSet& set);

  // ---- path loop (VantorelTracePath.cpp) ----
  // One emitter's entries of the EmitterSet, as one path starts from them.
  struct PathEmitter {
    Float endLength = 0.0;
    Int32 endCount = 0;
    Vector emitterPosition;  // world
    Vector emissionAxis;     // in the emitter's frame; the path's copy
    Matrix emitterRotation;  // zero offset
    Float startOffset = 0.0;
    Int32 startOffsetCount = 0;
    Vector upVector;  // world, not normalised
  };
  // The trace loop of a build: one path per emitter into paths (which holds one empty Path per emitter), under
  // TraceOnlyEmitter and SuppressTracing, with the seeds of each emitter's index. emissionAxis and forceAxis
  // are the build's; the collider set is read (its missing ray colliders may be created) and stays the
  // caller's to free.
  void TraceEmitters(BaseObject* op, BaseContainer& bc, const EmitterSet& emitters, ColliderSet& colliders,
                     const Vector& emissionAxis, const Vector& forceAxis, PathList& paths);
  // Traces one path from one emitter: bounces until a budget, a stop rule or the point cap ends it, then
  // bevels the corners and cuts off the start offset. Points go to output (empty on entry), in the space of
  // op's global matrix at the start. forceAxis (world) is the direction link's axis, zero without one; the
  // seeds advance as the bounces draw from them. Always true; when memory runs out on the way the path keeps the
  // points it has (or its sharp corners) and buildCutShort is set.
  Bool TracePath(BaseObject* op, BaseContainer& bc, PathEmitter emitter, ColliderSet& colliders,
                 const Vector& forceAxis, const TraceParameters& parameters, EmitterSeeds& seeds, Path& output);
  // Replaces every interior corner whose angle (degrees, 180 = straight on) is at most thresholdDeg by two
  // points at min(radius, half the shorter adjacent segment) from it. Paths under three points stay as they are,
  // and so does a path when memory runs out for the bevelled one (then *whole, when given, becomes false).
  static Path BevelCorners(const Path& path, Float radius, Float thresholdDeg, Bool* whole = nullptr);
  // The path without its first startOffset units of length (lengthMode 0) or its first startOffsetCount points
  // (lengthMode 1). When memory runs out the rest lacks its last points and *whole, when given, becomes false.
  static Path CutStartOffset(const Path& path, Int32 lengthMode, Float startOffset, Int32 startOffsetCount,
                             Bool* whole = nullptr);

  // ---- bounce step (VantorelBounceHit.cpp, VantorelBounceDirection.cpp) ----
  // The values that one path carries from bounce to bounce (besides the per-path state members below).
  struct PathTrace {
    Path path;  // generator space
    Float remainingLength = 0.0;
    Int32 remainingCount = 0;
    Vector travelDirection;  // world
    Matrix startRotation;    // the generator's global matrix at the start of the path, without offset
    Vector startPosition;    // its offset
    Vector lastAppendedPoint;  // world emitter position until the first append, then generator space
    Vector rayOrigin;          // world emitter position until the first candidate, then generator space
  };
  // What the path loop fetches or reads before each bounce.
  struct BounceInputs {
    Int32 lengthMode = 0;            // LengthMode: 0 total length, 1 count
    Float backtrackThreshold = 0.0;  // Backtrack as the path loop reads it: the shortest accepted move
    Int32 bounceThresholdCount = 0;  // short moves in a row that end the path
    Bool backStep = false;           // BackStep: drop the point on a terminator
    Matrix currentMatrix;            // the generator's global matrix now
    Vector upVector;                 // this bounce's copy of the emitter's up vector
    Vector forceAxis;                // this bounce's copy of the force axis
  };
  // One bounce: casts the next ray, appends at most one point, spends the budget and turns travelDirection.
  // False ends the path.
  Bool TraceBounceStep(BaseContainer& bc, PathTrace& trace, const BounceInputs& inputs, ColliderSet& colliders,
                       const TraceParameters& parameters, EmitterSeeds& seeds);

 private:
  struct Bounce;  // the values of one bounce (VantorelBounce.h)
  // After the movement test: go on to the new direction, end the path (false), or end it on a terminator (true).
  enum class MoveOutcome { Turn, Stop, Terminated };
  // Hit search and movement test, in bounce order.
  void FindCandidate(Bounce& b);
  void TakeColliderCandidate(Bounce& b, BaseObject* collider, const Matrix& colliderMatrix, const Vector& rayDirection,
                             const GeRayColResult& hit);
  Bool IsMoveAccepted(const Bounce& b) const;
  MoveOutcome AcceptMove(Bounce& b);
  MoveOutcome RejectMove(Bounce& b);
  // The new direction, in bounce order.
  void TurnDirection(Bounce& b);
  void ReflectAtSurface(Bounce& b);
  void AlignDirection(Bounce& b);
  Vector SurfaceDirection(Bounce& b);
  Vector ProbeSurfaceDirection(Bounce& b, const Vector& X, const Vector& Q, const Vector& m2);
  void ChooseDeviation(Bounce& b);
  void PullBackWhenStuck(Bounce& b);
  void NudgeWhenStuck(Bounce& b);
  void ShiftReferenceNormals(Bounce& b);
  void RotateDirection(Bounce& b);
  void ApplyDirectionForce(Bounce& b);

 public:
  // ---- working state ----
  // The change check's dirty count of each source (its other values are in ChangeCheckMemory).
  BaseArray<Int32> sourceDirtyCounts;
  // Field sampler: created here, prepared by Init, sampled by the build, its dirty value read by the change check.
  C4D_Falloff* fieldSampler = nullptr;
  // Clone data of the last build (MoGraph emitters).
  BaseArray<Vector> clonePositions;
  BaseArray<Matrix> cloneMatrices;
  // Per emitter of the last build, in emitter (and so path) order: the index of the Matrix clone it came from.
  // Empty when the emitters are no clones. Disabled clones make no emitter, so path j need not be clone j.
  BaseArray<Int32> emitterClones;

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
  // Set by a build, or by the output made from it, that lost something for lack of memory (an emitter, a
  // collider, points of a path, a spline, a guide): its output may be handed over, but is never kept as current.
  Bool buildCutShort = false;
  Vector matrixLineColor;
  BaseArray<Vector> cloneColors;
  // Guides for the viewport, in generator space.
  BaseArray<Vector> innerSurfacePoints;
  BaseArray<Vector> outerSurfacePoints;
  BaseArray<Vector> matrixAxisLines;  // in pairs
};
