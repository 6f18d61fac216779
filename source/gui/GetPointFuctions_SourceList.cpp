// The settings tags of an "Objects" list: lookups and names.
#include "GetPointFuctions_SourceList.h"

#include <algorithm>
#include <utility>

#include "c4d_particlesystem.h"
#include "VantorelOwned.h"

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

// Names a tag after what it links: an object, or any other element dropped on the list (a tag, say).
void NameAfterLink(BaseTag* tag, const BaseDocument* doc) {
  if (BaseList2D* link = tag->GetDataInstance()->GetLink(SourceSettingsTag::TagSourceLink, doc))
    tag->SetName(link->GetName());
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
      NameAfterLink(tag, doc);
    }
  }
  return true;
}

Bool AddSourceListDescription(BaseObject* owner, Description* description, Int32 listId, DescID parentGroup,
                              Int32 showAllUsedPointsId, Int32 alwaysShowPointsId, const InExcludeData* list) {
  if (!description) return true;
  const DescID* single = description->GetSingleDescID();
  // Adds one of the list's own entries when it is asked for; false when the description refuses it.
  auto add = [&](Int32 id, Int32 type, const BaseContainer& settings) {
    const DescID entry(DescLevel(id, type, 0));
    if (single && !entry.IsPartOf(*single, nullptr)) return true;
    return description->SetParameter(entry, settings, parentGroup);
  };
  for (const auto& [id, name] : {std::pair<Int32, const char*>{showAllUsedPointsId, "Show All Used Points"},
                                 std::pair<Int32, const char*>{alwaysShowPointsId, "Always Show Points"}}) {
    if (id == 0) continue;
    BaseContainer bc = GetCustomDataTypeDefault(DTYPE_BOOL);
    bc.SetString(DESC_NAME, String(name));
    if (!add(id, DTYPE_BOOL, bc)) return true;
  }

  BaseContainer bc = GetCustomDataTypeDefault(ID_INEXCLUDE_DATATYPE);
  bc.SetString(DESC_NAME, String("Objects"));
  BaseContainer accept;
  accept.SetInt32(5155, 1);  // any object
  accept.SetInt32(Oparticlegroup, 1);
  bc.SetContainer(DESC_ACCEPT, accept);
  bc.SetBool(DESC_GUIOPEN, false);
  bc.SetBool(2066, true);
  bc.SetInt32(2068, 150);
  bc.SetInt32(2065, 3);
  bc.SetInt32(2000, 2);  // two icon flags per entry, each with its pair of icons
  bc.SetInt32(2001, 300000131);
  bc.SetInt32(2002, 300000130);
  bc.SetInt32(2003, 1037025);
  bc.SetInt32(2004, 1037026);
  if (!add(listId, ID_INEXCLUDE_DATATYPE, bc)) return true;

  // The primary tag's own parameters, shown inline; the first entry of its description is its base group.
  if (!list || !owner) return true;
  const BaseArray<BaseTag*> tags = CheckedTags(owner, list, owner->GetDocument());
  if (tags.IsEmpty()) return true;
  const vantorel::Owned<Description> tagDescription(Description::Alloc());
  if (!tagDescription) return true;
  DESCFLAGS_DESC flags = DESCFLAGS_DESC::NONE;
  if (GetNodeDescription(tags[0], tagDescription.get(), flags)) {
    // The walk goes back to the description however the copying ends.
    struct Walk {
      Description& from;
      void* state;
      ~Walk() { from.BrowseFree(state); }
    } walk{*tagDescription, tagDescription->BrowseInit()};
    const BaseContainer* settings = nullptr;
    DescID id, group;
    bool first = true;
    while (tagDescription->BrowseGetNext(walk.state, &settings, id, group)) {
      if (first) {
        first = false;
        continue;
      }
      if (settings && !description->SetParameter(id, *settings, group)) break;
    }
  }
  return true;
}

namespace {

// Deletes every settings tag of the owner whose object is gone, each only once its undo step is recorded (one that
// cannot be recorded keeps its tag for a later drop); answers whether a settings tag links element.
bool DeleteOrphans(BaseObject* owner, const GeListNode* element) {
  BaseDocument* doc = owner->GetDocument();
  bool linked = false;
  for (BaseTag* tag = owner->GetFirstTag(), *next = nullptr; tag; tag = next) {
    next = tag->GetNext();
    if (!IsSettingsTag(tag)) continue;
    BaseList2D* link = tag->GetDataInstance()->GetLink(SourceSettingsTag::TagSourceLink, doc);
    if (!link) {
      if (doc && !doc->AddUndo(UNDOTYPE::DELETEOBJ, tag)) continue;
      tag->Remove();
      BaseTag::Free(tag);
    } else if (element && link == element) {
      linked = true;
    }
  }
  return linked;
}

bool IsDropOnList(const DescriptionCheckDragAndDrop* drop, Int32 listId) {
  return drop && drop->id.GetDepth() > 0 && drop->id[0].id == listId && drop->element;
}

}  // namespace

void CreateSettingsTagForDroppedObject(BaseObject* owner, const DescriptionCheckDragAndDrop* drop, Int32 listId,
                                       Int32 creatorValue) {
  if (!owner || !IsDropOnList(drop, listId)) return;
  if (DeleteOrphans(owner, drop->element)) return;
  auto* element = dynamic_cast<BaseList2D*>(drop->element);
  if (!element) return;
  // Ours until it hangs on the owner with its undo step.
  vantorel::Owned<BaseTag> made(BaseTag::Alloc(SourceSettingsTag::Type));
  if (!made) return;
  BaseTag* const tag = made.get();
  BaseContainer* bc = tag->GetDataInstance();
  bc->SetLink(SourceSettingsTag::TagSourceLink, element);
  bc->SetInt32(SourceSettingsTag::TagSplineMode, 1);
  bc->SetInt32(SourceSettingsTag::TagPolygonMode, 1);
  bc->SetInt32(SourceSettingsTag::TagListParameter, listId);
  bc->SetInt32(SourceSettingsTag::TagCreatorValue, creatorValue);
  tag->SetName(element->GetName());
  owner->InsertTag(tag, nullptr);
  // A tag whose undo step cannot be recorded does not stay.
  BaseDocument* doc = owner->GetDocument();
  if (doc && !doc->AddUndo(UNDOTYPE::NEWOBJ, tag)) {
    tag->Remove();
    return;
  }
  made.release();
}

void RemoveOrphanSettingsTags(BaseObject* owner, const DescriptionCheckDragAndDrop* drop, Int32 listId) {
  if (!owner || !IsDropOnList(drop, listId)) return;
  DeleteOrphans(owner, nullptr);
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
