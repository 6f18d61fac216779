// The stages of one build of the generator, each callable on its own: the values that hold for the whole
// build, the emitters, their field weights and budgets, and what the trace loop needs per emitter.
#pragma once

#include "Vantorel.h"

// ---- values of the whole build (VantorelBuild.cpp) -------------------------------------------------------

// Marks the generator's cache dirty, zeroes the build's scratch values, empties the axis lines and starts the
// build as whole (buildCutShort false).
void BeginBuild(QPXVantorel& gen, BaseObject* op);

// Seconds at which the budgets are evaluated: the document time plus the generator's time offset. Without a
// document the document time counts as 0; with a frame rate of 0 the sum is taken directly.
Float EvaluationTime(BaseDocument* doc, const BaseContainer& bc);

// Direction of the direction force (world space, not normalised): the Y axis of the direction link's global
// matrix for a planar force, its Z axis otherwise; zero without a link.
Vector ForceAxis(const BaseContainer& bc, BaseDocument* doc);

// What the build keeps of the field list parameter.
struct FieldListInfo {
  Int32 layerCount = 0;
  Bool negateSamples = false;
};
// Reads the generator's field list; false when the parameter cannot be read or holds no field list, which
// ends the build.
Bool ReadFieldListInfo(BaseObject* op, const BaseContainer& bc, FieldListInfo& info);

// ---- emitters (VantorelEmitters.cpp) ------------------------------------------------------------------

// Direction in which paths leave an emitter, in the emitter's own frame, and the make-up of its up vector:
// t * Y + o * Z of the emitter's rotation.
struct EmissionAxis {
  Vector axis;
  Float t = 0.0;
  Float o = 0.0;
};
// The emission axis of an Orientation value; zero for values outside 0 to 7.
EmissionAxis EmissionAxisFor(Int32 orientation);
Vector UpVectorOf(const Matrix& rotation, const EmissionAxis& emission);

// Empties the clone data of the last build.
void ResetCloneState(QPXVantorel& gen);

// Fills positions, rotations and up vectors: one emitter at the linked emitter object, one per enabled clone
// of the linked Matrix object, or one at the generator. The Matrix case also records the clones, the clone of
// each emitter and the guide lines in gen. False when memory ran out for an emitter, a clone record or a guide
// line.
Bool CollectEmitters(QPXVantorel& gen, BaseObject* op, BaseDocument* doc, const EmissionAxis& emission,
                     EmitterSet& emitters);

// ---- field weights and budgets (VantorelBudgets.cpp) ---------------------------------------------------

// Fills fieldWeights: the field's value at each emitter (1.0 without field layers) and keeps the field
// sampling state of the generator's container, which guards against a build of the same generator nested
// inside the sampling. False when the weights cannot be held: every emitter is then dropped.
Bool ComputeFieldWeights(C4D_Falloff* sampler, BaseObject* op, BaseDocument* doc, const FieldListInfo& field,
                         EmitterSet& emitters);

// Cuts toward zero to Int32; values beyond the range saturate, and not-a-number gives 0.
Int32 TruncToInt32(Float x);

// The budget parameters of one emitter.
struct BudgetParameters {
  Float length = 0.0;
  Float lengthGrowth = 0.0;
  Float count = 0.0;
  Int32 countGrowth = 0;
  Float lengthOffset = 0.0;
  Float lengthOffsetRate = 0.0;
  Int32 countOffset = 0;
  Int32 countOffsetRate = 0;
  Int32 lengthMode = 0;
  Int32 fieldMultiply = 0;
};
struct EmitterBudget {
  Float endLength = 0.0;
  Int32 endCount = 0;
  Float startOffset = 0.0;
  Int32 startOffsetCount = 0;
};
// The budget of one emitter at evaluation time h with field weight w.
EmitterBudget BudgetFor(const BudgetParameters& p, Float h, Float w);

// Values read once per build for the budgets.
struct BudgetInputs {
  Float evaluationTime = 0.0;
  Float lengthOffset = 0.0;
  Int32 countOffset = 0;
  Int32 fieldMultiply = 0;
};
// Fills endLengths, endCounts, startOffsets and startOffsetCounts, one entry per emitter. False when they cannot
// be held: every emitter is then dropped.
Bool ComputeBudgets(const BaseContainer& bc, const BudgetInputs& in, EmitterSet& emitters);

// Drops every emitter, when the build cannot hold their arrays.
void DropEmitters(EmitterSet& emitters);

// ---- what the trace loop takes per build and per emitter (VantorelBuild.cpp) -------------------------------

struct TraceParameters {
  Float backtrack = 0.0;
  Float alignment = 0.0;
  Int32 align = 0;
  Float randomAngle = 0.0;
  Int32 angleMode = 0;
  Float tilt = 0.0;
  Bool relativeToSurface = false;
  Float percentToAdd = 0.0;
  Float force = 0.0;
  Int32 forceDir = 0;
  Int32 seeNormals = 0;
  Bool suppressTracing = false;
};
TraceParameters ReadTraceParameters(const BaseContainer& bc);

// The three random states of one path, made from the seed and the emitter's index in wrapping 32-bit
// arithmetic.
struct EmitterSeeds {
  Int64 seedA = 0;
  Int64 seedB = 0;
  Int64 seedC = 0;
};
EmitterSeeds SeedEmitter(Int32 seed, Int32 emitterIndex);

// Whether emitter j is traced, given the trace-only setting (-1 traces every emitter).
Bool EmitterIsTraced(Int32 traceOnlyEmitter, Int32 emitterIndex);
