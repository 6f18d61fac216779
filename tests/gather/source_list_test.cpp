// The settings tags of an Objects list: which are found for the checked objects, their names and primary flag,
// the tag behind an inline parameter, the drawing of the shown points, and the first point object in a cache.
#include "GetPointFuctions_SourceList.h"
#include "gather_fixtures.h"

namespace {

class SettingsTags : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = doc.Add(BaseObject::Alloc(Onull), nullptr, "owner");
    for (const char* name : {"Cube", "Sphere", "Torus", "Plane"})
      objects.push_back(doc.Add(BaseObject::Alloc(Onull), nullptr, name));
  }
  // A settings tag for op, inserted after the owner's last tag, with a kind.
  BaseTag* Tag(BaseObject* op, Int32 kind) {
    BaseTag* tag = BaseTag::Alloc(SourceSettingsTag::Type);
    tag->GetDataInstance()->SetLink(SourceSettingsTag::TagSourceLink, op);
    tag->GetDataInstance()->SetInt32(SourceSettingsTag::TagElementKind, kind);
    tag->SetName(String("old name"));
    BaseTag* last = owner->GetFirstTag();
    while (last && last->GetNext()) last = last->GetNext();
    owner->InsertTag(tag, last);
    return tag;
  }
  void List(std::initializer_list<std::pair<BaseObject*, Bool>> entries) {
    for (const auto& [op, checked] : entries) {
      list.InsertObject(op, SOURCELIST_FLAG_USED);
      list.GetData(list.GetObjectCount() - 1)->SetBool(SOURCELIST_ENTRY_CHECKED, checked);
    }
  }
  static std::string Name(const BaseTag* tag) { return tag->GetName().GetStd(); }
  static Bool Primary(const BaseTag* tag) { return tag->GetDataInstance()->GetBool(SourceSettingsTag::TagPrimary); }
  Doc doc;
  BaseObject* owner = nullptr;
  std::vector<BaseObject*> objects;
  InExcludeData list;
};

TEST_F(SettingsTags, ThreeCheckedObjectsOfOneKindShareThePrimaryTag) {
  // Tag order on the owner: Torus, Cube, Plane (unchecked), Sphere; an unrelated tag in between.
  BaseTag* torus = Tag(objects[2], 2);
  owner->InsertTag(BaseTag::Alloc(5612), torus);
  BaseTag* cube = Tag(objects[0], 2);
  BaseTag* plane = Tag(objects[3], 1);
  BaseTag* sphere = Tag(objects[1], 2);
  List({{objects[0], true}, {objects[1], true}, {objects[2], true}, {objects[3], false}});
  const UInt32 dirtyBefore = torus->GetDirty(DIRTYFLAGS_DESCRIPTION);

  BaseArray<BaseObject*> checked;
  EXPECT_TRUE(GetCheckedListObjects(&list, doc, checked));
  EXPECT_EQ(checked.Std(), (std::vector<BaseObject*>{objects[0], objects[1], objects[2]}));
  BaseArray<BaseTag*> tags;
  EXPECT_TRUE(FindSettingsTagsForObjects(owner, checked, tags));
  EXPECT_EQ(tags.Std(), (std::vector<BaseTag*>{torus, cube, sphere}));

  EXPECT_TRUE(UpdateSourceTagNames(owner, &list));
  EXPECT_EQ(Name(torus), "3 Elements");
  EXPECT_TRUE(Primary(torus));
  EXPECT_EQ(torus->GetDirty(DIRTYFLAGS_DESCRIPTION), dirtyBefore + 1);
  EXPECT_EQ(Name(cube), "Cube");
  EXPECT_EQ(Name(sphere), "Sphere");
  EXPECT_EQ(Name(plane), "Plane");
  for (BaseTag* other : {cube, sphere, plane}) EXPECT_FALSE(Primary(other));
  EXPECT_EQ(GetSettingsTagForDescId(owner, DescID(5003), &list, doc), torus);
}

TEST_F(SettingsTags, OneCheckedObjectsTagIsPrimaryUnderItsObjectsName) {
  BaseTag* cube = Tag(objects[0], 1);
  BaseTag* sphere = Tag(objects[1], 1);
  List({{objects[0], false}, {objects[1], true}});
  UpdateSourceTagNames(owner, &list);
  EXPECT_EQ(Name(sphere), "Sphere");
  EXPECT_TRUE(Primary(sphere));
  EXPECT_EQ(Name(cube), "Cube");
  EXPECT_FALSE(Primary(cube));
  // Renaming the object renames its tag at the next update.
  objects[1]->SetName(String("Ball"));
  UpdateSourceTagNames(owner, &list);
  EXPECT_EQ(Name(sphere), "Ball");
}

