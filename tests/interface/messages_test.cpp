// Command buttons, link drop checks and button images.
#include <string>
#include <vector>

#include "c4d_main.h"
#include "generator_fixture.h"

// The module's entry point, declared here so the button image suite can hand it a host table and a
// module location before any button bitmap is requested.
extern "C" Int32 c4d_main(Int32 action, void* p1, void* p2, void* p3);

namespace {

using namespace vantorel;

// One recorded undo step, cut down to the two things these tests compare: its kind and the node it
// names.
struct Step {
  UNDOTYPE type;
  BaseList2D* node;
};

// Adds helpers for pressing buttons, reading undo steps and building sources. Tests that rebuild
// the document in a loop free the fixture's document first and reassign doc and op, so TearDown
// frees only the last one.
class MessagesTest : public GeneratorInDocument {
 protected:
  // Sends the ID as a description command to the generator and returns the handler's answer; every
  // button test expects true, even when the press makes nothing.
  bool Press(Int32 button) {
    DescriptionCommand cmd{DescID(button)};
    return op->Message(MSG_DESCRIPTION_COMMAND, &cmd);
  }
  // The undo steps recorded since the last clear; the buttons open no group of their own.
  std::vector<Step> Steps() const {
    std::vector<Step> steps;
    for (const UndoRecord& r : doc->GetUndoLog()) {
      // Each record must be an ADD at depth 0: a nested or other kind of record fails the test but
      // is still collected, so the step comparison still runs.
      EXPECT_EQ(r.kind, UndoRecord::Kind::ADD);
      EXPECT_EQ(r.depth, 0);
      steps.push_back(Step{r.type, r.node});
    }
    return steps;
  }
  // The size check is an ASSERT, so a length mismatch returns before the index loop could read
  // past the shorter vector.
  static void ExpectSteps(const std::vector<Step>& got, const std::vector<Step>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, want[i].type) << "step " << i;
      EXPECT_EQ(got[i].node, want[i].node) << "step " << i;
    }
  }
  // Makes a polygon object with 4 points and 2 polygons as the last child of parent, so earlier
  // children keep their order; the tree owns it afterwards.
  PolygonObject* AddPolygonChild(BaseObject* parent) {
    PolygonObject* poly = PolygonObject::Alloc(4, 2);
    poly->InsertUnderLast(parent);
    return poly;
  }
  // Every object goes into the list with flag 1. The source mode is set to 1 so the generator
  // reads this list instead of its children; CreateSelectionNeedsAPolygonSource shows mode 3 reads
  // the list too.
  void ListSources(std::initializer_list<BaseObject*> objects) {
    InExcludeData list;
    for (BaseObject* o : objects) list.InsertObject(o, 1);
    Data().SetInt32(SourceGeo, 1);
    Data().SetData(SourceObjects, GeData(list));
  }
};

// ---- Create Matrix ----

