// The lifecycle of the settings tags of an Objects list: created when an object is dropped on the list, found and
// renamed while the list is gathered, removed once their object is gone; and the list's interface entries.
#include "GetPointFuctions_Elements.h"
#include "GetPointFuctions_SourceList.h"
#include "gather_fixtures.h"

namespace {

// Parameter id of the Objects list. Drops whose description id differs are ignored, and created
// tags store this id as TagListParameter.
constexpr Int32 kListId = 3000;

// Fixture: an owner null and two one-point line objects, A and B, in one document. The owner also
// carries a tag of another kind, which the settings-tag code must leave alone.
class TagLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = doc.Add(BaseObject::Alloc(Onull), nullptr, "owner");
    a = doc.Add(MakeLine({Vector(1, 0, 0)}), nullptr, "A");
    b = doc.Add(MakeLine({Vector(2, 0, 0)}), nullptr, "B");
    owner->InsertTag(BaseTag::Alloc(5612));  // a tag of another kind stays untouched
  }
  // Simulates dropping element onto the list parameter. creatorValue ends up in the new tag's
  // TagCreatorValue, for example the 7 checked in the first test.
  void Drop(GeListNode* element, Int32 creatorValue = 7) {
    DescriptionCheckDragAndDrop drop;
    drop.id = DescID(DescLevel(kListId, ID_INEXCLUDE_DATATYPE, 0));
    drop.element = element;
    // result starts false and is checked after the call, so the call must not set it.
    drop.result = false;
    CreateSettingsTagForDroppedObject(owner, &drop, kListId, creatorValue);
    EXPECT_FALSE(drop.result);  // the answer is the owner's business
  }
  // Lists the owner's settings tags in tag order. The type filter drops the tag of another kind.
  std::vector<BaseTag*> SettingsTags() const {
    std::vector<BaseTag*> tags;
    for (BaseTag* t = owner->GetFirstTag(); t; t = t->GetNext())
      if (t->GetType() == SourceSettingsTag::Type) tags.push_back(t);
    return tags;
  }
  // Reads the undo log as (type, node) pairs. Every record must be a plain addition, so the code
  // under test opens no undo group of its own.
  std::vector<std::pair<UNDOTYPE, BaseList2D*>> UndoSteps() const {
    std::vector<std::pair<UNDOTYPE, BaseList2D*>> steps;
    for (const UndoRecord& r : doc->GetUndoLog()) {
      EXPECT_EQ(r.kind, UndoRecord::Kind::ADD);  // no group of its own
      steps.push_back({r.type, r.node});
    }
    return steps;
  }
  Doc doc;
  BaseObject *owner, *a, *b;
};

TEST_F(TagLifecycle, ADroppedObjectGetsOneTagOfItsOwn) {
  Drop(a);
  ASSERT_EQ(SettingsTags().size(), 1u);
  BaseTag* tag = SettingsTags()[0];
  // A new tag goes in front of the owner's existing tags.
  EXPECT_EQ(owner->GetFirstTag(), tag);
  EXPECT_EQ(tag->GetName().GetStd(), "A");
  const BaseContainer* bc = tag->GetDataInstance();
  EXPECT_EQ(bc->GetLink(SourceSettingsTag::TagSourceLink, doc), a);
  // Both modes start at 1 in a freshly created tag.
  EXPECT_EQ(bc->GetInt32(SourceSettingsTag::TagSplineMode), 1);
  EXPECT_EQ(bc->GetInt32(SourceSettingsTag::TagPolygonMode), 1);
  EXPECT_EQ(bc->GetInt32(SourceSettingsTag::TagListParameter), kListId);
  EXPECT_EQ(bc->GetInt32(SourceSettingsTag::TagCreatorValue), 7);
  // Creating the tag leaves exactly one undo step, NEWOBJ, for that tag.
  EXPECT_EQ(UndoSteps(), (std::vector<std::pair<UNDOTYPE, BaseList2D*>>{{UNDOTYPE::NEWOBJ, tag}}));

  // The same object again: no second tag. Another object: a new first tag.
  Drop(a);
  // Tags are matched by their linked object, so dropping A a second time adds nothing.
  EXPECT_EQ(SettingsTags().size(), 1u);
  Drop(b);
  ASSERT_EQ(SettingsTags().size(), 2u);
  // B's tag is now first and A's second, because each new tag is inserted at the front.
  EXPECT_EQ(SettingsTags()[0]->GetName().GetStd(), "B");
  EXPECT_EQ(SettingsTags()[1], tag);
}

