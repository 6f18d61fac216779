// Field weights and budgets: how far, or how many bounces, each path may run, and how much of its start is cut.
#include <cmath>
#include <limits>

#include "VantorelBuildStages.h"
#include "VantorelNoThrow.h"
#include "VantorelParams.h"

using namespace vantorel;

namespace {
// Field sampling state of the generator's container: 0 no field layers, 1 while a build pre-samples the field,
// 2 after a build that sampled, 3 when a build began while another build of the same generator was
// pre-sampling (it used the weight 1.0), 4 when the outer build of such a nesting has ended.
constexpr Int32 kSamplingActive = 1;
constexpr Int32 kNestedInSampling = 3;

enum FieldMultiplyMode : Int32 { kMultiplyLength = 1, kMultiplyOffset = 2, kMultiplyGrowth = 3, kMultiplyRate = 4 };

Int32 AddWrapping(Int32 a, Int32 b) {
  return static_cast<Int32>(static_cast<UInt32>(a) + static_cast<UInt32>(b));
}

// Raises the sampling state by one, read anew from the container.
void RaiseSamplingState(BaseContainer* bc) {
  bc->SetInt32(FieldSamplingState, AddWrapping(bc->GetInt32(FieldSamplingState), 1));
}

void FillWeights(EmitterSet& emitters, Float w) {
  for (Float& weight : emitters.fieldWeights) weight = w;
}

// The mark of a pre-sampling in progress, for the length of the pre-sampling: set on construction, raised by
// Raise() once the pre-sampling is over. A build that fails before then puts back the value it found, so that
// the next build does not take itself for one nested in a pre-sampling that is long gone.
class SamplingMark {
 public:
  SamplingMark(BaseContainer* bc, Int32 found) : bc_(bc), found_(found) {
    bc_->SetInt32(FieldSamplingState, kSamplingActive);
  }
  ~SamplingMark() {
    if (!raised_) RunOrNothing([this] { bc_->SetInt32(FieldSamplingState, found_); });
  }
  SamplingMark(const SamplingMark&) = delete;
  SamplingMark& operator=(const SamplingMark&) = delete;

  void Raise() {
    RaiseSamplingState(bc_);
    raised_ = true;
  }

 private:
  BaseContainer* bc_;
  Int32 found_;
  bool raised_ = false;
};
}  // namespace

void DropEmitters(EmitterSet& emitters) {
  emitters.positions.Reset();
  emitters.rotations.Reset();
  emitters.upVectors.Reset();
  emitters.fieldWeights.Reset();
  emitters.endLengths.Reset();
  emitters.endCounts.Reset();
  emitters.startOffsets.Reset();
  emitters.startOffsetCounts.Reset();
}

Bool ComputeFieldWeights(C4D_Falloff* sampler, BaseObject* op, BaseDocument* doc, const FieldListInfo& field,
                         EmitterSet& emitters) {
  BaseContainer* bc = op->GetDataInstance();
  const Int32 n = emitters.Count();
  if (!emitters.fieldWeights.Resize(n)) {
    DropEmitters(emitters);
    return false;
  }
  if (field.layerCount <= 0) {
    bc->SetInt32(FieldSamplingState, 0);
    FillWeights(emitters, 1.0);
    return true;
  }

  // The sampler's input: the positions and two zero arrays. Should they not fit in memory, the sampler gets
  // no positions and samples each emitter at its place.
  BaseArray<Vector> positions, directions, uvws;
  Int inputCount = n;
  if (!positions.Resize(n) || !directions.Resize(n) || !uvws.Resize(n)) inputCount = 0;
  for (Int k = 0; k < inputCount; ++k) positions[k] = emitters.positions[k];

  const Int32 previous = bc->GetInt32(FieldSamplingState);
  if (previous == kSamplingActive) {
    // A build of this generator is pre-sampling the field and has led to this one: sampling again would
    // recurse, so this build goes without the field.
    bc->SetInt32(FieldSamplingState, kNestedInSampling);
    FillWeights(emitters, 1.0);
    return true;
  }

  SamplingMark mark(bc, previous);
  if (!sampler) {
    // Without the host's field library no field applies.
    mark.Raise();
    FillWeights(emitters, 1.0);
    return true;
  }
  const FieldInput input(positions.GetFirst(), directions.GetFirst(), uvws.GetFirst(), inputCount, Matrix());
  sampler->PreSample(doc, op, input, 0);
  // Read anew: a nested build during the pre-sampling may have raised it.
  mark.Raise();
  Float value = 0.0;  // a sample that delivers nothing keeps the previous emitter's value
  for (Int32 k = 0; k < n; ++k) {
    sampler->Sample(emitters.positions[k], &value, true, 0.0, nullptr, k);
    emitters.fieldWeights[k] = field.negateSamples ? -value : value;
  }
  return true;
}

