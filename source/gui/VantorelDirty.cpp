// Change detection: tells the host when anything the generator's output depends on has changed.
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "VantorelNoThrow.h"

namespace {
using namespace vantorel;

constexpr UInt32 kOwnFlags = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA;                        // 6
constexpr UInt32 kSourceFlags = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA | DIRTYFLAGS_CACHE;  // 22
constexpr Int32 kOrientationObject = 6;
constexpr Int32 kOrientationMatrix = 7;
constexpr Int32 kColorizeFromMatrix = 3;

Int32 DirtyCount(const BaseObject* op, UInt32 flags) { return static_cast<Int32>(op->GetDirty(flags)); }

// The document's frame: floor(fps * numerator) / floor(denominator), cut toward zero. A time whose frame
// cannot be formed (a denominator below 1, or a value beyond Int32) reads as frame 0.
Int32 CurrentFrame(const BaseDocument* doc) {
  const BaseTime time = doc->GetTime();
  const Float frame =
      std::floor(static_cast<Float>(doc->GetFps()) * time.GetNumerator()) / std::floor(time.GetDenominator());
  if (!std::isfinite(frame)) return 0;
  if (frame >= static_cast<Float>(std::numeric_limits<Int32>::max()) + 1.0 ||
      frame <= static_cast<Float>(std::numeric_limits<Int32>::min()) - 1.0)
    return 0;
  return static_cast<Int32>(frame);
}

// Does the output change with the frame: a growth or an offset rate of the active length mode.
Bool IsAnimated(const BaseContainer* bc) {
  switch (bc->GetInt32(LengthMode)) {
    case 0: return bc->GetFloat(LengthGrowth) != 0.0 || bc->GetFloat(LengthOffsetRate) != 0.0;
    case 1: return bc->GetInt32(CountGrowth) != 0 || bc->GetInt32(CountOffsetRate) != 0;
    default: return false;
  }
}

// Compares the enabled clones of md with what the last build stored. A stored list too short for the clones
// counts as a change; a MoData without matrices or flags is not compared.
Bool ClonesDiffer(MoData* md, Int32 count, Bool compareColors, const BaseArray<Matrix>& storedMatrices,
                  const BaseArray<Vector>& storedColors) {
  const Matrix* matrices = md->GetMatrixArray();
  const Int32* flags = md->GetFlagArray();
  const Vector* colors = md->GetColorArray();
  if (!matrices || !flags) return false;
  for (Int32 i = 0; i < count; ++i) {
    if (!(flags[i] & MOGENFLAG_CLONE_ON)) continue;
    if (i >= storedMatrices.GetCount()) return true;
    // != also reports a NaN component as a difference.
    if (storedMatrices[i] != matrices[i]) return true;
    if (compareColors && colors) {
      if (i >= storedColors.GetCount()) return true;
      if (storedColors[i] != colors[i]) return true;
    }
  }
  return false;
}

// What a scan remembers, on its own copy: the scan stores it only once it has seen everything it compares, so that
// a scan that fails part-way leaves what the previous scan remembered, and no change is used up without being
// reported.
struct Remembered : ChangeCheckMemory {
  explicit Remembered(const ChangeCheckMemory& kept) : ChangeCheckMemory(kept) {}
  BaseArray<Int32> sourceDirtyCounts;  // filled by the sources step
  Bool dropClonePositions = false;     // the Matrix link is disabled: its clone positions no longer count
};

// Stores a complete scan; nothing here can fail.
static_assert(std::is_nothrow_copy_assignable_v<ChangeCheckMemory>);
void Store(Remembered& r, QPXVantorel& gen) noexcept {
  static_cast<ChangeCheckMemory&>(gen) = r;
  gen.sourceDirtyCounts.Std().swap(r.sourceDirtyCounts.Std());
  if (r.dropClonePositions) gen.clonePositions.Reset();
}

// A step that could not get what it needs ends the scan without storing anything.
void Require(Bool ok) {
  if (!ok) throw std::bad_alloc();
}

// Takes a new dirty count into remembered; true when it differed.
Bool Differs(Int32 now, Int32& remembered) {
  if (now == remembered) return false;
  remembered = now;
  return true;
}
}  // namespace

