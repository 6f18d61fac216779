// The build driver: one complete build of the generator's paths, and the stages that read the values holding
// for the whole build.
#include "VantorelBuildStages.h"
#include "VantorelParams.h"

using namespace vantorel;

namespace {
// Seconds of a time value; a zero denominator gives 0.
Float Seconds(const BaseTime& t) { return t.GetDenominator() == 0.0 ? 0.0 : t.GetNumerator() / t.GetDenominator(); }

// Wrapping 32-bit arithmetic for the seeds.
Int32 Wrap(UInt32 v) { return static_cast<Int32>(v); }
UInt32 U(Int32 v) { return static_cast<UInt32>(v); }
}  // namespace

void BeginBuild(QPXVantorel& gen, BaseObject* op) {
  op->SetDirty(DIRTYFLAGS_CACHE);
  gen.buildCutShort = false;
  BaseContainer* bc = op->GetDataInstance();
  for (Int32 id : {BuildScratch0, BounceStepTime, BuildScratch2, BuildScratch3, BuildScratch4}) bc->SetFloat(id, 0.0);
  gen.matrixAxisLines.Flush();
}

Float EvaluationTime(BaseDocument* doc, const BaseContainer& bc) {
  const Float offset = Seconds(bc.GetTime(TimeOffset));
  if (!doc) return offset;
  GeData value;
  const Float time = doc->GetParameter(DescID(DOCUMENT_TIME), value) ? Seconds(value.GetTime()) : 0.0;
  const Int32 settingsRate = doc->GetSettingsInstance(DOCUMENTSETTINGS_GENERAL)->GetInt32(DOCUMENT_FPS);
  const Int32 frameRate = doc->GetParameter(DescID(DOCUMENT_FPS), value) ? value.GetInt32() : 0;
  // Both rates are the document's frame rate, so this is the time plus the offset; a rate of 0 would divide
  // by zero, so the sum is then taken directly.
  if (frameRate == 0) return time + offset;
  const Float f = static_cast<Float>(settingsRate);
  return (f * time + f * offset) / static_cast<Float>(frameRate);
}

Vector ForceAxis(const BaseContainer& bc, BaseDocument* doc) {
  const Int32 forceDir = bc.GetInt32(ForceDir);
  BaseObject* direction = bc.GetObjectLink(DirectionLink, doc);
  if (!direction) return Vector();
  const Matrix mg = direction->GetMg();
  return forceDir == 2 ? mg.v2 : mg.v3;
}

Bool ReadFieldListInfo(BaseObject* op, const BaseContainer& bc, FieldListInfo& info) {
  GeData value;
  if (!op->GetParameter(DescID(MultiplierField), value)) return false;
  const auto* list = static_cast<const FieldList*>(value.GetCustomDataType(CUSTOMDATATYPE_FIELDLIST));
  if (!list) return false;
  info.layerCount = list->GetCount();
  info.negateSamples = bc.GetInt32(NegateFieldSamples) != 0;
  return true;
}

TraceParameters ReadTraceParameters(const BaseContainer& bc) {
  TraceParameters p;
  p.backtrack = bc.GetFloat(Backtrack);
  p.alignment = bc.GetFloat(Alignment);
  p.align = bc.GetInt32(Align);
  p.randomAngle = bc.GetFloat(RandomAngle);
  p.angleMode = bc.GetInt32(AngleMode);
  p.tilt = bc.GetFloat(Tilt);
  p.relativeToSurface = bc.GetBool(RelativeToSurface);
  p.percentToAdd = bc.GetFloat(PercentToAdd);
  p.force = bc.GetFloat(Force);
  p.forceDir = bc.GetInt32(ForceDir);
  p.seeNormals = bc.GetInt32(SeeNormals);
  p.suppressTracing = bc.GetBool(SuppressTracing);
  return p;
}

EmitterSeeds SeedEmitter(Int32 seed, Int32 j) {
  const UInt32 s = U(seed), uj = U(j);
  EmitterSeeds seeds;
  seeds.seedA = Wrap(s * 121122112u + uj * (uj + 98733u));
  seeds.seedB = static_cast<Int64>(static_cast<Float>(Wrap(s * 4325462u + (uj * uj) * 121445u)) + 0.1 * j);
  seeds.seedC = Wrap(s * 48944822u + uj * (uj * uj + 2532u));
  return seeds;
}

Bool EmitterIsTraced(Int32 traceOnlyEmitter, Int32 j) { return traceOnlyEmitter == -1 || traceOnlyEmitter == j; }

PathList QPXVantorel::BuildPaths(BaseObject* op, BaseDocument* doc) {
  PathList paths;
  if (!op) return paths;
  BaseContainer* bc = op->GetDataInstance();

  BeginBuild(*this, op);
  BudgetInputs budget;
  budget.evaluationTime = EvaluationTime(doc, *bc);
  budget.lengthOffset = bc->GetFloat(LengthOffset);
  budget.countOffset = bc->GetInt32(CountOffset);
  const Vector forceAxis = ForceAxis(*bc, doc);
  ResetCloneState(*this);
  const EmissionAxis emission = EmissionAxisFor(bc->GetInt32(Orientation));
  budget.fieldMultiply = bc->GetInt32(FieldMultiply);

  FieldListInfo field;
  if (!ReadFieldListInfo(op, *bc, field)) {
    lastOpDirty = static_cast<Int32>(op->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA));
    return paths;
  }

  // A stage that loses something for lack of memory goes on with what it has; the build is then cut short.
  EmitterSet emitters;
  Bool whole = CollectEmitters(*this, op, doc, emission, emitters);
  whole = ComputeFieldWeights(fieldSampler, op, doc, field, emitters) && whole;
  whole = ComputeBudgets(*bc, budget, emitters) && whole;
  const Int32 n = emitters.Count();

  // ---- hook: collision set. Built here from the sources and the terminator, whatever n is; empty until then.
  ColliderSet colliders;
  BuildColliderSet(op, doc, *bc, colliders);

  if (!paths.Resize(n)) {
    paths.Flush();
    whole = false;
  }
  if (!whole) buildCutShort = true;

  // Trace loop: one TracePath per traced emitter, its Path in paths[j].
  TraceEmitters(op, *bc, emitters, colliders, emission.axis, forceAxis, paths);

  // ---- hook: release the collision set (ray colliders, then the source, terminator and shell clones).
  ReleaseColliderSet(colliders);

  lastOpDirty = static_cast<Int32>(op->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA));
  return paths;
}