TEST_F(MessagesTest, CreateMatrixMakesALinkedMatrixWithADisabledEffector) {
  // Every orientation, the out-of-range -1 and 7 included, must give the same result, so the
  // button does not depend on the previous setting.
  for (Int32 orientation : {0, 3, 5, -1, 7}) {
    SCOPED_TRACE(orientation);
    // Freeing the document frees its objects, so each pass starts from a fresh generator with the
    // polygon as its only child.
    BaseDocument::Free(doc);
    doc = BaseDocument::Alloc();
    op = BaseObject::Alloc(ID_QPXVANTOREL);
    doc->InsertObject(op, nullptr);
    PolygonObject* source = AddPolygonChild(op);
    BaseObject* other = BaseObject::Alloc(Onull);
    doc->InsertObject(other, nullptr);
    // Length and the emitter object link are set only so the test can check that the button leaves
    // them as they were.
    Data().SetInt32(Orientation, orientation);
    Data().SetFloat(Length, 250.0);
    Data().SetLink(EmitterObjectLink, other);

    ASSERT_TRUE(Press(CreateMatrix));

    // Whatever the orientation was before, including -1, the press leaves it at 7.
    EXPECT_EQ(Data().GetInt32(Orientation), 7);
    // The Matrix object comes right after the polygon source, and the next check makes it the
    // generator's last child.
    BaseObject* matrix = source->GetNext();
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->GetNext(), nullptr);  // the generator's last child
    EXPECT_EQ(matrix->GetType(), 1018545);
    EXPECT_EQ(matrix->GetName(), String("Vantorel Z+"));
    EXPECT_EQ(Data().GetLink(EmitterMatrixLink, doc), matrix);
    // The other emitter settings stay as they were.
    EXPECT_EQ(Data().GetLink(EmitterObjectLink, doc), other);
    EXPECT_EQ(Data().GetFloat(Length), 250.0);

    const BaseContainer& mbc = *matrix->GetDataInstance();
    // Field 1015 of the Matrix object links the polygon, which is the generator's first child.
    EXPECT_EQ(mbc.GetLink(1015, doc), source);
    // The default of -1 makes a missing entry fail instead of reading as 0, so 2010 must really be
    // stored.
    EXPECT_EQ(mbc.GetInt32(2010, -1), 0);
    EXPECT_EQ(mbc.GetInt32(1140), 10);
    // These vectors are compared exactly, so the button must write these literal values with no
    // computation that could round them.
    EXPECT_EQ(mbc.GetVector(5501), Vector(0, 0, -0.1));
    EXPECT_EQ(mbc.GetVector(5503), Vector(PI, 0, 0));
    EXPECT_EQ(mbc.GetVector(5502), Vector(0.05, 0.05, 0.1));
    EXPECT_EQ(mbc.GetVector(905), Vector(0.2, 0.2, 0.75));
    EXPECT_EQ(mbc.GetVector(903), Vector(0, 0, -0.001));
    EXPECT_EQ(mbc.GetVector(1200), Vector(10, 0, 0));
    EXPECT_EQ(mbc.GetVector(5504), Vector(0.137, 0.756, 0.631));

    // The effector is created as the Matrix object's first child.
    BaseObject* effector = matrix->GetDown();
    ASSERT_NE(effector, nullptr);
    EXPECT_EQ(effector->GetType(), 1018643);
    EXPECT_FALSE(effector->GetDeformMode());
    const BaseContainer& ebc = *effector->GetDataInstance();
    // 89 degrees is about 1.5533 radians. X and Y of 1012 are compared within 1e-15 because the
    // conversion is floating point; Z is compared exactly.
    const Float deg89 = 89.0 * PI / 180.0;
    // The stored type is checked before the value, so an integer 0 in 1060 would fail even though
    // GetBool would read it as false.
    EXPECT_EQ(ebc.GetDataPointer(1060)->GetType(), DA_BOOL);
    EXPECT_FALSE(ebc.GetBool(1060));
    EXPECT_TRUE(ebc.GetBool(1062));
    EXPECT_NEAR(ebc.GetVector(1012).x, deg89, 1e-15);
    EXPECT_NEAR(ebc.GetVector(1012).y, deg89, 1e-15);
    EXPECT_EQ(ebc.GetVector(1012).z, 0.0);
    EXPECT_FALSE(ebc.GetBool(1061));
    EXPECT_TRUE(ebc.GetBool(1017));
    EXPECT_TRUE(ebc.GetBool(1019));
    EXPECT_EQ(ebc.GetFloat(1018), 1.0);

    // The effector is the Matrix object's one effector, switched on in its list.
    const auto* effectors = static_cast<const InExcludeData*>(mbc.GetCustomDataType(2009, 1009290));
    ASSERT_NE(effectors, nullptr);
    ASSERT_EQ(effectors->GetObjectCount(), 1);
    EXPECT_EQ(effectors->ObjectFromIndex(doc, 0), effector);
    EXPECT_EQ(effectors->GetFlags(0), 1);

    // The generator, the new Matrix object and its effector must each be folded.
    for (BaseObject* folded : {op, matrix, effector}) EXPECT_TRUE(folded->GetNBit(NBIT::OM1_FOLD));
    EXPECT_EQ(doc->GetActiveObjects(), std::vector<BaseObject*>{matrix});
    // Exactly four steps in this order: a change on the generator, a change on the document, then
    // the Matrix object and its effector as new objects.
    ExpectSteps(Steps(), {{UNDOTYPE::CHANGE, op},
                          {UNDOTYPE::CHANGE, doc},
                          {UNDOTYPE::NEWOBJ, matrix},
                          {UNDOTYPE::NEWOBJ, effector}});
  }
}

