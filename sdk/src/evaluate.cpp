/*
 * Rebuilds generator caches across a document's object tree, children before their parents. A
 * generator that returns objects gets them as its cache. One that returns none gets a contour
 * instead, rebuilt only when its data or cache count moved since the last contour, its dependences
 * changed, or it has no cache.
 */
#include "c4d_evaluate.h"

#include <unordered_map>

#include "c4d_nodedata.h"
#include "c4d_pointobject.h"

namespace {
constexpr UInt32 kRebuildFlags = DIRTYFLAGS_DATA | DIRTYFLAGS_CACHE;

// Per object (by serial): its data and cache count right after its last contour.
std::unordered_map<Int64, UInt32>& ContourCounts() {
  static std::unordered_map<Int64, UInt32> counts;
  return counts;
}

Int32 EvaluateTree(BaseObject* op, BaseDocument* doc) {
  Int32 rebuilt = 0;
  for (; op; op = op->GetNext()) {
    rebuilt += EvaluateTree(op->GetDown(), doc);
    if (EvaluateGenerator(op, doc)) ++rebuilt;
  }
  return rebuilt;
}
}  // namespace

Bool EvaluateGenerator(BaseObject* op, BaseDocument* doc) {
  ObjectData* data = op ? op->GetObjectData() : nullptr;
  if (!data) return false;
  // Dependencies are compared before the request renews the list.
  const Bool dependenciesChanged = !op->CompareDependenceList();
  data->CheckDirty(op, doc);

  HierarchyHelp hh;
  hh.SetDocument(doc);
  if (BaseObject* result = data->GetVirtualObjects(op, &hh)) {
    if (result == op->GetCache()) return false;
    op->SetCache(result);
    return true;
  }

  auto known = ContourCounts().find(op->GetSerial());
  // An object seen for the first time counts as moved, so its first contour is always built.
  const Bool moved = known == ContourCounts().end() || known->second != op->GetDirty(kRebuildFlags);
  if (!moved && !dependenciesChanged && op->GetCache()) return false;
  SplineObject* contour = data->GetContour(op, doc, 0.0, nullptr);
  op->SetCache(contour);
  ContourCounts()[op->GetSerial()] = op->GetDirty(kRebuildFlags);
  return true;
}

Int32 EvaluateDocument(BaseDocument* doc) { return doc ? EvaluateTree(doc->GetFirstObject(), doc) : 0; }
