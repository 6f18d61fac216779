// Reference queries over hierarchies, "Objects" lists and field lists.
#include "GetPointFuctions_References.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "VantorelParams.h"

namespace {

// Records x in a guard set; false when it stood there already or cannot be recorded for want of memory.
template <typename T>
bool Record(std::unordered_set<T>& set, T x) {
  try {
    return set.insert(x).second;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Is the object in Objects mode: an in/exclude list under SourceObjects and SourceGeo 1. list receives the list's
// data, null when the value holds none.
bool InObjectsMode(BaseObject* op, InExcludeData*& list) {
  const BaseContainer* bc = op->GetDataInstance();
  const GeData* value = bc->GetDataPointer(vantorel::SourceObjects);
  if (!value || value->GetType() != ID_INEXCLUDE_DATATYPE || bc->GetInt32(vantorel::SourceGeo) != 1) return false;
  list = static_cast<InExcludeData*>(value->GetCustomDataType(ID_INEXCLUDE_DATATYPE));
  return true;
}

// Nested walks always include the later siblings, so a walk that starts from a node that a walk has started from
// before answers what that walk answers (or will answer): the set of such starts ends every cycle of Objects lists.
struct SelfReferenceSearch {
  BaseObject* target;
  std::unordered_set<const BaseObject*> started;

  bool Nested(BaseObject* op) {
    // A start that cannot be recorded is not walked: without its record a cycle could not be ended.
    if (!op || !Record(started, static_cast<const BaseObject*>(op))) return false;
    return Walk(op, false);
  }

  bool Walk(BaseObject* op, Bool onlyThis) {
    for (; op; op = onlyThis ? nullptr : op->GetNext()) {
      if (op == target) return true;
      InExcludeData* list = nullptr;
      if (!InObjectsMode(op, list)) {
        if (Nested(op->GetDown())) return true;
        continue;
      }
      // In Objects mode the listed objects stand in for the children.
      const BaseDocument* doc = target->GetDocument();
      for (Int32 i = 0; list && i < list->GetObjectCount(); ++i) {
        auto* listed = dynamic_cast<BaseObject*>(list->ObjectFromIndex(doc, i));
        if (listed && Nested(listed)) return true;
      }
    }
    return false;
  }
};

// Reads the field list that a field list owner carries; false when it cannot be read, also for want of memory
// (the parameter id and the copied value both allocate).
bool ReadOwnerList(BaseList2D* owner, GeData& value) {
  try {
    return owner->GetParameter(DescID(FIELDLIST_OWNER_LIST), value, DESCFLAGS_GET::NONE);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool Contains(const BaseArray<GeListNode*>& list, const GeListNode* node) {
  return std::find(list.begin(), list.end(), node) != list.end();
}

struct ReferenceCollector {
  BaseDocument* doc;
  BaseArray<GeListNode*>& references;
  // Field list owners whose list is being walked right now: a layer that leads back to one of them is a cycle.
  std::unordered_set<const BaseList2D*> walking;

  void Walk(GeListNode* node) {
    for (; node; node = node->GetNext()) {
      if (!Contains(references, node)) Read(node);
      GeListNode* child = node->GetDown();
      if (child && !Contains(references, child)) Walk(child);
    }
  }

  void Read(GeListNode* node) {
    auto* layer = dynamic_cast<FieldLayer*>(node);
    BaseList2D* link = layer ? layer->GetLinkedObject(doc)._object : nullptr;
    const Int32 type = node->GetType();
    if (type != FIELDLIST_OWNER && type != FIELDLIST_LAYER_GROUP) {
      references.Append(link);  // a list that cannot grow leaves the entry out
      return;
    }
    if (!link || link->GetType() != FIELDLIST_OWNER || walking.count(link)) return;
    GeData value;
    if (!ReadOwnerList(link, value)) return;
    auto* fields = static_cast<FieldList*>(value.GetCustomDataType(ID_FIELDLIST_DATATYPE));
    if (!fields) return;
    // A list whose owner cannot be recorded is not walked (its entries are left out): it could lead back here.
    if (!Record(walking, static_cast<const BaseList2D*>(link))) return;
    Walk(fields->GetLayersRoot()->GetFirst());
    walking.erase(link);
  }
};

}  // namespace

Bool ContainsSelfReference(BaseObject* op, BaseObject* target, Bool onlyThis) {
  if (!op || !target) return false;
  SelfReferenceSearch search{target, {}};
  return search.Walk(op, onlyThis);
}

void CollectReferencedObjects(GeListNode* node, BaseDocument* doc, BaseArray<GeListNode*>& referenceList) {
  ReferenceCollector{doc, referenceList, {}}.Walk(node);
}

Bool IsObjectUsedBy(BaseDocument* doc, BaseObject* op, const FieldList* fields) {
  if (!op || !fields) return false;
  BaseArray<GeListNode*> references;
  CollectReferencedObjects(fields->GetLayersRoot()->GetFirst(), doc, references);
  return Contains(references, op);
}