// The orientation is already 7 here, so this test isolates the effect of a second press.
TEST_F(MessagesTest, CreateMatrixAgainReplacesTheLinkAndKeepsTheFirstMatrix) {
  Data().SetInt32(Orientation, 7);
  ASSERT_TRUE(Press(CreateMatrix));
  BaseObject* first = static_cast<BaseObject*>(Data().GetLink(EmitterMatrixLink, doc));
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Press(CreateMatrix));
  BaseObject* second = static_cast<BaseObject*>(Data().GetLink(EmitterMatrixLink, doc));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // The generator has no children here, so the first Matrix object is its first child and the
  // second one is appended after it.
  EXPECT_EQ(op->GetDown(), first);
  EXPECT_EQ(first->GetNext(), second);
  // The second Matrix object takes the first one as its source: it is the generator's first child.
  EXPECT_EQ(second->GetDataInstance()->GetLink(1015, doc), first);
}

// Orientation 6 makes a Null at the document's top instead of a Matrix object.
TEST_F(MessagesTest, CreateMatrixWithObjectOrientationMakesANullAtTheTop) {
  BaseObject* parent = BaseObject::Alloc(Onull);
  doc->InsertObject(parent, nullptr);
  // The parent gets a move and a Y rotation, and the generator gets its own local move and X
  // rotation, so the Null's world matrix has to combine both.
  parent->SetMl(MatrixMove(Vector(10, 20, 30)) * MatrixRotY(0.5));
  op->Remove();
  doc->InsertObject(op, parent);
  op->SetMl(MatrixMove(Vector(1, 2, 3)) * MatrixRotX(0.25));
  Data().SetInt32(Orientation, 6);
  // The log is cleared so only the button's steps are compared, not the moves above.
  doc->ClearUndoLog();

  ASSERT_TRUE(Press(CreateMatrix));

  // The new Null is inserted at the top level, ahead of the parent.
  BaseObject* null = doc->GetFirstObject();
  ASSERT_NE(null, parent);
  EXPECT_EQ(null->GetType(), Onull);
  EXPECT_EQ(null->GetUp(), nullptr);
  EXPECT_EQ(null->GetNext(), parent);
  EXPECT_EQ(null->GetName(), String("Vantorel Z+"));
  // The expected world matrix is the parent's local matrix times the generator's, which is the
  // generator's own world placement.
  const Matrix want = MatrixMove(Vector(10, 20, 30)) * MatrixRotY(0.5) * MatrixMove(Vector(1, 2, 3)) * MatrixRotX(0.25);
  const Matrix got = null->GetMg();
  // The offset and three axes are compared component by component within 1e-12, since the rotation
  // products round differently.
  for (const auto& [g, w] : {std::pair{got.off, want.off}, {got.v1, want.v1}, {got.v2, want.v2}, {got.v3, want.v3}}) {
    EXPECT_NEAR(g.x, w.x, 1e-12);
    EXPECT_NEAR(g.y, w.y, 1e-12);
    EXPECT_NEAR(g.z, w.z, 1e-12);
  }
  // Unlike the Matrix case, the Null becomes the emitter object, the orientation stays 6 and the
  // generator gets no child.
  EXPECT_EQ(Data().GetLink(EmitterObjectLink, doc), null);
  EXPECT_EQ(Data().GetInt32(Orientation), 6);
  EXPECT_EQ(op->GetDown(), nullptr);
  EXPECT_EQ(doc->GetActiveObject(), null);
  // Only two steps are recorded: no change on the generator is logged, even though its emitter
  // link was set.
  ExpectSteps(Steps(), {{UNDOTYPE::CHANGE, doc}, {UNDOTYPE::NEWOBJ, null}});
}

