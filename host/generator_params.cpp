/*
 * A fixed table gives each generator parameter's name, as scene files write it, its id from
 * VantorelParams.h and its stored kind. Lookups by name or by id scan the table in order and
 * answer a pointer into it, or null when nothing matches. The table is built once, at static
 * initialization, so the references and pointers handed out stay valid while the program runs.
 * DescribeParamKind turns a kind into words for messages.
 */
#include "generator_params.h"

#include "VantorelParams.h"

namespace {
using K = ParamKind;
// The name is the macro argument turned into a string, and the id is the vantorel member of the
// same spelling, so a scene file's name and its id come from one token. For example, P(Seed,
// K::Int32) gives {"Seed", vantorel::Seed, ParamKind::Int32}.
#define P(name, kind) GeneratorParam{#name, vantorel::name, kind}

// The tab comments only group the entries. The hidden entries are found by name and by id like
// every other entry.
const std::vector<GeneratorParam> kParams = {
    // main tab
    P(Seed, K::Int32), P(RandomizeSeed, K::Button), P(HideSources, K::Button), P(SourceGeo, K::Int32),
    P(SourceObjects, K::ObjectList), P(Orientation, K::Int32), P(CreateMatrix, K::Button),
    P(EmitterObjectLink, K::ObjectLink), P(EmitterMatrixLink, K::ObjectLink), P(VisualizeMatrix, K::Bool),
    P(LengthMode, K::Int32), P(Length, K::Float), P(LengthGrowth, K::Float), P(Count, K::Int32),
    P(CountGrowth, K::Int32), P(LengthOffset, K::Float), P(LengthOffsetRate, K::Float), P(CountOffset, K::Int32),
    P(CountOffsetRate, K::Int32), P(AngleMode, K::Int32), P(RandomAngle, K::Float), P(Tilt, K::Float),
    P(RelativeToSurface, K::Bool), P(Align, K::Int32), P(Alignment, K::Float), P(HelpButton, K::Button),
    P(ExamplesButton, K::Button),
    // modify tab
    P(TimeOffset, K::Time), P(PointCap, K::Int32), P(SurfaceOffset, K::Float), P(Shell, K::Float),
    P(VisualizeSurface, K::Bool), P(SeeNormals, K::Int32), P(PolygonSelection, K::TagLink),
    P(CreateSelection, K::Button), P(BevelThreshold, K::Float), P(BevelRadius, K::Float),
    P(TerminatorObject, K::ObjectLink), P(BackStep, K::Bool), P(DirectionLink, K::ObjectLink),
    P(CreateDirectionNull, K::Button), P(Force, K::Float), P(ForceDir, K::Int32), P(SelfReferenceWarning, K::Button),
    P(FieldMultiply, K::Int32), P(MultiplierField, K::FieldList), P(OnTermination, K::Int32),
    P(ParkingPosition, K::Vector), P(Backtrack, K::Float),
    // spline tab
    P(CloseSpline, K::Bool), P(ReverseSpline, K::Bool), P(ExplodeSegments, K::Bool), P(Colorize, K::Int32),
    P(ColorizeSeed, K::Int32), P(RandomizeColorizeSeed, K::Button), P(TagToSegments, K::TagLink),
    P(EnableInterpolation, K::Bool), P(SplineType, K::Int32), P(IntermediatePoints, K::Int32),
    P(SplineClosed, K::Bool), P(IntermediateNumber, K::Int32), P(IntermediateAngle, K::Float),
    P(IntermediateMaxLength, K::Float),
    // hidden
    P(TraceOnlyEmitter, K::Int32), P(SuppressTracing, K::Bool), P(NegateFieldSamples, K::Int32),
    P(FieldSamplingState, K::Int32), P(BuildScratch0, K::Float), P(BounceStepTime, K::Float),
    P(BuildScratch2, K::Float), P(BuildScratch3, K::Float), P(BuildScratch4, K::Float),
    P(BounceThresholdCount, K::Int32), P(StopRandomnessAtPoint, K::Int32), P(PercentToAdd, K::Float),
    P(ProjectedPointMinDistance, K::Float), P(MinimumMovement, K::Float), P(NewParallelFix, K::Int32),
    P(DebugNullDistance, K::Float), P(DebugPrints, K::Bool), P(Unused2004, K::Int32), P(Unused2025, K::Float),
    P(PathLoopUnused2041, K::Int32), P(Unused2093, K::Bool), P(Unused2096, K::Bool),
};
#undef P
}  // namespace

const std::vector<GeneratorParam>& GeneratorParams() { return kParams; }

const GeneratorParam* FindGeneratorParam(const std::string& name) {
  // The match is exact and case-sensitive, because std::string is compared with the const char*
  // name. Should two entries share a name, the first in table order is the one answered.
  for (const GeneratorParam& p : kParams)
    if (name == p.name) return &p;
  return nullptr;
}

const GeneratorParam* FindGeneratorParam(Int32 id) {
  // Should two entries share an id, the first in table order is the one answered.
  for (const GeneratorParam& p : kParams)
    if (p.id == id) return &p;
  return nullptr;
}

const char* DescribeParamKind(ParamKind kind) {
  switch (kind) {
    case ParamKind::Int32: return "an integer";
    case ParamKind::Float: return "a number";
    case ParamKind::Bool: return "true or false";
    case ParamKind::Vector: return "an array of 3 numbers";
    case ParamKind::Time: return "a time in seconds";
    case ParamKind::ObjectLink: return "the name of an object, or null";
    case ParamKind::TagLink: return "the name of a tag, or null";
    case ParamKind::ObjectList: return "an array of object names";
    case ParamKind::FieldList: return "an array of field layers";
    case ParamKind::Button: return "nothing (it is a button)";
  }
  // This is reached only by a value outside the enumerators, such as an integer cast to ParamKind,
  // since each listed case returns.
  return "a value";
}