Int32 TruncToInt32(Float x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0) return std::numeric_limits<Int32>::max();
  if (x <= -2147483649.0) return std::numeric_limits<Int32>::min();
  return static_cast<Int32>(x);
}

EmitterBudget BudgetFor(const BudgetParameters& p, Float h, Float w) {
  const Float L = p.length, g = p.lengthGrowth, Cn = p.count, O = p.lengthOffset, ro = p.lengthOffsetRate;
  const Float gi = static_cast<Float>(p.countGrowth), ri = static_cast<Float>(p.countOffsetRate);
  const Int32 oi0 = p.countOffset;

  Float lf = L + g * h;
  Int32 ci = TruncToInt32(Cn + TruncToInt32(gi * h));
  Float of = ro * h + O;
  Int32 oi = AddWrapping(TruncToInt32(ri * h), oi0);
  switch (p.fieldMultiply) {
    case kMultiplyLength:
      lf = L * w + g * h;
      ci = TruncToInt32(Cn * w + TruncToInt32(gi * h));
      break;
    case kMultiplyGrowth:
      lf = L + (g * h) * w;
      ci = TruncToInt32(Cn + TruncToInt32((gi * h) * w));
      break;
    case kMultiplyOffset:
      of = ro * h + O * w;
      oi = TruncToInt32(TruncToInt32(ri * h) + static_cast<Float>(oi0) * w);
      break;
    case kMultiplyRate:
      of = (ro * h) * w + O;
      oi = AddWrapping(TruncToInt32((ri * h) * w), oi0);
      break;
    default: break;
  }

  // An offset of the budget's own sign lengthens the budget and is cut from the start; one of the opposite
  // sign shortens the budget toward zero, never past it.
  EmitterBudget b;
  switch (p.lengthMode) {
    case 0:
      if (lf > 0.0 && of < 0.0) {
        b.endLength = std::max(0.0, lf + of);
        of = 0.0;
      } else if (lf < 0.0 && of > 0.0) {
        b.endLength = std::min(lf + of, 0.0);
        of = 0.0;
      } else {
        b.endLength = lf + of;
      }
      b.endCount = AddWrapping(ci, oi);
      break;
    case 1:
      if (ci > 0 && oi < 0) {
        b.endCount = std::max(0, AddWrapping(ci, oi));
        oi = 0;
      } else if (ci < 0 && oi > 0) {
        b.endCount = std::min(AddWrapping(ci, oi), 0);
        oi = 0;
      } else {
        b.endCount = AddWrapping(ci, oi);
      }
      b.endLength = lf + of;
      break;
    default:
      // A mode the interface never offers has no end budget: its paths do not run.
      b.endLength = 0.0;
      b.endCount = 0;
      break;
  }
  b.startOffset = of;
  b.startOffsetCount = oi;
  return b;
}

Bool ComputeBudgets(const BaseContainer& bc, const BudgetInputs& in, EmitterSet& emitters) {
  const Int32 n = emitters.Count();
  if (!emitters.endLengths.Resize(n) || !emitters.endCounts.Resize(n) || !emitters.startOffsets.Resize(n) ||
      !emitters.startOffsetCounts.Resize(n)) {
    DropEmitters(emitters);
    return false;
  }
  for (Int32 j = 0; j < n; ++j) {
    BudgetParameters p;
    p.length = bc.GetFloat(Length);
    p.lengthGrowth = bc.GetFloat(LengthGrowth);
    p.count = bc.GetFloat(Count);
    p.countGrowth = bc.GetInt32(CountGrowth);
    p.lengthOffset = in.lengthOffset;
    p.lengthOffsetRate = bc.GetFloat(LengthOffsetRate);
    p.countOffset = in.countOffset;
    p.countOffsetRate = bc.GetInt32(CountOffsetRate);
    p.lengthMode = bc.GetInt32(LengthMode);
    p.fieldMultiply = in.fieldMultiply;
    const Float w = j < emitters.fieldWeights.GetCount() ? emitters.fieldWeights[j] : 1.0;
    const EmitterBudget b = BudgetFor(p, in.evaluationTime, w);
    emitters.endLengths[j] = b.endLength;
    emitters.endCounts[j] = b.endCount;
    emitters.startOffsets[j] = b.startOffset;
    emitters.startOffsetCounts[j] = b.startOffsetCount;
  }
  return true;
}