TEST_F(MessagesTest, CreateMatrixWrapsASourceThatNeedsAWrapper) {
  BaseObject* before = BaseObject::Alloc(Onull);
  // A listed source of type 1019268, placed between two Nulls so the test can check where the
  // wrapper lands.
  BaseObject* source = BaseObject::Alloc(1019268);
  BaseObject* after = BaseObject::Alloc(Onull);
  doc->InsertObject(before, nullptr);
  doc->InsertObject(source, nullptr, before);
  doc->InsertObject(after, nullptr, source);
  ListSources({source});
  Data().SetInt32(Orientation, 4);

  ASSERT_TRUE(Press(CreateMatrix));

  // The wrapper takes the source's place between before and after, and the source becomes its only
  // child.
  BaseObject* wrapper = before->GetNext();
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetType(), 1011010);
  EXPECT_EQ(wrapper->GetNext(), after);
  EXPECT_EQ(wrapper->GetDown(), source);
  EXPECT_EQ(source->GetNext(), nullptr);
  EXPECT_TRUE(wrapper->GetNBit(NBIT::OM1_FOLD));
  // The type check plus the default of true on the next line make both a missing entry and a
  // non-bool entry fail; only a stored false passes.
  EXPECT_EQ(wrapper->GetDataInstance()->GetDataPointer(1000)->GetType(), DA_BOOL);
  EXPECT_FALSE(wrapper->GetDataInstance()->GetBool(1000, true));
  auto* matrix = static_cast<BaseObject*>(Data().GetLink(EmitterMatrixLink, doc));
  ASSERT_NE(matrix, nullptr);
  // The Matrix object links the wrapper, not the source inside it.
  EXPECT_EQ(matrix->GetDataInstance()->GetLink(1015, doc), wrapper);
  EXPECT_EQ(matrix->GetDataInstance()->GetInt32(1140), 10);
  // The wrapping steps (generator, source moved, wrapper) come before the document change and the
  // two new objects; the effector is read back as the Matrix object's first child.
  ExpectSteps(Steps(), {{UNDOTYPE::CHANGE, op},
                        {UNDOTYPE::CHANGE, source},
                        {UNDOTYPE::NEWOBJ, wrapper},
                        {UNDOTYPE::CHANGE, doc},
                        {UNDOTYPE::NEWOBJ, matrix},
                        {UNDOTYPE::NEWOBJ, matrix->GetDown()}});
}

TEST_F(MessagesTest, CreateMatrixSourceCases) {
  // An emptied list and an unlinked kind of source leave the Matrix object's placement as it was made.
  struct Case {
    const char* what;
    // With 0 the case has no source object at all.
    Int32 sourceType;  // 0: no source
    // If true, the source is put at the document's top and listed; otherwise it is placed under
    // the generator.
    bool listed;
    // Whether the Matrix object's field 1015 should point at the source.
    bool linked;
  };
  // Only the listed polygon is linked. An empty list and a generator with no child have nothing to
  // link, and a child of type 440000200 is left unlinked.
  for (const Case& c : {Case{"listed polygon object", Opolygon, true, true}, Case{"empty list", 0, true, false},
                        Case{"no child", 0, false, false}, Case{"unlinked kind", 440000200, false, false}}) {
    SCOPED_TRACE(c.what);
    BaseDocument::Free(doc);
    doc = BaseDocument::Alloc();
    op = BaseObject::Alloc(ID_QPXVANTOREL);
    doc->InsertObject(op, nullptr);
    BaseObject* source = c.sourceType ? BaseObject::Alloc(c.sourceType) : nullptr;
    if (source && c.listed) doc->InsertObject(source, nullptr);
    else if (source) source->InsertUnder(op);
    // Both branches are spelled as initializer_list because bare empty braces would not deduce a
    // type.
    if (c.listed) ListSources(source ? std::initializer_list<BaseObject*>{source} : std::initializer_list<BaseObject*>{});
    ASSERT_TRUE(Press(CreateMatrix));
    auto* matrix = static_cast<BaseObject*>(Data().GetLink(EmitterMatrixLink, doc));
    ASSERT_NE(matrix, nullptr);
    const BaseContainer& mbc = *matrix->GetDataInstance();
    EXPECT_EQ(mbc.GetLink(1015, doc), c.linked ? source : nullptr);
    if (c.linked) {
      EXPECT_EQ(mbc.GetInt32(2010, -1), 0);
      EXPECT_EQ(mbc.GetInt32(1140), 10);
    } else {
      // Placement mode and distribution stay as the host makes them.
      BaseObject* fresh = BaseObject::Alloc(1018545);
      EXPECT_TRUE(mbc.GetData(2010) == fresh->GetDataInstance()->GetData(2010));
      EXPECT_TRUE(mbc.GetData(1140) == fresh->GetDataInstance()->GetData(1140));
      BaseObject::Free(fresh);
    }
  }
}