TEST_F(SettingsTags, MixedKindsGiveNoPrimaryTag) {
  BaseTag* cube = Tag(objects[0], 1);
  BaseTag* sphere = Tag(objects[1], 2);
  List({{objects[0], true}, {objects[1], true}});
  BaseArray<BaseObject*> checked;
  GetCheckedListObjects(&list, doc, checked);
  BaseArray<BaseTag*> tags;
  tags.Append(cube);  // emptied at the mismatch
  EXPECT_FALSE(FindSettingsTagsForObjects(owner, checked, tags));
  EXPECT_TRUE(tags.IsEmpty());
  sphere->GetDataInstance()->SetBool(SourceSettingsTag::TagPrimary, true);
  UpdateSourceTagNames(owner, &list);
  EXPECT_FALSE(Primary(cube));
  EXPECT_FALSE(Primary(sphere));
  EXPECT_EQ(Name(cube), "Cube");
  EXPECT_EQ(Name(sphere), "Sphere");
  EXPECT_EQ(GetSettingsTagForDescId(owner, DescID(5001), &list, doc), nullptr);
}

TEST_F(SettingsTags, ATagForAnElementThatIsNoObjectTakesItsName) {
  // A tag dragged onto the list gets a settings tag too; it is renamed like the tags of objects.
  BaseTag* dragged = BaseTag::Alloc(5612);
  dragged->SetName(String("Phong"));
  objects[1]->InsertTag(dragged, nullptr);
  BaseTag* cube = Tag(objects[0], 1);
  BaseTag* forTag = BaseTag::Alloc(SourceSettingsTag::Type);
  forTag->GetDataInstance()->SetLink(SourceSettingsTag::TagSourceLink, dragged);
  forTag->SetName(String("old name"));
  owner->InsertTag(forTag, cube);
  List({{objects[0], true}});
  UpdateSourceTagNames(owner, &list);
  EXPECT_EQ(Name(cube), "Cube");
  EXPECT_TRUE(Primary(cube));
  EXPECT_EQ(Name(forTag), "Phong");
  EXPECT_FALSE(Primary(forTag));
  dragged->SetName(String("Smoothing"));
  UpdateSourceTagNames(owner, &list);
  EXPECT_EQ(Name(forTag), "Smoothing");
}

TEST_F(SettingsTags, AnOrphanKeepsItsNameAndIsNeverPrimary) {
  BaseTag* cube = Tag(objects[0], 1);
  List({{objects[0], true}});
  BaseObject* gone = objects[0];
  gone->Remove();
  BaseObject::Free(gone);
  cube->GetDataInstance()->SetBool(SourceSettingsTag::TagPrimary, true);
  UpdateSourceTagNames(owner, &list);
  EXPECT_EQ(Name(cube), "old name");
  EXPECT_FALSE(Primary(cube));
  // A null list changes nothing.
  cube->GetDataInstance()->SetBool(SourceSettingsTag::TagPrimary, true);
  EXPECT_TRUE(UpdateSourceTagNames(owner, nullptr));
  EXPECT_TRUE(Primary(cube));
  BaseArray<BaseTag*> none;
  EXPECT_FALSE(FindSettingsTagsForObjects(nullptr, BaseArray<BaseObject*>(), none));
}

TEST_F(SettingsTags, OnlyInlineIdsLeadToThePrimaryTag) {
  BaseTag* cube = Tag(objects[0], 1);
  List({{objects[0], true}});
  struct IdCase {
    DescID id;
    BaseTag* tag;
  };
  const IdCase cases[] = {{DescID(4999), nullptr}, {DescID(5000), cube},        {DescID(5250), cube},
                          {DescID(5500), cube},    {DescID(5501), nullptr},     {DescID(), nullptr},
                          {DescID(DescLevel(5002), DescLevel(1)), cube}};
  for (const IdCase& c : cases)
    EXPECT_EQ(GetSettingsTagForDescId(owner, c.id, &list, doc), c.tag) << c.id.GetFirstId();
  EXPECT_EQ(GetSettingsTagForDescId(owner, DescID(5000), nullptr, doc), nullptr);
  // Without checked objects there is no tag.
  list.GetData(0)->SetBool(SOURCELIST_ENTRY_CHECKED, false);
  EXPECT_EQ(GetSettingsTagForDescId(owner, DescID(5000), &list, doc), nullptr);
}

