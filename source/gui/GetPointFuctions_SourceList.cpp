// The settings tags of an "Objects" list: lookups and names.
#include "GetPointFuctions_SourceList.h"

#include <algorithm>

namespace {

bool IsSettingsTag(const BaseTag* tag) { return tag->GetType() == SourceSettingsTag::Type; }

// The object a settings tag belongs to, resolved in the owner's document; null for an orphan.
BaseObject* LinkedObject(const BaseTag* tag, const BaseDocument* doc) {
  return tag->GetDataInstance()->GetObjectLink(SourceSettingsTag::TagSourceLink, doc);
}

// The settings tags of the checked objects of the list (empty when they differ in kind).
BaseArray<BaseTag*> CheckedTags(BaseObject* owner, const InExcludeData* list, BaseDocument* doc) {
  BaseArray<BaseObject*> objects;
  BaseArray<BaseTag*> tags;
  GetCheckedListObjects(list, doc, objects);
  FindSettingsTagsForObjects(owner, objects, tags);
  return tags;
}

void NameAfterObject(BaseTag* tag, const BaseDocument* doc) {
  if (BaseObject* op = LinkedObject(tag, doc)) tag->SetName(op->GetName());
}

}  // namespace

Bool GetCheckedListObjects(const InExcludeData* list, BaseDocument* doc, BaseArray<BaseObject*>& objects) {
  if (!list) return true;
  for (Int32 i = 0; i < list->GetObjectCount(); ++i) {
    const BaseContainer* data = list->GetData(i);
    if (!data || !data->GetBool(SOURCELIST_ENTRY_CHECKED)) continue;
    if (auto* op = dynamic_cast<BaseObject*>(list->ObjectFromIndex(doc, i))) objects.Append(op);
  }
  return true;
}

Bool FindSettingsTagsForObjects(BaseObject* owner, const BaseArray<BaseObject*>& objects, BaseArray<BaseTag*>& tags) {
  if (!owner) return false;
  const BaseDocument* doc = owner->GetDocument();
  bool haveKind = false;
  Int32 kind = 0;
  for (BaseTag* tag = owner->GetFirstTag(); tag; tag = tag->GetNext()) {
    if (!IsSettingsTag(tag)) continue;
    BaseObject* linked = LinkedObject(tag, doc);
    if (!linked || std::find(objects.begin(), objects.end(), linked) == objects.end()) continue;
    const Int32 tagKind = tag->GetDataInstance()->GetInt32(SourceSettingsTag::TagElementKind);
    if (haveKind && tagKind != kind) {
      tags.Flush();
      return false;
    }
    haveKind = true;
    kind = tagKind;
    tags.Append(tag);
  }
  return true;
}

Bool UpdateSourceTagNames(BaseObject* owner, const InExcludeData* list) {
  if (!owner || !list) return true;
  BaseDocument* doc = owner->GetDocument();
  const BaseArray<BaseTag*> tags = CheckedTags(owner, list, doc);
  for (BaseTag* tag = owner->GetFirstTag(); tag; tag = tag->GetNext()) {
    if (!IsSettingsTag(tag)) continue;
    BaseContainer* bc = tag->GetDataInstance();
    const bool primary = !tags.IsEmpty() && tags[0] == tag;
    bc->SetBool(SourceSettingsTag::TagPrimary, primary);
    if (primary && tags.GetCount() > 1) {
      tag->SetName(String::IntToString(tags.GetCount()) + String(" Elements"));
      tag->SetDirty(DIRTYFLAGS_DESCRIPTION);
    } else {
      NameAfterObject(tag, doc);
    }
  }
  return true;
}

BaseTag* GetSettingsTagForDescId(BaseObject* owner, DescID id, const InExcludeData* list, BaseDocument* doc) {
  if (!owner || !list || id.GetDepth() < 1) return nullptr;
  const Int32 first = id[0].id;
  if (first < SourceSettingsTag::InlineFirst || first > SourceSettingsTag::InlineLast) return nullptr;
  BaseArray<BaseObject*> objects;
  BaseArray<BaseTag*> tags;
  GetCheckedListObjects(list, doc, objects);
  FindSettingsTagsForObjects(owner, objects, tags);
  return tags.IsEmpty() ? nullptr : tags[0];
}

void DrawElementPoints(BaseObject* owner, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh, Bool alwaysShowPoints,
                       Bool showAllUsedPoints, const BaseArray<Bool>& shownChecked,
                       const PointArrayList& shownPoints) {
  if (!bd || !bh || drawpass == DRAWPASS::HIGHLIGHTS) return;
  if (drawpass != DRAWPASS::HANDLES && !alwaysShowPoints) return;
  bd->SetPen(Vector(0.1, 0.9, 0.1), 0);
  bd->SetMatrix_Matrix(owner, bh->GetMg());
  for (Int j = 0; j < shownPoints.GetCount(); ++j) {
    // An array without a checked state counts as unchecked.
    const Bool checked = j < shownChecked.GetCount() && shownChecked[j];
    if (!showAllUsedPoints && !checked) continue;
    for (const Vector& p : shownPoints[j]) bd->DrawHandle(p, DRAWHANDLE::BIG, 2);
  }
}

BaseObject* FindFirstInstanceInCache(BaseObject* op) {
  if (!op) return nullptr;
  BaseObject* cache = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache();
  if (cache) {
    if (BaseObject* hit = FindFirstInstanceInCache(cache)) return hit;
  } else if (!op->GetBit(BIT_CONTROLOBJECT) && op->IsInstanceOf(Opoint)) {
    return op;
  }
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    if (BaseObject* hit = FindFirstInstanceInCache(child)) return hit;
  return nullptr;
}