void QPXVantorel::CheckDirty(BaseObject* op, BaseDocument* doc) {
  vantorel::RunOrNothing([&] {
    if (!op || !doc) return;
    if (ScanForChanges(op, doc)) {
      op->SetDirty(DIRTYFLAGS_DATA);
      op->SetDirty(DIRTYFLAGS_CACHE);
    }
  });
}

Bool QPXVantorel::CollectHierarchy(BaseObject* first, BaseArray<BaseObject*>& array) {
  for (BaseObject* node = first; node; node = node->GetNext()) {
    if (!array.Append(node)) return false;
    if (!CollectHierarchy(node->GetDown(), array)) return false;
  }
  return true;
}

namespace {

// The objects whose dirty counts the sources step compares: the listed objects with their subtrees, or every
// descendant of the generator; never the generator itself.
BaseArray<BaseObject*> SourcesOf(BaseObject* op, BaseDocument* doc, const BaseContainer* bc) {
  BaseArray<BaseObject*> sources;
  if (bc->GetInt32(SourceGeo) == 1) {
    const GeData* listValue = bc->GetDataPointer(SourceObjects);
    const auto* list = listValue ? static_cast<const InExcludeData*>(
                                       listValue->GetCustomDataType(vantorel::CUSTOMDATATYPE_INEXCLUDE_LIST))
                                 : nullptr;
    const Int32 entries = list ? list->GetObjectCount() : 0;
    for (Int32 i = 0; i < entries; ++i) {
      auto* source = dynamic_cast<BaseObject*>(list->ObjectFromIndex(doc, i));
      if (!source) continue;
      Require(sources.Append(source));
      Require(QPXVantorel::CollectHierarchy(source->GetDown(), sources));
    }
  } else {
    Require(QPXVantorel::CollectHierarchy(op->GetDown(), sources));
  }
  // The generator is never its own source (it may be listed, sit under a listed object, or both). Every
  // occurrence goes: one left behind would see the generator's own cache count and report a change forever.
  for (Int i = 0; i < sources.GetCount();) {
    if (sources[i] != op) {
      ++i;
      continue;
    }
    sources[i] = sources.GetLast();
    sources.Erase(sources.GetCount() - 1);
  }
  return sources;
}

// Matrix link: its own dirty count, or else its clones against those of the last build.
Bool ScanMatrixLink(QPXVantorel& gen, BaseObject* op, const BaseContainer* bc, BaseObject* matrixLink,
                    Remembered& r) {
  if (!matrixLink) return Differs(0, r.matrixLinkDirty);
  if (bc->GetInt32(Orientation) != kOrientationMatrix || matrixLink->GetType() != Omgmatrix) return false;
  if (Differs(DirtyCount(matrixLink, kOwnFlags), r.matrixLinkDirty)) return true;
  BaseTag* const dataTag = matrixLink->GetTag(ID_MOTAGDATA);
  if (!dataTag) return false;
  GetMoDataMessage request;
  const Bool answered = dataTag->Message(MSG_GET_MODATA, &request);
  // Ours to free when the host says so, however the comparison ends.
  const struct Release {
    GetMoDataMessage& request;
    ~Release() {
      if (request.user_owned && request.modata) MoData::Free(request.modata);
    }
  } release{request};
  if (!answered || !request.modata) return false;
  const Int32 count = request.modata->GetCount();
  if (!matrixLink->GetDeformMode()) r.dropClonePositions = true;
  const Int positionCount = r.dropClonePositions ? 0 : gen.clonePositions.GetCount();
  if (count == positionCount || count == gen.cloneMatrices.GetCount()) {
    return ClonesDiffer(request.modata, count, bc->GetInt32(Colorize) == kColorizeFromMatrix, gen.cloneMatrices,
                        gen.cloneColors);
  }
  // The build kept a different number of clones (some are disabled): have the host rebuild.
  op->SetDirty(DIRTYFLAGS_ALL);
  return false;
}

// Terminator and the other links: their addresses, and the dirty counts of those that are used.
Bool ScanLinks(BaseObject* op, BaseDocument* doc, const BaseContainer* bc, Remembered& r) {
  Bool changed = false;
  BaseObject* terminator = bc->GetObjectLink(TerminatorObject, doc);
  if (terminator == op) terminator = nullptr;
  if (terminator) changed |= Differs(DirtyCount(terminator, kSourceFlags), r.terminatorDirty);
  BaseObject* const objectLink = bc->GetObjectLink(EmitterObjectLink, doc);
  BaseObject* const directionLink = bc->GetObjectLink(DirectionLink, doc);
  if (terminator != r.lastTerminator || objectLink != r.lastObjectLink || directionLink != r.lastDirectionLink)
    changed = true;
  r.lastTerminator = terminator;
  r.lastObjectLink = objectLink;
  r.lastDirectionLink = directionLink;
  if (objectLink && bc->GetInt32(Orientation) == kOrientationObject)
    changed |= Differs(DirtyCount(objectLink, kSourceFlags), r.objectLinkDirty);
  if (directionLink) changed |= Differs(DirtyCount(directionLink, kSourceFlags), r.directionLinkDirty);
  return changed;
}

// Takes each source's dirty count into the counts of the scan; the Matrix link's entry keeps its value.
Bool ScanSourceCounts(const BaseArray<BaseObject*>& sources, const BaseObject* matrixLink, Remembered& r) noexcept {
  Bool changed = false;
  for (Int i = 0; i < sources.GetCount(); ++i) {
    if (sources[i] == matrixLink) continue;
    changed |= Differs(DirtyCount(sources[i], kSourceFlags), r.sourceDirtyCounts[i]);
  }
  return changed;
}

// Sources: one dirty count per source, in walk order.
Bool ScanSources(QPXVantorel& gen, BaseObject* op, BaseDocument* doc, const BaseContainer* bc,
                 const BaseObject* matrixLink, Remembered& r) {
  const BaseArray<BaseObject*> sources = SourcesOf(op, doc, bc);
  const Int sourceCount = sources.GetCount();
  // A different number of sources starts every count from zero in new storage; the same number goes on from
  // the remembered counts, whose storage the scan takes over (nothing after this can fail).
  const Bool changed = sourceCount != gen.sourceDirtyCounts.GetCount();
  if (changed) Require(r.sourceDirtyCounts.Resize(sourceCount));
  else r.sourceDirtyCounts.Std().swap(gen.sourceDirtyCounts.Std());
  return ScanSourceCounts(sources, matrixLink, r) || changed;
}
}  // namespace

