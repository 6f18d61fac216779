// Enabling rules of the parameter interface, the dice buttons that reseed Seed and ColorizeSeed, and the value
// that makes three buttons bitmap buttons.
#include "Vantorel.h"
#include "VantorelParams.h"
#include "VantorelNoThrow.h"
#include "VantorelUndoGroup.h"

using namespace vantorel;

namespace {

// IntermediatePoints values.
enum : Int32 { kPointsNone = 0, kPointsNatural = 1, kPointsUniform = 2, kPointsAdaptive = 3, kPointsSubdivided = 4 };

// The new seeds lie in [0, kSeedRange).
constexpr Float kSeedRange = 100000.0;

Bool Is(const DescID& id, Int32 param) { return id == DescID(param); }

// The parameter that a dice button reseeds, or 0.
Int32 ReseededBy(Int32 button) {
  switch (button) {
    case RandomizeSeed: return Seed;
    case RandomizeColorizeSeed: return ColorizeSeed;
    default: return 0;
  }
}

// Gives target a new random seed in an undo group of its own. The seed changes only once its undo step is
// recorded, and the group is closed whichever way the function is left; false when the change cannot be made
// undoable, and then nothing changed.
Bool Reseed(BaseDocument* doc, BaseList2D* op, BaseContainer& bc, Int32 target) {
  const UndoGroup group(doc);
  if (!group.IsOpen() || !doc->AddUndo(UNDOTYPE::CHANGE_SMALL, op)) return false;
  // Seeded from the old value and the time of the press, so that each press gives a new value.
  const Float seedSource = static_cast<Float>(bc.GetInt32(target, 0)) + GeGetMilliSeconds();
  Random random;
  random.Init(static_cast<UInt32>(static_cast<Int64>(seedSource)));
  const Int32 value = static_cast<Int32>(random.Get01() * kSeedRange);
  bc.SetInt32(target, value);
  return true;
}

}  // namespace

bool QPXVantorel::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                               const BaseContainer* itemdesc) {
  return vantorel::AnswerOrFailure(true, [&]() -> bool {
    (void)t_data;
    (void)flags;
    (void)itemdesc;
    auto* op = dynamic_cast<BaseList2D*>(node);
    if (!op) return true;
    const BaseContainer& bc = *op->GetDataInstance();

    // Interpolation settings only count while interpolation is on; each intermediate-point mode uses its own.
    const Bool interpolation = bc.GetInt32(EnableInterpolation, 0) != 0;
    const Int32 points = bc.GetInt32(IntermediatePoints, 0);
    if (Is(id, SplineType) || Is(id, IntermediatePoints)) return interpolation;
    if (Is(id, IntermediateNumber)) {
      return interpolation && points != kPointsNone && points != kPointsAdaptive && points != kPointsSubdivided;
    }
    if (Is(id, IntermediateAngle)) {
      return interpolation && points != kPointsNone && points != kPointsNatural && points != kPointsUniform;
    }
    if (Is(id, IntermediateMaxLength)) {
      return interpolation && points != kPointsNone && points != kPointsNatural && points != kPointsUniform &&
             points != kPointsAdaptive;
    }
    // Colours and the segment tag only act on exploded segments.
    if (Is(id, Colorize) || Is(id, TagToSegments) || Is(id, ColorizeSeed)) return bc.GetBool(ExplodeSegments, false);
    // The force needs a direction object in the generator's document.
    if (Is(id, Force)) return bc.GetLink(DirectionLink, op->GetDocument()) != nullptr;
    // The parking position is used only when terminated paths are kept.
    if (Is(id, ParkingPosition)) return bc.GetInt32(OnTermination, 0) != 0;
    return true;
  });
}

bool QPXVantorel::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) {
  return vantorel::AnswerOrFailure(false, [&]() -> bool {
    auto* op = dynamic_cast<BaseList2D*>(node);
    if (!op) return true;
    BaseContainer* bc = op->GetDataInstance();
    if (!bc) return true;

    if (const Int32 target = ReseededBy(id.GetFirstId())) {
      BaseDocument* doc = node->GetDocument();
      if (!doc) return true;
      if (!Reseed(doc, op, *bc, target)) return false;
    }
    return NodeData::SetDParameter(node, id, t_data, flags);
  });
}

bool QPXVantorel::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) {
  return vantorel::AnswerOrFailure(false, [&]() -> bool {
    switch (id.GetFirstId()) {
      case RandomizeSeed:
      case RandomizeColorizeSeed:
      case SelfReferenceWarning:
        t_data = GeData(BitmapButtonStruct(node, id, 0));
        flags |= DESCFLAGS_GET::PARAM_GET;
        break;
      default: break;
    }
    return NodeData::GetDParameter(node, id, t_data, flags);
  });
}