TEST_F(MessagesTest, ButtonsOutsideADocumentCreateNothing) {
  // Removed from the document, op is no longer owned by it, which is why the test frees it itself
  // at the end.
  op->Remove();
  AddPolygonChild(op);
  // Every button still answers true with no document to work in.
  for (Int32 button : {CreateMatrix, CreateSelection, HideSources, CreateDirectionNull}) {
    EXPECT_TRUE(Press(button)) << button;
  }
  // Orientation 6 would otherwise make a Null at the top; here it makes nothing and is not forced
  // to 7.
  Data().SetInt32(Orientation, 6);
  EXPECT_TRUE(Press(CreateMatrix));
  // Only the polygon child remains, with no tag added by the selection button.
  EXPECT_EQ(op->GetDown()->GetNext(), nullptr);
  EXPECT_EQ(op->GetDown()->GetFirstTag(), nullptr);
  EXPECT_EQ(Data().GetInt32(Orientation), 6);
  EXPECT_TRUE(doc->GetUndoLog().empty());
  BaseObject::Free(op);
}

// Null command data, Seed (a field with no button) and the unknown ID 424242 are all answered true
// and change nothing; an unrelated message is answered true as well.
TEST_F(MessagesTest, CommandsWithoutAButtonAreAnsweredTrue) {
  EXPECT_TRUE(op->Message(MSG_DESCRIPTION_COMMAND, nullptr));
  EXPECT_TRUE(Press(Seed));
  EXPECT_TRUE(Press(424242));
  EXPECT_EQ(op->GetDown(), nullptr);
  EXPECT_TRUE(doc->GetUndoLog().empty());
  EXPECT_TRUE(op->Message(MSG_UPDATE));
}

// ---- Create Selection ----

TEST_F(MessagesTest, CreateSelectionCopiesTheSourcesPolygonSelection) {
  PolygonObject* source = AddPolygonChild(op);
  // An existing tag lets the test check where the new selection tag is inserted.
  BaseTag* existing = source->MakeTag(5612);
  source->GetPolygonS()->Select(1);
  source->GetPolygonS()->Select(3);

  ASSERT_TRUE(Press(CreateSelection));

  // dynamic_cast yields null unless the first tag really is a selection tag.
  auto* tag = dynamic_cast<SelectionTag*>(source->GetFirstTag());
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetType(), 5673);
  // The new tag goes in front of the existing one, becoming the object's first tag.
  EXPECT_EQ(tag->GetNext(), existing);
  EXPECT_EQ(tag->GetName(), String("Vantorel Selection"));
  EXPECT_EQ(tag->GetBaseSelect()->GetCount(), 2);
  EXPECT_TRUE(tag->GetBaseSelect()->IsSelected(1));
  EXPECT_TRUE(tag->GetBaseSelect()->IsSelected(3));
  EXPECT_EQ(Data().GetLink(PolygonSelection, doc), tag);
  // Creating the tag is the only undo step; the link change on the generator adds none.
  ExpectSteps(Steps(), {{UNDOTYPE::NEWOBJ, tag}});
  // A copy, not a share: changing the object's selection leaves the tag's.
  source->GetPolygonS()->Select(0);
  EXPECT_FALSE(tag->GetBaseSelect()->IsSelected(0));

  // With a selection linked, even one on another object, nothing happens.
  PolygonObject* elsewhere = PolygonObject::Alloc(3, 1);
  doc->InsertObject(elsewhere, nullptr);
  BaseTag* foreign = elsewhere->MakeTag(5673);
  Data().SetLink(PolygonSelection, foreign);
  doc->ClearUndoLog();
  ASSERT_TRUE(Press(CreateSelection));
  // The count stays at the two tags from the first press.
  EXPECT_EQ(source->GetTagCount(), 2);
  EXPECT_EQ(Data().GetLink(PolygonSelection, doc), foreign);
  EXPECT_TRUE(doc->GetUndoLog().empty());
}