Bool QPXVantorel::ScanForChanges(BaseObject* op, BaseDocument* doc) {
  if (!op || !doc) return false;
  // A scan that cannot finish stores nothing and reports a change: a needless rebuild costs time, a missed one
  // shows a wrong picture.
  return vantorel::AnswerOrFailure(true, [&]() -> Bool {
    Remembered r(*this);
    Bool changed = false;
    const BaseContainer* bc = op->GetDataInstance();

    // Frame: a new frame matters only while a budget or an offset grows with time.
    const Int32 frame = CurrentFrame(doc);
    if (frame != r.lastFrame && IsAnimated(bc)) {
      r.lastFrame = frame;
      changed = true;
    }

    // Field list.
    GeData fieldValue;
    if (op->GetParameter(DescID(MultiplierField), fieldValue, DESCFLAGS_GET::NONE)) {
      Int32 fieldDirty = 0;
      if (fieldValue.GetCustomDataType(vantorel::CUSTOMDATATYPE_FIELDLIST) && fieldSampler)
        fieldDirty = fieldSampler->GetDirty(doc, bc);
      changed |= Differs(fieldDirty, r.fieldListDirty);
    }

    const Matrix mg = op->GetMg();
    BaseObject* const matrixLink = bc->GetObjectLink(EmitterMatrixLink, doc);
    changed |= ScanMatrixLink(*this, op, bc, matrixLink, r);
    changed |= ScanLinks(op, doc, bc, r);
    // Last of the steps that can fail: it takes over the storage of the remembered source counts.
    changed |= ScanSources(*this, op, doc, bc, matrixLink, r);

    // The generator itself. Only the build stores lastOpDirty, so after a change every scan keeps reporting
    // one until the output has been rebuilt.
    if (DirtyCount(op, kOwnFlags) != lastOpDirty || mg != r.lastOpMatrix) changed = true;
    r.lastOpMatrix = mg;

    Store(r, *this);
    return changed;
  });
}