// Four ignored drops: another parameter id, no element, a null drop and a null owner. None of them
// may create a tag or an undo record.
TEST_F(TagLifecycle, OnlyDropsOfAnElementOnTheListCount) {
  DescriptionCheckDragAndDrop other;
  other.id = DescID(kListId + 1);
  other.element = a;
  CreateSettingsTagForDroppedObject(owner, &other, kListId, 0);
  DescriptionCheckDragAndDrop nothing;
  nothing.id = DescID(kListId);
  CreateSettingsTagForDroppedObject(owner, &nothing, kListId, 0);
  CreateSettingsTagForDroppedObject(owner, nullptr, kListId, 0);
  CreateSettingsTagForDroppedObject(nullptr, &other, kListId, 0);
  EXPECT_TRUE(SettingsTags().empty());
  EXPECT_TRUE(doc->GetUndoLog().empty());
}

TEST_F(TagLifecycle, TagsOfObjectsThatAreGoneAreRemovedAtTheNextDrop) {
  Drop(a);
  Drop(b);
  BaseTag* tagOfA = SettingsTags()[1];
  a->Remove();
  BaseObject::Free(a);
  // Clearing the log means only the steps of the next drop are seen.
  doc->ClearUndoLog();
  // Dropping B again creates nothing, but A's orphan goes, with its undo step first.
  Drop(b);
  ASSERT_EQ(SettingsTags().size(), 1u);
  EXPECT_EQ(SettingsTags()[0]->GetName().GetStd(), "B");
  // B already has a tag, so there is no NEWOBJ; the only step is A's deletion.
  EXPECT_EQ(UndoSteps(), (std::vector<std::pair<UNDOTYPE, BaseList2D*>>{{UNDOTYPE::DELETEOBJ, tagOfA}}));
  // The count includes the tag of another kind, which the orphan removal keeps.
  EXPECT_EQ(owner->GetTagCount(), 2);  // B's tag and the tag of another kind
}

TEST_F(TagLifecycle, RemovingOrphansCreatesNothing) {
  Drop(a);
  Drop(b);
  b->Remove();
  BaseObject* gone = b;
  BaseObject::Free(gone);
  DescriptionCheckDragAndDrop drop;
  drop.id = DescID(kListId + 1);
  drop.element = a;
  // The drop names another parameter id, so the orphaned tag of B survives this call.
  RemoveOrphanSettingsTags(owner, &drop, kListId);  // not the list: nothing happens
  EXPECT_EQ(SettingsTags().size(), 2u);
  drop.id = DescID(kListId);
  // With the list's id, B's orphaned tag is removed and A's linked tag stays.
  RemoveOrphanSettingsTags(owner, &drop, kListId);
  ASSERT_EQ(SettingsTags().size(), 1u);
  EXPECT_EQ(SettingsTags()[0]->GetName().GetStd(), "A");
}

TEST_F(TagLifecycle, ATagThatCannotBeHadIsNotCreatedButOrphansStillGo) {
  Drop(a);
  a->Remove();
  BaseObject::Free(a);
  // From here on host allocation fails, so B's tag cannot be created; -1 restores normal
  // allocation afterwards.
  SetAllocationFailure(0);
  Drop(b);
  SetAllocationFailure(-1);
  // Even with allocation failing, A's orphan is removed, which leaves no settings tag.
  EXPECT_TRUE(SettingsTags().empty());
}