TEST_F(MessagesTest, CreateSelectionNeedsAPolygonSource) {
  struct Case {
    const char* what;
    Int32 sourceGeo;
    Int32 type;  // 0: no source
    bool made;
  };
  // A tag is made only for a listed polygon object. A Null or spline child, no child and an empty
  // list make none, and mode 3 reads the list just as mode 1 does.
  for (const Case& c : {Case{"listed polygon object", 1, Opolygon, true}, Case{"child null", 0, Onull, false},
                        Case{"child spline", 0, Ospline, false}, Case{"no child", 0, 0, false},
                        Case{"empty list", 1, 0, false}, Case{"odd source mode reads the list", 3, Opolygon, true}}) {
    SCOPED_TRACE(c.what);
    BaseDocument::Free(doc);
    doc = BaseDocument::Alloc();
    op = BaseObject::Alloc(ID_QPXVANTOREL);
    doc->InsertObject(op, nullptr);
    BaseObject* source = c.type ? BaseObject::Alloc(c.type) : nullptr;
    // Mode 0 puts the source under the generator. Other modes put it at the document's top and
    // list it, then write the case's mode over the 1 that ListSources stored.
    if (c.sourceGeo == 0) {
      if (source) source->InsertUnder(op);
    } else {
      if (source) doc->InsertObject(source, nullptr);
      ListSources(source ? std::initializer_list<BaseObject*>{source} : std::initializer_list<BaseObject*>{});
      Data().SetInt32(SourceGeo, c.sourceGeo);
    }
    ASSERT_TRUE(Press(CreateSelection));
    BaseList2D* linked = Data().GetLink(PolygonSelection, doc);
    EXPECT_EQ(linked != nullptr, c.made);
    if (c.made) {
      // The linked tag must be the one placed first on the source.
      EXPECT_EQ(source->GetFirstTag(), linked);
    }
  }
}

// ---- Help, Examples, Hide Sources ----

TEST_F(MessagesTest, HelpAndExamplesOpenTheirPages) {
  ASSERT_TRUE(Press(HelpButton));
  ASSERT_TRUE(Press(ExamplesButton));
  // The host records each opened page; TearDown clears the record for the next test.
  const auto& pages = GetOpenedWebPages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].GetStd().rfind("https://", 0), 0u);
  EXPECT_EQ(pages[1].GetStd().rfind("https://", 0), 0u);
  EXPECT_NE(pages[0], pages[1]);
}

TEST_F(MessagesTest, HideSourcesTagsEachChildAndNotItsChildren) {
  PolygonObject* a = AddPolygonChild(op);
  PolygonObject* b = AddPolygonChild(op);
  PolygonObject* grandchild = AddPolygonChild(a);

  ASSERT_TRUE(Press(HideSources));

  std::vector<Step> want;
  for (PolygonObject* target : {a, b}) {
    // The second tag created (5613) sits first because it is inserted in front of the tag made
    // just before it.
    BaseTag* tagB = target->GetFirstTag();
    ASSERT_NE(tagB, nullptr);
    BaseTag* tagA = tagB->GetNext();
    ASSERT_NE(tagA, nullptr);
    EXPECT_EQ(tagA->GetNext(), nullptr);
    EXPECT_EQ(tagB->GetType(), 5613);
    EXPECT_EQ(tagA->GetType(), 5637);
    // The default of true on GetBool means a missing entry fails too; each of the six fields must
    // exist and be false.
    for (Int32 id : {1000, 1001, 1002, 1003, 1017, 1127}) {
      ASSERT_NE(tagA->GetDataInstance()->GetDataPointer(id), nullptr) << id;
      EXPECT_FALSE(tagA->GetDataInstance()->GetBool(id, true)) << id;
    }
    EXPECT_TRUE(tagB->GetDataInstance()->GetBool(1007));
    EXPECT_EQ(tagB->GetDataInstance()->GetInt32(1000), 6);
    // Per target, in child order a then b: a change on the object, then the 5637 tag, then the
    // 5613 tag.
    want.push_back({UNDOTYPE::CHANGE, target});
    want.push_back({UNDOTYPE::NEWOBJ, tagA});
    want.push_back({UNDOTYPE::NEWOBJ, tagB});
  }
  EXPECT_EQ(grandchild->GetFirstTag(), nullptr);
  ExpectSteps(Steps(), want);

  // A second press adds another pair without looking for the first, so a ends with four tags.
  ASSERT_TRUE(Press(HideSources));
  EXPECT_EQ(a->GetTagCount(), 4);
}

