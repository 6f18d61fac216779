// Starting values of a new generator object.
#include "Vantorel.h"
#include "VantorelParams.h"
#include "VantorelNoThrow.h"
#include "VantorelOwned.h"

using namespace vantorel;

// Writes the starting values of a new generator into its data container and sets up the field
// sampler. Init returns false when the node is not a BaseList2D or when the sampler is missing or
// its falloff setup fails.
bool QPXVantorel::Init(GeListNode* node) {
  return vantorel::AnswerOrFailure(false, [&]() -> bool {
    auto* list = dynamic_cast<BaseList2D*>(node);
    if (!list) return false;
    lastFrame = -2;

    // Written in this order; ids left out here stay absent and read as zero.
    BaseContainer* bc = list->GetDataInstance();
    bc->SetInt32(Unused2004, 1);
    bc->SetInt32(Orientation, 4);
    bc->SetInt32(AngleMode, 1);
    bc->SetInt32(ForceDir, 0);
    bc->SetFloat(Length, 1000.0);
    // 0.2617993877991494 radians is π/12, so the Random angle starts at 15 degrees, since the
    // interface shows it in degrees.
    bc->SetFloat(RandomAngle, 0.2617993877991494);
    bc->SetBool(SuppressTracing, false);
    bc->SetInt32(Seed, 12345);
    bc->SetInt32(FieldSamplingState, 0);
    bc->SetInt32(ColorizeSeed, 12345);
    bc->SetFloat(PercentToAdd, 0.95);
    bc->SetLink(EmitterObjectLink, nullptr);
    bc->SetLink(EmitterMatrixLink, nullptr);
    bc->SetLink(PolygonSelection, nullptr);
    bc->SetFloat(BevelRadius, 0.5);
    bc->SetInt32(SeeNormals, 0);
    bc->SetTime(TimeOffset, BaseTime(0.0));
    bc->SetInt32(Count, 5);
    bc->SetFloat(Force, 1.0);
    bc->SetLink(DirectionLink, nullptr);
    bc->SetInt32(Colorize, 0);
    bc->SetLink(TagToSegments, nullptr);
    bc->SetInt32(LengthMode, 0);
    bc->SetFloat(LengthOffset, 0.0);
    bc->SetFloat(LengthOffsetRate, 0.0);
    bc->SetFloat(Unused2025, 0.0);
    bc->SetInt32(CountOffset, 0);
    bc->SetInt32(CountOffsetRate, 0);
    bc->SetBool(CloseSpline, false);
    bc->SetInt32(PathLoopUnused2041, 10);
    bc->SetInt32(SplineType, 0);
    bc->SetInt32(IntermediatePoints, 3);
    bc->SetInt32(IntermediateNumber, 8);
    // 0.08726646259971647 radians is π/36, so the angle entry starts at 5 degrees. The interface
    // gives the same value as its description default.
    bc->SetFloat(IntermediateAngle, 0.08726646259971647);
    bc->SetFloat(IntermediateMaxLength, 5.0);
    bc->SetInt32(EnableInterpolation, 0);  // an Int32, although the interface shows a check box
    bc->SetBool(ReverseSpline, false);
    bc->SetBool(ExplodeSegments, false);
    bc->SetInt32(NewParallelFix, 1);
    bc->SetBool(Unused2093, true);
    bc->SetBool(Unused2096, false);
    bc->SetInt32(StopRandomnessAtPoint, 1000000000);
    bc->SetFloat(DebugNullDistance, 1.0);
    bc->SetVector(ParkingPosition, Vector(-10000.0, 0.0, 0.0));
    bc->SetInt32(OnTermination, 0);

    // Runs only after every value above is in the container. A failure here fails the whole Init
    // even though the container is already filled.
    if (!fieldSampler || !fieldSampler->InitFalloff(bc, nullptr, dynamic_cast<BaseObject*>(node))) return false;

    // When the field list cannot be allocated, MultiplierField stays absent and Init still
    // succeeds.
    if (const Owned<FieldList> fields{FieldList::Alloc()}) {
      const GeData value(*fields);
      bc->SetParameter(DescID(MultiplierField), value);
    }

    bc->SetFloat(Backtrack, 0.1);
    // Reads the value just written above, so MinimumMovement starts equal to Backtrack at 0.1. The
    // two lines must stay in this order.
    bc->SetFloat(MinimumMovement, bc->GetFloat(Backtrack));
    bc->SetFloat(ProjectedPointMinDistance, 0.001);
    bc->SetInt32(BounceThresholdCount, 10);
    bc->SetInt32(PointCap, 50000);
    // SourceObjects starts as an empty in/exclude list holding the type's default value.
    bc->SetData(SourceObjects, GeData(CUSTOMDATATYPE_INEXCLUDE_LIST, DEFAULTVALUE));
    bc->SetInt32(TraceOnlyEmitter, -1);
    return true;
  });
}
