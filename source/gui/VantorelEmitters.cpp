// Emitters: where the paths of a build start, in which direction they leave and which way is up.
#include "VantorelBuildStages.h"
#include "VantorelParams.h"
#include "c4d_mograph.h"

using namespace vantorel;

namespace {
constexpr Int32 kOrientationObject = 6;
constexpr Int32 kOrientationMatrix = 7;

Matrix WithoutOffset(const Matrix& m) { return m.GetTensorMatrix(); }

// Appends one emitter; on failure the three arrays stay as they were.
Bool AppendEmitter(EmitterSet& e, const Vector& position, const Matrix& rotation, const Vector& up) {
  const Int n = e.positions.GetCount();
  if (e.positions.Append(position) && e.rotations.Append(rotation) && e.upVectors.Append(up)) return true;
  e.positions.Resize(n);
  e.rotations.Resize(n);
  e.upVectors.Resize(n);
  return false;
}

// Appends a whole guide line or nothing; false for nothing.
Bool AppendLine(BaseArray<Vector>& lines, const Vector& a, const Vector& b) {
  const Int n = lines.GetCount();
  if (lines.Append(a) && lines.Append(b)) return true;
  lines.Resize(n);
  return false;
}

// A Matrix object gives no clones to a generator that is its own clone source: in object mode with the
// generator as its object, or with no object while it hangs directly under the generator.
Bool TakesClonesFrom(BaseObject* matrix, BaseObject* op, BaseDocument* doc) {
  const BaseContainer* mbc = matrix->GetDataInstance();
  if (mbc->GetInt32(MGMATRIX_MODE) != MGMATRIX_MODE_OBJECT) return false;
  BaseObject* source = mbc->GetObjectLink(MGMATRIX_OBJECT, doc);
  return source == op || (!source && matrix->GetUp() == op);
}

// One emitter per enabled clone of a Matrix object; false when memory ran out for one of them, its clone record
// or its guide line.
Bool CollectMatrixEmitters(QPXVantorel& gen, BaseObject* op, BaseObject* matrix, BaseDocument* doc,
                           const EmissionAxis& emission, EmitterSet& emitters) {
  BaseTag* tag = matrix->GetTag(ID_MOTAGDATA);
  if (!tag || !matrix->GetDeformMode() || TakesClonesFrom(matrix, op, doc)) return true;
  Bool whole = true;

  GetMoDataMessage request;
  const Bool answered = tag->Message(MSG_GET_MODATA, &request);
  MoData* data = request.modata;
  if (answered && data) {
    const BaseContainer* mbc = matrix->GetDataInstance();
    gen.matrixLineColor = mbc->GetVector(MGMATRIX_COLOR);
    const Float halfLine = std::fabs(mbc->GetVector(MGMATRIX_SIZE).z) / 0.2;
    const Matrix mm = matrix->GetMg();
    const Matrix rm = WithoutOffset(mm);
    const Matrix toGenerator = ~op->GetMg();
    const Int32 count = data->GetCount();
    const Matrix* matrices = data->GetMatrixArray();
    const Int32* flags = data->GetFlagArray();
    const Vector* colors = data->GetColorArray();
    // Clone data without matrices or flags gives no emitters; without colours the clones count as black.
    for (Int32 i = 0; matrices && flags && i < count; ++i) {
      if (!(flags[i] & MOGENFLAG_CLONE_ON)) continue;
      const Matrix& q = matrices[i];
      const Matrix unit(Vector(), q.v1.GetNormalized(), q.v2.GetNormalized(), q.v3.GetNormalized());
      const Vector position = mm * q.off;
      const Matrix rotation = rm * unit;
      // The emitter and the index of its clone go in together, so that they stay in step.
      const Int recorded = gen.emitterClones.GetCount();
      if (!gen.emitterClones.Append(i) ||
          !AppendEmitter(emitters, position, rotation, UpVectorOf(rotation, emission))) {
        gen.emitterClones.Resize(recorded);
        whole = false;
        break;
      }
      whole = AppendLine(gen.matrixAxisLines, toGenerator * (position - rotation.v3 * halfLine),
                         toGenerator * (position + rotation.v3 * halfLine)) &&
              whole;
      whole = gen.cloneMatrices.Append(q) && gen.cloneColors.Append(colors ? colors[i] : Vector()) &&
              gen.clonePositions.Append(q.off) && whole;
    }
  }
  if (request.user_owned && data) MoData::Free(data);
  return whole;
}
}  // namespace

EmissionAxis EmissionAxisFor(Int32 orientation) {
  switch (orientation) {
    case 0: return {Vector(1, 0, 0), 1.0, 0.0};
    case 1: return {Vector(-1, 0, 0), -1.0, 0.0};
    case 2: return {Vector(0, 1, 0), 0.0, 1.0};
    case 3: return {Vector(0, -1, 0), 0.0, -1.0};
    case 4:
    case kOrientationObject:
    case kOrientationMatrix: return {Vector(0, 0, 1), 1.0, 0.0};
    case 5: return {Vector(0, 0, -1), -1.0, 0.0};
    default: return {Vector(), 0.0, 0.0};
  }
}

Vector UpVectorOf(const Matrix& rotation, const EmissionAxis& emission) {
  return rotation.v2 * emission.t + rotation.v3 * emission.o;
}

void ResetCloneState(QPXVantorel& gen) {
  gen.clonePositions.Flush();
  gen.cloneMatrices.Flush();
  gen.cloneColors.Flush();
  gen.emitterClones.Flush();
}

Bool CollectEmitters(QPXVantorel& gen, BaseObject* op, BaseDocument* doc, const EmissionAxis& emission,
                     EmitterSet& emitters) {
  const BaseContainer* bc = op->GetDataInstance();
  const Int32 orientation = bc->GetInt32(Orientation);
  BaseObject* emitterObject = bc->GetObjectLink(EmitterObjectLink, doc);
  BaseObject* emitterMatrix = bc->GetObjectLink(EmitterMatrixLink, doc);

  if (emitterObject && orientation == kOrientationObject) {
    const Matrix mg = emitterObject->GetMg();
    const Matrix rotation = WithoutOffset(mg);
    return AppendEmitter(emitters, mg.off, rotation, UpVectorOf(rotation, emission));
  }
  if (emitterMatrix && emitterMatrix->GetType() == Omgmatrix && orientation == kOrientationMatrix)
    return CollectMatrixEmitters(gen, op, emitterMatrix, doc, emission, emitters);
  const Matrix mg = op->GetMg();
  const Matrix rotation = WithoutOffset(mg);
  return AppendEmitter(emitters, mg.off, rotation, UpVectorOf(rotation, emission));
}