TEST_F(MessagesTest, HideSourcesTagsTheListedObjectsInTheDocument) {
  PolygonObject* listed = PolygonObject::Alloc(3, 1);
  doc->InsertObject(listed, nullptr);
  PolygonObject* childOfListed = AddPolygonChild(listed);
  // This object is in no document, so nothing owns it; the test frees it after the checks.
  BaseObject* loose = BaseObject::Alloc(Onull);  // in no document
  PolygonObject* child = AddPolygonChild(op);
  ListSources({loose, listed});

  ASSERT_TRUE(Press(HideSources));

  EXPECT_EQ(listed->GetTagCount(), 2);
  EXPECT_EQ(childOfListed->GetTagCount(), 0);
  EXPECT_EQ(child->GetTagCount(), 0);
  EXPECT_EQ(loose->GetTagCount(), 0);
  // Three steps: the change on the listed object plus its two new tags; the loose object and the
  // generator's child are skipped.
  EXPECT_EQ(doc->GetUndoLog().size(), 3u);
  BaseObject::Free(loose);

  // An empty list hides nothing.
  ListSources({});
  doc->ClearUndoLog();
  ASSERT_TRUE(Press(HideSources));
  EXPECT_TRUE(doc->GetUndoLog().empty());
}

// ---- Direction Null ----

TEST_F(MessagesTest, CreateDirectionNullPointsItsZAxisDown) {
  // The Null must come in ahead of this child, as the generator's first child.
  PolygonObject* child = AddPolygonChild(op);

  ASSERT_TRUE(Press(CreateDirectionNull));

  BaseObject* null = op->GetDown();
  ASSERT_NE(null, child);
  EXPECT_EQ(null->GetNext(), child);
  EXPECT_EQ(null->GetType(), Onull);
  EXPECT_EQ(null->GetName(), String("Force Direction(Z+)"));
  EXPECT_EQ(null->GetRelRot(), Vector(0, -PI / 2, 0));
  // A pitch of -90 degrees tilts the Null's Z axis down, to the generator's -Y, as a camera looking down.
  const Vector z = null->GetMl().v3;
  EXPECT_NEAR(z.x, 0.0, 1e-12);
  EXPECT_NEAR(z.y, -1.0, 1e-12);
  EXPECT_NEAR(z.z, 0.0, 1e-12);
  const BaseContainer& nbc = *null->GetDataInstance();
  // The stored types are checked so that a value written with another type fails even when the
  // getter would convert it.
  EXPECT_EQ(nbc.GetDataPointer(1000)->GetType(), DA_LONG);
  EXPECT_EQ(nbc.GetInt32(1000), 5);
  EXPECT_EQ(nbc.GetDataPointer(1001)->GetType(), DA_REAL);
  EXPECT_EQ(nbc.GetFloat(1001), 10.0);
  EXPECT_EQ(nbc.GetFloat(1002), 2.0);
  EXPECT_EQ(nbc.GetInt32(1003), 3);
  ObjectColorProperties color;
  null->GetColorProperties(&color);
  // The Null's display color mode and color are read back through the color properties, with X-ray
  // off.
  EXPECT_EQ(color.usecolor, 2);
  EXPECT_EQ(color.color, Vector(0.07, 1.0, 0.611));
  EXPECT_FALSE(color.xray);
  EXPECT_TRUE(op->GetNBit(NBIT::OM1_FOLD));
  EXPECT_EQ(Data().GetLink(DirectionLink, doc), null);
  EXPECT_EQ(doc->GetActiveObject(), null);
  // As with the Null emitter, no change on the generator is logged, even though its direction link
  // was set.
  ExpectSteps(Steps(), {{UNDOTYPE::CHANGE, doc}, {UNDOTYPE::NEWOBJ, null}});
}

// ---- Drop checks ----