TEST_F(TagLifecycle, GatheringTheListFindsAndRenamesTheTags) {
  // Drop both, list both: used, B shown and checked.
  Drop(a);
  Drop(b);
  InExcludeData list;
  list.InsertObject(a, SOURCELIST_FLAG_USED);
  // Only B is flagged as shown, so shownPoints below receives B's points alone.
  list.InsertObject(b, SOURCELIST_FLAG_USED | SOURCELIST_FLAG_SHOWN);
  list.GetData(0)->SetBool(SOURCELIST_ENTRY_CHECKED, true);
  list.GetData(1)->SetBool(SOURCELIST_ENTRY_CHECKED, true);
  // A is renamed after the drop; gathering must carry the new name into A's tag.
  a->SetName(String("A2"));
  PointArrayList shownPoints;
  BaseArray<Bool> shownChecked;
  const PointArrayList points = GetElementPointsOfList(&list, owner, doc, false, &shownPoints, &shownChecked);
  // One entry per used object, each holding its line's single point.
  EXPECT_EQ(Sizes(points), (std::vector<Int>{1, 1}));
  EXPECT_EQ(Sizes(shownPoints), (std::vector<Int>{1}));
  // The two tags carry one kind, so B's tag (first on the owner) is primary; the collection then wrote the kind
  // code of a line object, 1.
  const std::vector<BaseTag*> tags = SettingsTags();
  // The primary tag is renamed to the number of elements that share its kind.
  EXPECT_EQ(tags[0]->GetName().GetStd(), "2 Elements");
  EXPECT_TRUE(tags[0]->GetDataInstance()->GetBool(SourceSettingsTag::TagPrimary));
  EXPECT_EQ(tags[1]->GetName().GetStd(), "A2");
  EXPECT_EQ(tags[1]->GetDataInstance()->GetInt32(SourceSettingsTag::TagElementKind), 1);
}

// ---- interface entries ----------------------------------------------------------------------------------------

class ListDescription : public TagLifecycle {
 protected:
  // Builds the list's description under parent 900, with switch ids 3001 and 3002. single limits
  // which own entries are added, and failAfter makes the description refuse parameter additions
  // after that many. withList null means no inline tag block.
  Description* Describe(const InExcludeData* withList, DescID single = DescID(), Int32 failAfter = -1) {
    Description* d = Description::Alloc();
    d->SetSingleDescID(single);
    d->FailSetParameterAfter(failAfter);
    EXPECT_TRUE(AddSourceListDescription(owner, d, kListId, DescID(900), 3001, 3002, withList));
    return d;
  }
  // First-level ids of all entries, in the order they were added.
  static std::vector<Int32> Ids(const Description* d) {
    std::vector<Int32> ids;
    for (Int32 i = 0; i < d->GetEntryCount(); ++i) ids.push_back(d->GetEntry(i).id.GetFirstId());
    return ids;
  }
};

TEST_F(ListDescription, TheListAndItsSwitches) {
  Description* d = Describe(nullptr);
  // The two switches come before the list, and all three hang under parent 900.
  EXPECT_EQ(Ids(d), (std::vector<Int32>{3001, 3002, kListId}));
  for (Int32 i = 0; i < 3; ++i) EXPECT_EQ(d->GetEntry(i).parent.GetFirstId(), 900);
  EXPECT_EQ(d->GetEntry(0).id[0].dtype, DTYPE_BOOL);
  EXPECT_EQ(d->GetEntry(0).settings.GetString(DESC_NAME).GetStd(), "Show All Used Points");
  EXPECT_EQ(d->GetEntry(1).settings.GetString(DESC_NAME).GetStd(), "Always Show Points");
  const DescriptionEntry& list = d->GetEntry(2);
  EXPECT_EQ(list.id[0].dtype, ID_INEXCLUDE_DATATYPE);
  const BaseContainer& bc = list.settings;
  EXPECT_EQ(bc.GetString(DESC_NAME).GetStd(), "Objects");
  const BaseContainer accept = bc.GetContainer(DESC_ACCEPT);
  // The accept container holds exactly these two type ids, in this order.
  EXPECT_EQ(accept.GetIds(), (std::vector<Int32>{5155, 1001381}));
  // The pointer check proves DESC_GUIOPEN is stored; reading it with default true and getting
  // false then proves that its stored value is false.
  ASSERT_NE(bc.GetDataPointer(DESC_GUIOPEN), nullptr);
  EXPECT_FALSE(bc.GetBool(DESC_GUIOPEN, true));
  EXPECT_TRUE(bc.GetBool(2066));
  const std::pair<Int32, Int32> ints[] = {{2068, 150},       {2065, 3},         {2000, 2},       {2001, 300000131},
                                          {2002, 300000130}, {2003, 1037025}, {2004, 1037026}};
  for (const auto& [key, value] : ints) EXPECT_EQ(bc.GetInt32(key), value) << key;
  Description::Free(d);

  // A switch with id 0 is left out.
  d = Description::Alloc();
  // A switch id of 0 leaves that switch out, while the other switch and the list stay.
  AddSourceListDescription(owner, d, kListId, DescID(900), 0, 3002, nullptr);
  EXPECT_EQ(Ids(d), (std::vector<Int32>{3002, kListId}));
  Description::Free(d);
}