// ---- drawing ------------------------------------------------------------------------------------------------

TEST(DrawElementPoints, ThePassesAndSwitchesDecideWhatIsDrawn) {
  Doc doc;
  BaseObject* owner = doc.Add(BaseObject::Alloc(Onull), nullptr, "owner");
  owner->SetMl(Move(0, 0, 10));
  PointArrayList shownPoints;
  PointArray checkedArray, uncheckedArray;
  checkedArray.Append(Vector(1, 0, 0));
  checkedArray.Append(Vector(2, 0, 0));
  uncheckedArray.Append(Vector(3, 0, 0));
  shownPoints.Append(checkedArray);
  shownPoints.Append(uncheckedArray);
  BaseArray<Bool> shownChecked;
  shownChecked.Append(true);
  shownChecked.Append(false);

  struct Case {
    DRAWPASS pass;
    Bool always, all;
    std::vector<Vector> drawn;  // in world space
  };
  const Case cases[] = {
      {DRAWPASS::HANDLES, false, false, {Vector(1, 0, 10), Vector(2, 0, 10)}},
      {DRAWPASS::HANDLES, false, true, {Vector(1, 0, 10), Vector(2, 0, 10), Vector(3, 0, 10)}},
      {DRAWPASS::OBJECT, false, true, {}},
      {DRAWPASS::OBJECT, true, false, {Vector(1, 0, 10), Vector(2, 0, 10)}},
      {DRAWPASS::HIGHLIGHTS, true, true, {}},
  };
  for (const Case& c : cases) {
    BaseDraw bd;
    BaseDrawHelp bh(&bd, owner);
    DrawElementPoints(owner, c.pass, &bd, &bh, c.always, c.all, shownChecked, shownPoints);
    std::vector<Vector> drawn;
    for (const DrawCall& call : bd.GetCalls(DrawCall::Kind::Handle)) {
      drawn.push_back(call.worldA);
      EXPECT_EQ(call.handleType, 3);
      EXPECT_EQ(call.flags, 2);
      EXPECT_EQ(call.color, Vector(0.1, 0.9, 0.1));
    }
    EXPECT_TRUE(SamePoints(drawn, c.drawn)) << static_cast<int>(c.pass) << c.always << c.all;
    // Nothing at all is set up in a pass that draws nothing.
    if (c.drawn.empty()) {
      EXPECT_TRUE(bd.GetCalls().empty());
    }
  }
}

// ---- first point object in a cache ----------------------------------------------------------------------------

TEST(FindFirstInstanceInCache, TheSearchGoesThroughCachesThenChildren) {
  BaseObject* generator = BaseObject::Alloc(Onull);
  EXPECT_EQ(FindFirstInstanceInCache(generator), nullptr);
  EXPECT_EQ(FindFirstInstanceInCache(nullptr), nullptr);

  // A cache that holds no point object: the search goes on through the children.
  generator->SetCache(BaseObject::Alloc(Onull));
  PolygonObject* child = MakePolygonObject({}, {});
  child->InsertUnder(generator);
  EXPECT_EQ(FindFirstInstanceInCache(generator), child);

  // A point object in the cache's hierarchy comes first.
  SplineObject* inCache = MakeSpline({});
  inCache->InsertUnder(generator->GetCache());
  EXPECT_EQ(FindFirstInstanceInCache(generator), inCache);

  // A deformed cache is searched in place of the generated one.
  LineObject* deformed = MakeLine({});
  generator->SetDeformCache(deformed);
  EXPECT_EQ(FindFirstInstanceInCache(generator), deformed);

  // An object that only steers a generator is not taken, nor is an object that is not a point object.
  deformed->SetBit(BIT_CONTROLOBJECT);
  EXPECT_EQ(FindFirstInstanceInCache(generator), child);
  // A point object with a cache is not taken itself: what it shows is searched.
  child->SetCache(BaseObject::Alloc(Onull));
  EXPECT_EQ(FindFirstInstanceInCache(generator), nullptr);
  FreeObject(generator);
}

}  // namespace
