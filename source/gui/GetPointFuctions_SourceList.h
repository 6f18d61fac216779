// The "Objects" list of an owning object with one settings tag per listed object: the lookups of the checked
// objects and of their tags, the upkeep of the tags (creation on drop, removal of orphans, names), the interface
// entries, the drawing of the gathered points, and a search for the first point object an object shows.
#pragma once

#include "GetPointFuctions_Points.h"
#include "c4d_basedraw.h"
#include "c4d_description.h"
#include "c4d_messages.h"

// Appends, in list order, the object of every entry whose data container holds the Bool 10 true and whose object
// exists. A null list adds nothing. Always true.
Bool GetCheckedListObjects(const InExcludeData* list, BaseDocument* doc, BaseArray<BaseObject*>& objects);

// Appends, in the owner's tag order, every settings tag of the owner that links one of the objects, provided they
// all carry the same TagElementKind; at the first tag of another kind the output is emptied and the answer is
// false. False for a null owner.
Bool FindSettingsTagsForObjects(BaseObject* owner, const BaseArray<BaseObject*>& objects, BaseArray<BaseTag*>& tags);

// Names the owner's settings tags and sets their TagPrimary: the first tag of the checked list objects is primary
// and, when there are several such tags, reads "<count> Elements"; every other tag carries its object's name.
// Nothing happens for a null list. Always true.
Bool UpdateSourceTagNames(BaseObject* owner, const InExcludeData* list);

// Adds the list's entries to the owner's description under parentGroup: the Bools "Show All Used Points" and
// "Always Show Points" (each only when its id is not 0) and the in/exclude list "Objects" (listId), each only when
// the description asks for all ids or for that one. With a list, the parameters of the primary settings tag follow
// inline under their own ids. A refused entry ends the additions. Always true.
Bool AddSourceListDescription(BaseObject* owner, Description* description, Int32 listId, DescID parentGroup,
                              Int32 showAllUsedPointsId, Int32 alwaysShowPointsId, const InExcludeData* list);

// On a drop check for the list (listId): deletes the owner's orphaned settings tags and, unless a settings tag
// already links the dragged element, gives it a new one (first on the owner, named after it, both modes 1, with
// listId and creatorValue). Records an undo step for each deleted and each new tag; opens no undo group. The
// record's answer is left as it is.
void CreateSettingsTagForDroppedObject(BaseObject* owner, const DescriptionCheckDragAndDrop* drop, Int32 listId,
                                       Int32 creatorValue);

// On a drop check for the list (listId): deletes the owner's orphaned settings tags, with an undo step each.
void RemoveOrphanSettingsTags(BaseObject* owner, const DescriptionCheckDragAndDrop* drop, Int32 listId);

// The settings tag that an inline parameter id (first level from 5000 to 5500) belongs to: the primary tag of the
// checked list objects. Null for any other id, without a list, or when the checked objects have no common tag.
BaseTag* GetSettingsTagForDescId(BaseObject* owner, DescID id, const InExcludeData* list, BaseDocument* doc);

// Draws the gathered points of the shown entries (GetElementPointsOfList) as green handles in the owner's space:
// every array with showAllUsedPoints, else only the arrays of checked entries. Only the handles pass draws, or
// with alwaysShowPoints every pass but the highlight pass.
void DrawElementPoints(BaseObject* owner, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh, Bool alwaysShowPoints,
                       Bool showAllUsedPoints, const BaseArray<Bool>& shownChecked,
                       const PointArrayList& shownPoints);

// The first point object that the object shows, depth first through its deformed or generated cache and then its
// children; an object that only steers a generator (BIT_CONTROLOBJECT) does not count. Null when there is none.
BaseObject* FindFirstInstanceInCache(BaseObject* op);
