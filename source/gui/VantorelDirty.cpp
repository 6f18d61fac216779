// Change detection: tells the host when anything the generator's output depends on has changed.
#include <cmath>
#include <limits>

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

void QPXVantorel::CollectHierarchy(BaseObject* first, BaseArray<BaseObject*>& array) {
  for (BaseObject* node = first; node; node = node->GetNext()) {
    if (!array.Append(node)) return;
    CollectHierarchy(node->GetDown(), array);
  }
}

Bool QPXVantorel::ScanForChanges(BaseObject* op, BaseDocument* doc) {
  if (!op || !doc) return false;
  Bool changed = false;
  const BaseContainer* bc = op->GetDataInstance();
  BaseObject* const firstChild = op->GetDown();
  const Int32 orientation = bc->GetInt32(Orientation);

  // Frame: a new frame matters only while a budget or an offset grows with time.
  const Int32 frame = CurrentFrame(doc);
  if (frame != lastFrame && IsAnimated(bc)) {
    lastFrame = frame;
    changed = true;
  }

  // Field list.
  GeData fieldValue;
  if (op->GetParameter(DescID(MultiplierField), fieldValue, DESCFLAGS_GET::NONE)) {
    Int32 fieldDirty = 0;
    if (fieldValue.GetCustomDataType(vantorel::CUSTOMDATATYPE_FIELDLIST) && fieldSampler)
      fieldDirty = fieldSampler->GetDirty(doc, bc);
    if (fieldDirty != fieldListDirty) {
      fieldListDirty = fieldDirty;
      changed = true;
    }
  }

  // Matrix link: its own dirty count, or else its clones against those of the last build.
  BaseObject* const matrixLink = bc->GetObjectLink(EmitterMatrixLink, doc);
  if (!matrixLink) {
    if (matrixLinkDirty != 0) {
      matrixLinkDirty = 0;
      changed = true;
    }
  } else if (orientation == kOrientationMatrix && matrixLink->GetType() == Omgmatrix) {
    const Int32 linkDirty = DirtyCount(matrixLink, kOwnFlags);
    BaseTag* const dataTag = matrixLink->GetTag(ID_MOTAGDATA);
    if (linkDirty != matrixLinkDirty) {
      matrixLinkDirty = linkDirty;
      changed = true;
    } else if (dataTag) {
      GetMoDataMessage request;
      const Bool answered = dataTag->Message(MSG_GET_MODATA, &request);
      if (answered && request.modata) {
        const Int32 count = request.modata->GetCount();
        if (!matrixLink->GetDeformMode()) clonePositions.Reset();
        if (count == clonePositions.GetCount() || count == cloneMatrices.GetCount()) {
          if (ClonesDiffer(request.modata, count, bc->GetInt32(Colorize) == kColorizeFromMatrix, cloneMatrices,
                           cloneColors))
            changed = true;
        } else {
          // The build kept a different number of clones (some are disabled): have the host rebuild.
          op->SetDirty(DIRTYFLAGS_ALL);
        }
      }
      if (request.user_owned && request.modata) MoData::Free(request.modata);
    }
  }

  // Terminator and the other links.
  BaseObject* terminator = bc->GetObjectLink(TerminatorObject, doc);
  if (terminator == op) terminator = nullptr;
  if (terminator) {
    const Int32 d = DirtyCount(terminator, kSourceFlags);
    if (d != terminatorDirty) {
      terminatorDirty = d;
      changed = true;
    }
  }
  BaseObject* const objectLink = bc->GetObjectLink(EmitterObjectLink, doc);
  BaseObject* const directionLink = bc->GetObjectLink(DirectionLink, doc);
  if (terminator != lastTerminator || objectLink != lastObjectLink || directionLink != lastDirectionLink)
    changed = true;
  lastTerminator = terminator;
  lastObjectLink = objectLink;
  lastDirectionLink = directionLink;
  if (objectLink && orientation == kOrientationObject) {
    const Int32 d = DirtyCount(objectLink, kSourceFlags);
    if (d != objectLinkDirty) {
      objectLinkDirty = d;
      changed = true;
    }
  }
  if (directionLink) {
    const Int32 d = DirtyCount(directionLink, kSourceFlags);
    if (d != directionLinkDirty) {
      directionLinkDirty = d;
      changed = true;
    }
  }

  // Sources: the listed objects with their subtrees, or every descendant of the generator.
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
      sources.Append(source);
      CollectHierarchy(source->GetDown(), sources);
    }
  } else {
    CollectHierarchy(firstChild, sources);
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
  const Int sourceCount = sources.GetCount();
  if (sourceCount != sourceDirtyCounts.GetCount()) {
    sourceDirtyCounts.Reset();
    changed = true;
  }
  if (sourceDirtyCounts.GetCount() < sourceCount && !sourceDirtyCounts.Resize(sourceCount)) changed = true;
  const Int compared = sourceDirtyCounts.GetCount() < sourceCount ? sourceDirtyCounts.GetCount() : sourceCount;
  for (Int i = 0; i < compared; ++i) {
    if (sources[i] == matrixLink) continue;
    const Int32 d = DirtyCount(sources[i], kSourceFlags);
    if (d != sourceDirtyCounts[i]) changed = true;
    sourceDirtyCounts[i] = d;
  }

  // The generator itself. Only the build stores lastOpDirty, so after a change every scan keeps reporting
  // one until the output has been rebuilt.
  const Int32 ownDirty = DirtyCount(op, kOwnFlags);
  const Matrix mg = op->GetMg();
  if (ownDirty == lastOpDirty) {
    if (mg != lastOpMatrix) {
      lastOpMatrix = mg;
      changed = true;
    }
  } else {
    lastOpMatrix = mg;
    changed = true;
  }
  return changed;
}