TEST_F(ListDescription, TheCheckedObjectsTagShowsItsParametersInline) {
  Drop(a);
  InExcludeData list;
  list.InsertObject(a, SOURCELIST_FLAG_USED);
  Description* d = Describe(&list);
  // The listed object has a tag, but its entry is not checked, so nothing is shown inline.
  EXPECT_EQ(Ids(d), (std::vector<Int32>{3001, 3002, kListId}));  // nothing checked: no inline block
  Description::Free(d);

  list.GetData(0)->SetBool(SOURCELIST_ENTRY_CHECKED, true);
  d = Describe(&list);
  // The tag's description without its first entry, with the tag's own parents.
  EXPECT_EQ(Ids(d), (std::vector<Int32>{3001, 3002, kListId, 5000, 5005, 5001, 5002, 5003, 5004}));
  // The inline group 5000 is added at top level, not under parent 900.
  EXPECT_EQ(d->FindEntry(5000)->parent.GetDepth(), 0);
  EXPECT_EQ(d->GetChildIds(5000), (std::vector<Int32>{5005, 5001, 5002, 5003, 5004}));
  EXPECT_EQ(d->FindEntry(5003)->settings.GetString(DESC_NAME).GetStd(), "Polygon Mode");
  Description::Free(d);

  // Asking for one id: only that own entry, but the whole inline block.
  d = Describe(&list, DescID(3002));
  // With a single id, only the matching own entry is added, while the tag's whole block is always
  // appended. 5002 matches none of the own entries, so only the block remains.
  EXPECT_EQ(Ids(d), (std::vector<Int32>{3002, 5000, 5005, 5001, 5002, 5003, 5004}));
  Description::Free(d);
  d = Describe(&list, DescID(5002));
  EXPECT_EQ(Ids(d), (std::vector<Int32>{5000, 5005, 5001, 5002, 5003, 5004}));
  Description::Free(d);
}

TEST_F(ListDescription, ARefusedEntryEndsTheAdditions) {
  Drop(a);
  InExcludeData list;
  list.InsertObject(a, SOURCELIST_FLAG_USED);
  list.GetData(0)->SetBool(SOURCELIST_ENTRY_CHECKED, true);
  struct Case {
    Int32 failAfter;
    std::vector<Int32> ids;
  };
  // Additions stop at the first refusal. With 0 nothing is added; with 3 the two switches and the
  // list are added; with 5 the list and the first two block entries, 5000 and 5005, are added.
  for (const Case& c : {Case{0, {}}, Case{1, {3001}}, Case{3, {3001, 3002, kListId}},
                        Case{5, {3001, 3002, kListId, 5000, 5005}}}) {
    Description* d = Describe(&list, DescID(), c.failAfter);
    EXPECT_EQ(Ids(d), c.ids) << c.failAfter;
    Description::Free(d);
  }
}

}  // namespace