TEST_F(MessagesTest, TheGeneratorCannotBeDroppedOnItsDirectionOrTerminatorLink) {
  BaseObject* other = BaseObject::Alloc(Onull);
  doc->InsertObject(other, nullptr);
  struct Case {
    DescID field;
    GeListNode* element;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {DescID(DirectionLink), op, false},
      {DescID(TerminatorObject), op, false},
      {DescID(DescLevel(TerminatorObject, 133, 0)), op, false},
      {DescID(DirectionLink), other, true},
      {DescID(TerminatorObject), other, true},
      {DescID(EmitterObjectLink), op, true},                  // left to the host's rules
      {DescID(DescLevel(DirectionLink, 15, 0)), op, true},    // another data type names another field
      {DescID(DescLevel(DirectionLink, 133, 77)), op, false}, // a creator on one side only still matches
  };
  for (const Case& c : cases) {
    // Each check starts with result true, the host's own verdict, so the test sees only what the
    // handler overrides.
    DescriptionCheckDragAndDrop check{c.field, c.element, true};
    // The message is answered true in every case; the verdict travels in check.result.
    EXPECT_TRUE(op->Message(MSG_DESCRIPTION_CHECKDRAGANDDROP, &check));
    EXPECT_EQ(check.result, c.allowed) << c.field.GetFirstId();
  }
  // A drop the host had refused is allowed again on these two fields, unless it is the generator.
  DescriptionCheckDragAndDrop refused{DescID(DirectionLink), other, false};
  // The handler's return value is not checked here, only the result it leaves in the struct.
  op->Message(MSG_DESCRIPTION_CHECKDRAGANDDROP, &refused);
  EXPECT_TRUE(refused.result);
  // Null message data is still answered true.
  EXPECT_TRUE(op->Message(MSG_DESCRIPTION_CHECKDRAGANDDROP, nullptr));
}

// ---- Button images ----

class ButtonImagesTest : public MessagesTest {
 protected:
  // Runs once before this suite. The table and location are static so they stay valid after the
  // call; the module looks for its icons beside this location.
  static void SetUpTestSuite() {
    // The module's location, as the host hands it over at start: the icons are read from res/ beside it.
    static C4D_HostTable table{20017};
    static const std::string location = std::string(VANTOREL_MODULE_DIR) + "/QPX Vantorel.xdl64";
    c4d_main(1, &table, const_cast<char*>(location.c_str()), nullptr);
  }
  // Loads the icon file from the source tree and returns its width and height; a failed load is
  // recorded but the test goes on with whatever size the bitmap reports.
  static std::pair<Int32, Int32> FileSize(const char* name) {
    BaseBitmap* bmp = BaseBitmap::Alloc();
    const IMAGERESULT r = bmp->Init(Filename(VANTOREL_SOURCE_DIR) + Filename("res") + Filename("Icons") + Filename(name), -1);
    EXPECT_EQ(r, IMAGERESULT::OK) << name;
    const std::pair<Int32, Int32> size{bmp->GetBw(), bmp->GetBh()};
    BaseBitmap::Free(bmp);
    return size;
  }
  // Sends a bitmap request with no bitmap and returns what the handler filled in; the caller frees
  // it.
  BaseBitmap* Request(Int32 id) {
    DescriptionGetBitmap request{DescID(id), nullptr};
    EXPECT_TRUE(op->Message(MSG_DESCRIPTION_GETBITMAP, &request));
    return request.bmp;
  }
};

TEST_F(ButtonImagesTest, DiceAtHalfSizeAndTheWarningAtFullSize) {
  // The dice buttons get the file halved by integer division: a 64 by 64 file gives 32 by 32, a
  // width of 33 gives 16.
  const auto dice = FileSize("Randomize32.png");
  for (Int32 id : {RandomizeSeed, RandomizeColorizeSeed}) {
    BaseBitmap* bmp = Request(id);
    ASSERT_NE(bmp, nullptr) << id;
    EXPECT_EQ(bmp->GetBw(), dice.first / 2);
    EXPECT_EQ(bmp->GetBh(), dice.second / 2);
    EXPECT_EQ(bmp->GetBt(), 24);
    BaseBitmap::Free(bmp);
  }
  const auto warning = FileSize("SelfReferenceDetected.png");
  BaseBitmap* bmp = Request(SelfReferenceWarning);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->GetBw(), warning.first);
  EXPECT_EQ(bmp->GetBh(), warning.second);
  BaseBitmap::Free(bmp);
  // A field with no image gets no bitmap at all.
  EXPECT_EQ(Request(Seed), nullptr);
}

}  // namespace
