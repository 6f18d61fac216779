// The source-geometry collector: which objects of a scene become copies, in which order, with which matrices and
// kinds, and what the filter and the descent guard let through.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GetPointFuctions.h"
#include "Vantorel.h"
#include "VantorelParams.h"
#include "c4d_inexclude.h"
#include "c4d_particles.h"
#include "c4d_particlesystem.h"
#include "collision_fixtures.h"

namespace {

// Names in the order the copies were collected, so comparing them checks order as well as content.
std::vector<std::string> Names(const BaseArray<BaseObject*>& clones) {
  std::vector<std::string> out;
  for (BaseObject* c : clones) out.push_back(c->GetName().GetStd());
  return out;
}

// Kinds as a std::vector so they can be compared with an expected list.
std::vector<Int32> Kinds(const BaseArray<Int32>& kinds) { return kinds.Std(); }

// A document with a generator at the top; what the tests hang under it or beside it, the document frees.
class CollectorTest : public ::testing::Test {
 protected:
  // The test kinds are registered before the generator or any kTest object is made.
  void SetUp() override {
    RegisterTestKinds();
    doc = BaseDocument::Alloc();
    gen = MakeObject(ID_QPXVANTOREL, "generator");
    doc->InsertObject(gen, nullptr);
  }
  // The copies stand outside the document, so they are freed on their own before it. The live
  // count then checks that every box, original or copy, is gone.
  void TearDown() override {
    FreeAll(clones);
    BaseDocument::Free(doc);
    EXPECT_EQ(CountedPolygon::live, 0);
  }
  // The generator's sources as a build collects them.
  void CollectSources(BaseObject* terminator = nullptr, BaseObject* tagObject = nullptr, Int32 sourceGeo = 0) {
    // Reset so that a case in which the collector sets no index shows -1 rather than the previous
    // case's value.
    selectionIndex = -1;
    // With sourceGeo 0 the generator's children are the sources; with 1 the SourceObjects list in
    // bc is, as the tests below show. clones and kinds must stay the same length, one kind per
    // copy.
    EXPECT_TRUE(CollectSourceObjects(sourceGeo, gen, doc, bc, clones, kinds, terminator, tagObject, selectionIndex));
    ASSERT_EQ(clones.GetCount(), kinds.GetCount());
  }
  // A box with the given name and local matrix, not yet placed anywhere.
  BaseObject* Polygon(const char* name, const Matrix& ml = Matrix()) {
    CountedPolygon* p = MakeBox();
    p->SetName(String(name));
    p->SetMl(ml);
    return p;
  }

  BaseDocument* doc = nullptr;
  BaseObject* gen = nullptr;
  BaseContainer bc;
  BaseArray<BaseObject*> clones;
  BaseArray<Int32> kinds;
  Int32 selectionIndex = -1;
};

TEST_F(CollectorTest, ChildrenOfTheGeneratorContributeOneCopyEachButANullGroupContributesNothing) {
  BaseObject* a = Polygon("a", Translation(1, 2, 3));
  BaseObject* b = Polygon("b", MatrixScale(Vector(2, 1, 1)));
  // Children are collected in the order they hang under the generator.
  Adopt(gen, {a, b});
  gen->SetMl(Translation(10, 0, 0));
  CollectSources();
  ASSERT_EQ(Names(clones), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Kinds(kinds), (std::vector<Int32>{2, 2}));
  // Each copy carries the global matrix of its object and stands alone.
  EXPECT_EQ(clones[0]->GetMg(), Translation(11, 2, 3));
  // With the generator at (10, 0, 0), the first copy's global matrix is (10 + 1, 2, 3) = (11, 2,
  // 3); the second keeps its scale in the matrix.
  EXPECT_EQ(clones[1]->GetMg(), Translation(10, 0, 0) * MatrixScale(Vector(2, 1, 1)));
  EXPECT_EQ(clones[0]->GetUp(), nullptr);
  EXPECT_EQ(clones[0]->GetDocument(), nullptr);
  // The scale stays in the matrix and is not baked into the points, so the copy's points equal the
  // original box's.
  EXPECT_EQ(static_cast<PolygonObject*>(clones[1])->Points(), static_cast<PolygonObject*>(b)->Points());
  FreeAll(clones);
  kinds.Reset();

  // The same objects grouped under a Null: the Null is the source and its children are never walked.
  BaseObject* group = MakeObject(Onull, "group");
  // Moving a and b under the group leaves the group as the generator's only child.
  Adopt(gen, {group});
  Adopt(group, {a, b});
  CollectSources();
  EXPECT_TRUE(clones.IsEmpty());
}

// The deform cache replaces the object's own form: the copy is named "deformed" and its corner is
// (3, 3, 3).
TEST_F(CollectorTest, APolygonObjectWithADeformedFormContributesThatForm) {
  BaseObject* p = Polygon("p", Translation(0, 5, 0));
  BaseObject* deformer = MakeObject(kTestDeformer, "bend");
  Adopt(p, {deformer});
  CountedPolygon* deformed = MakeBox(Vector(3, 3, 3));
  deformed->SetName(String("deformed"));
  p->SetDeformCache(deformed);
  Adopt(gen, {p});
  CollectSources();
  ASSERT_EQ(Names(clones), (std::vector<std::string>{"deformed"}));
  EXPECT_EQ(static_cast<PolygonObject*>(clones[0])->Points()[7], Vector(3, 3, 3));
  // A deform cache sits at its owner's place.
  EXPECT_EQ(clones[0]->GetMg(), Translation(0, 5, 0));
}

// The cloner-like generator's cache root is walked. c2 gives its deform cache, the generator c3
// gives its own cache, and the cloner's input child is never copied.
TEST_F(CollectorTest, AClonerLikeGeneratorContributesEveryPolygonObjectOfItsCache) {
  BaseObject* cloner = MakeObject(kTestInputGenerator, "cloner");
  cloner->SetMl(Translation(0, 0, 100));
  // The cloner's inputs are consumed: they never become copies of their own.
  Adopt(cloner, {Polygon("input")});
  BaseObject* root = MakeObject(Onull, "root");
  BaseObject* c1 = Polygon("c1", Translation(1, 0, 0));
  BaseObject* c2 = Polygon("c2", Translation(2, 0, 0));
  CountedPolygon* c2deformed = MakeBox(Vector(0.5, 0.5, 0.5));
  c2deformed->SetName(String("c2 deformed"));
  c2->SetDeformCache(c2deformed);
  BaseObject* c3 = MakeObject(kTestGenerator, "c3");  // a generator inside the cache, with a cache of its own
  c3->SetMl(Translation(3, 0, 0));
  BaseObject* c3cache = Polygon("c3 cache");
  c3->SetCache(c3cache);
  BaseObject* c4 = Polygon("c4", Translation(4, 0, 0));
  Adopt(root, {c1, c2, c3, c4});
  cloner->SetCache(root);
  Adopt(gen, {cloner});
  CollectSources();
  EXPECT_EQ(Names(clones), (std::vector<std::string>{"c1", "c2 deformed", "c3 cache", "c4"}));
  EXPECT_EQ(Kinds(kinds), (std::vector<Int32>{2, 2, 2, 2}));
  // Cache objects hang at the place of the object whose cache they are.
  EXPECT_EQ(clones[0]->GetMg(), Translation(1, 0, 100));
  EXPECT_EQ(clones[1]->GetMg(), Translation(2, 0, 100));
  // The c3 cache has an identity local matrix, yet it lands at c3's place, (3, 0, 0) under the
  // cloner at z = 100.
  EXPECT_EQ(clones[2]->GetMg(), Translation(3, 0, 100));
  EXPECT_EQ(clones[3]->GetMg(), Translation(4, 0, 100));
}

// The guard stops only the descent below an object. p4 is flagged but still taken while its child
// is not. Below the flagged Null and the input-consuming generator nothing is taken. The unflagged
// p1 gives its child as well.
TEST_F(CollectorTest, TheDescentGuardStopsTheWalkBelowInputObjectsAndFlaggedObjects) {
  BaseObject* maker = MakeObject(kTestGenerator, "maker");
  BaseObject* root = MakeObject(Onull, "root");
  BaseObject* p1 = Polygon("p1");
  Adopt(p1, {Polygon("p1 child")});
  BaseObject* flaggedNull = MakeObject(Onull, "flagged null");
  flaggedNull->GetDataInstance()->SetBool(SOURCE_NO_DESCEND, true);
  Adopt(flaggedNull, {Polygon("below flagged null")});
  BaseObject* consumer = MakeObject(kTestInputGenerator, "consumer");
  Adopt(consumer, {Polygon("below consumer")});
  BaseObject* p4 = Polygon("p4");
  p4->GetDataInstance()->SetBool(SOURCE_NO_DESCEND, true);
  Adopt(p4, {Polygon("below p4")});
  Adopt(root, {p1, flaggedNull, consumer, p4});
  maker->SetCache(root);
  Adopt(gen, {maker});
  CollectSources();
  EXPECT_EQ(Names(clones), (std::vector<std::string>{"p1", "p1 child", "p4"}));
  FreeAll(clones);
  kinds.Reset();

  // The cache's own top object decides as well.
  root->GetDataInstance()->SetBool(SOURCE_NO_DESCEND, true);
  CollectSources();
  EXPECT_TRUE(clones.IsEmpty());
}

// The terminator passed in and the object whose deform mode is off are both skipped; a and b keep
// their order.
TEST_F(CollectorTest, TerminatorGeneratorAndDisabledObjectsNeverBecomeSources) {
  BaseObject* a = Polygon("a");
  BaseObject* terminator = Polygon("terminator");
  BaseObject* off = Polygon("off");
  off->SetDeformMode(false);
  BaseObject* b = Polygon("b");
  Adopt(gen, {a, terminator, off, b});
  CollectSources(terminator);
  EXPECT_EQ(Names(clones), (std::vector<std::string>{"a", "b"}));
  FreeAll(clones);
  kinds.Reset();

  // The Objects list: the generator itself, the terminator, a disabled entry and a deleted one are skipped; the
  // entries' flags play no part.
  BaseObject* listed = Polygon("listed");
  BaseObject* gone = Polygon("gone");
  doc->InsertObject(listed, nullptr);
  doc->InsertObject(gone, nullptr);
  InExcludeData list;
  // The flags are mixed on purpose: listed, with flag 0, is still taken. The result follows the
  // list's order, listed then a.
  list.InsertObject(gen, 1);
  list.InsertObject(listed, 0);
  list.InsertObject(terminator, 1);
  list.InsertObject(off, 1);
  list.InsertObject(gone, 1);
  list.InsertObject(a, 1);
  // gone is freed after it was listed, so the list holds an entry whose object no longer exists.
  gone->Remove();
  BaseObject::Free(gone);
  bc.SetData(vantorel::SourceObjects, GeData(list));
  CollectSources(terminator, nullptr, 1);
  EXPECT_EQ(Names(clones), (std::vector<std::string>{"listed", "a"}));
  FreeAll(clones);
  kinds.Reset();

  // An empty list, or none at all, gives no source even though the generator has children.
  bc.SetData(vantorel::SourceObjects, GeData(InExcludeData()));
  // The generator still has children a, terminator, off and b, but in list mode they play no part.
  CollectSources(nullptr, nullptr, 1);
  EXPECT_TRUE(clones.IsEmpty());
  bc.RemoveData(vantorel::SourceObjects);
  CollectSources(nullptr, nullptr, 1);
  EXPECT_TRUE(clones.IsEmpty());
}

// The copies come out as first (0), clone 1 (1), clone 2 (2) and third (3), while the group gives
// none. The tag object's index must therefore count the cloner's two copies and must be -1 for a
// source without a copy.
TEST_F(CollectorTest, SelectionIndexPointsAtTheCopyOfTheTagObject) {
  BaseObject* first = Polygon("first");
  BaseObject* cloner = MakeObject(kTestInputGenerator, "cloner");
  BaseObject* root = MakeObject(Onull, "root");
  Adopt(root, {Polygon("clone 1"), Polygon("clone 2")});
  cloner->SetCache(root);
  BaseObject* third = Polygon("third");
  BaseObject* group = MakeObject(Onull, "group");
  BaseObject* outsider = Polygon("outsider");
  doc->InsertObject(outsider, nullptr);
  Adopt(gen, {first, cloner, third, group});

  struct Case {
    const char* what;
    BaseObject* tagObject;
    Int32 expected;
  };
  const Case cases[] = {
      {"third source, one copy", third, 3},
      {"first source", first, 0},
      {"not a source", outsider, -1},
      // A source that yields no copy must not take over another source's copy.
      {"source without geometry", group, -1},
      {"no tag", nullptr, -1},
  };
  for (const Case& c : cases) {
    CollectSources(nullptr, c.tagObject);
    EXPECT_EQ(selectionIndex, c.expected) << c.what;
    // The tag object never changes what is collected: every case gives the same four copies.
    EXPECT_EQ(clones.GetCount(), 4) << c.what;
    FreeAll(clones);
    kinds.Reset();
  }
}

// Under Auto the first kind found, here a polygon object, becomes the filter, so the spline
// between the two boxes is dropped. Under the Particles filter nothing in this cache qualifies.
TEST_F(CollectorTest, TheFirstKindFoundFixesAnAutoFilter) {
  BaseObject* maker = MakeObject(kTestGenerator, "maker");
  BaseObject* root = MakeObject(Onull, "root");
  SplineObject* spline = MakeSpline({Vector(0, 0, 0), Vector(1, 0, 0)}, false);
  spline->SetName(String("spline"));
  Adopt(root, {Polygon("poly"), spline, Polygon("poly 2")});
  maker->SetCache(root);
  Adopt(gen, {maker});

  struct Case {
    Int32 filter;
    std::vector<std::string> names;
    std::vector<Int32> kinds;
  };
  const Case cases[] = {
      {SourceModeFilter::Auto, {"poly", "poly 2"}, {2, 2}},
      {SourceModeFilter::Polygons, {"poly", "poly 2"}, {2, 2}},
      {SourceModeFilter::Splines, {"spline"}, {1}},
      {SourceModeFilter::All, {"poly", "spline", "poly 2"}, {2, 1, 2}},
      {SourceModeFilter::Particles, {}, {}},
  };
  for (const Case& c : cases) {
    CollectSourceGeometry(maker, c.filter, clones, kinds, nullptr, 1);
    EXPECT_EQ(Names(clones), c.names) << c.filter;
    EXPECT_EQ(Kinds(kinds), c.kinds) << c.filter;
    FreeAll(clones);
    kinds.Reset();
  }

  // With the spline first, Auto becomes Splines and the polygon objects are left out.
  spline->InsertUnder(root);
  CollectSourceGeometry(maker, SourceModeFilter::Auto, clones, kinds, nullptr, 1);
  EXPECT_EQ(Names(clones), (std::vector<std::string>{"spline"}));
}

// A closed spline gives kind Spline with settings kind 1. splineMode 2 gives a line object with
// the same points instead.
TEST_F(CollectorTest, SplinesAndLinesCarryTheirClosedStateAndKind) {
  SplineObject* spline = MakeSpline({Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)}, true);
  spline->SetName(String("spline"));
  spline->SetMl(Translation(0, 0, 7));
  doc->InsertObject(spline, nullptr);
  BaseContainer settings;
  CollectSourceGeometry(spline, SourceModeFilter::Auto, clones, kinds, &settings, 1);
  ASSERT_EQ(clones.GetCount(), 1);
  EXPECT_EQ(kinds[0], SourceElementKind::Spline);
  EXPECT_EQ(settings.GetInt32(SOURCESETTINGS_KIND), 1);
  // The closed state is written into the spline before it is copied, so the copy has it too.
  EXPECT_TRUE(spline->GetDataInstance()->GetBool(SOURCESETTINGS_SPLINE_CLOSED));
  EXPECT_TRUE(clones[0]->GetDataInstance()->GetBool(SOURCESETTINGS_SPLINE_CLOSED));
  EXPECT_EQ(clones[0]->GetMg(), Translation(0, 0, 7));
  FreeAll(clones);
  kinds.Reset();

  // In line form: a line object at the spline's place.
  CollectSourceGeometry(spline, SourceModeFilter::Auto, clones, kinds, &settings, 2);
  ASSERT_EQ(clones.GetCount(), 1);
  EXPECT_EQ(clones[0]->GetType(), Oline);
  EXPECT_EQ(kinds[0], SourceElementKind::Spline);
  EXPECT_EQ(static_cast<LineObject*>(clones[0])->Points(), spline->Points());
  EXPECT_EQ(clones[0]->GetMg(), Translation(0, 0, 7));
  FreeAll(clones);
  kinds.Reset();

  // A line object without a cache: kind 5, settings 1, and the filter becomes Lines: a later line object is
  // still taken, a later spline is not.
  BaseObject* maker = MakeObject(kTestGenerator, "maker");
  BaseObject* root = MakeObject(Onull, "root");
  BaseObject* line1 = LineObject::Alloc(2, 1);
  line1->SetName(String("line 1"));
  BaseObject* line2 = LineObject::Alloc(2, 1);
  line2->SetName(String("line 2"));
  SplineObject* later = MakeSpline({Vector(), Vector(0, 1, 0)}, false);
  Adopt(root, {line1, later, line2});
  maker->SetCache(root);
  doc->InsertObject(maker, nullptr);
  // Cleared so that the settings kind checked below is written by this call alone.
  settings.FlushAll();
  CollectSourceGeometry(maker, SourceModeFilter::Auto, clones, kinds, &settings, 1);
  // Line objects have no cache here and are taken with kind 5; the spline between them is left out
  // because the filter became Lines.
  EXPECT_EQ(Names(clones), (std::vector<std::string>{"line 1", "line 2"}));
  EXPECT_EQ(Kinds(kinds), (std::vector<Int32>{5, 5}));
  EXPECT_EQ(settings.GetInt32(SOURCESETTINGS_KIND), 1);
}

// The generated spline is closed and its deform cache is open, yet the copy of the deform cache
// reports closed. Its place is the circle's (5, 0, 0).
TEST_F(CollectorTest, ASplineGeneratorUnderADeformerGivesItsDeformedSplineAtItsOwnPlace) {
  BaseObject* circle = MakeObject(kTestSplineGenerator, "circle");
  circle->SetMl(Translation(5, 0, 0));
  SplineObject* generated = MakeSpline({Vector(1, 0, 0), Vector(0, 1, 0), Vector(-1, 0, 0)}, true);
  generated->SetName(String("generated"));
  SplineObject* deformed = MakeSpline({Vector(2, 0, 0), Vector(0, 2, 0), Vector(-2, 0, 0)}, false);
  deformed->SetName(String("deformed"));
  generated->SetDeformCache(deformed);
  circle->SetCache(generated);
  BaseObject* deformer = MakeObject(kTestDeformer, "deformer");
  Adopt(circle, {deformer});
  doc->InsertObject(circle, nullptr);

  CollectSourceGeometry(circle, SourceModeFilter::Auto, clones, kinds, nullptr, 1);
  ASSERT_EQ(Names(clones), (std::vector<std::string>{"deformed"}));
  // The closed state is that of the generated spline.
  EXPECT_TRUE(clones[0]->GetDataInstance()->GetBool(SOURCESETTINGS_SPLINE_CLOSED));
  EXPECT_EQ(clones[0]->GetMg(), Translation(5, 0, 0));
  FreeAll(clones);
  kinds.Reset();

  // Without an active deformer the generated spline itself is taken.
  deformer->SetDeformMode(false);
  CollectSourceGeometry(circle, SourceModeFilter::Auto, clones, kinds, nullptr, 1);
  EXPECT_EQ(Names(clones), (std::vector<std::string>{"generated"}));
}

TEST_F(CollectorTest, AGeneratorsCacheGivesItsDeformedFormAndCachedSplinesCarryTheirClosedState) {
  // A generator that is no spline generator, at (0, 0, 3); its cache sits at (1, 0, 0) below it and a deform cache
  // of the cache at (0, 2, 0) below that, so a copy at the cache's place is at (1, 0, 3), at the deform cache's
  // place at (1, 2, 3).
  struct Case {
    const char* what;
    std::function<BaseObject*()> cache;  // the cache, with its deform cache when it has one
    Int32 splineMode;
    const char* name;
    Int32 type;
    Int32 kind, settingsKind;
    Bool closed;  // Bool 5006 of the copy
    Matrix mg;
  };
  // Names an object and sets its local matrix, then hands it back, so a case can build its cache
  // in one expression.
  auto named = [](BaseObject* op, const char* name, const Matrix& ml) {
    op->SetName(String(name));
    op->SetMl(ml);
    return op;
  };
  auto closedSpline = [&](const char* name, const Matrix& ml) {
    return named(MakeSpline({Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)}, true), name, ml);
  };
  // Worked places: maker (0, 0, 3) + cache (1, 0, 0) gives (1, 0, 3); adding the deform cache's
  // (0, 2, 0) gives (1, 2, 3). A line cache gives kind 5 but settings kind 1. A line deform cache
  // of a closed spline keeps kind 1 and the closed state while its type is Oline.
  const Case cases[] = {
      {"polygon cache with a deformed form",
       [&] {
         BaseObject* cache = named(MakeBox(), "generated", Translation(1, 0, 0));
         cache->SetDeformCache(named(MakeBox(Vector(2, 2, 2)), "deformed", Translation(0, 2, 0)));
         return cache;
       },
       1, "deformed", Opolygon, 2, 2, false, Translation(1, 2, 3)},
      {"closed spline cache", [&] { return closedSpline("generated", Translation(1, 0, 0)); }, 1, "generated",
       Ospline, 1, 1, true, Translation(1, 0, 3)},
      {"closed spline cache in line form", [&] { return closedSpline("generated", Translation(1, 0, 0)); }, 2,
       "generated", Oline, 1, 1, true, Translation(1, 0, 3)},
      {"line cache", [&] { return named(LineObject::Alloc(2, 1), "generated", Translation(1, 0, 0)); }, 1,
       "generated", Oline, 5, 1, false, Translation(1, 0, 3)},
      {"closed spline cache with a line deform cache",
       [&] {
         BaseObject* cache = closedSpline("generated", Translation(1, 0, 0));
         cache->SetDeformCache(named(LineObject::Alloc(2, 1), "deformed", Translation(0, 2, 0)));
         return cache;
       },
       1, "deformed", Oline, 1, 1, true, Translation(1, 2, 3)},
  };
  for (const Case& c : cases) {
    BaseObject* maker = MakeObject(kTestGenerator, "maker");
    maker->SetMl(Translation(0, 0, 3));
    // A fresh cache is built for each case because the previous maker, and its cache with it, has
    // been freed.
    maker->SetCache(c.cache());
    doc->InsertObject(maker, nullptr);
    BaseContainer settings;
    CollectSourceGeometry(maker, SourceModeFilter::Auto, clones, kinds, &settings, c.splineMode);
    ASSERT_EQ(Names(clones), (std::vector<std::string>{c.name})) << c.what;
    EXPECT_EQ(clones[0]->GetType(), c.type) << c.what;
    EXPECT_EQ(Kinds(kinds), (std::vector<Int32>{c.kind})) << c.what;
    EXPECT_EQ(settings.GetInt32(SOURCESETTINGS_KIND), c.settingsKind) << c.what;
    EXPECT_EQ(clones[0]->GetDataInstance()->GetBool(SOURCESETTINGS_SPLINE_CLOSED), c.closed) << c.what;
    EXPECT_EQ(clones[0]->GetMg(), c.mg) << c.what;
    // The copy stands alone.
    EXPECT_EQ(clones[0]->GetUp(), nullptr) << c.what;
    FreeAll(clones);
    kinds.Reset();
    // The maker is removed and freed so that its cache goes with it; the next case then starts
    // with only the generator in the document.
    maker->Remove();
    BaseObject::Free(maker);
  }
}

// Under All the spline's own child is walked too, and the spline is copied once, not again as a
// sibling of first.
TEST_F(CollectorTest, ASplineAmongSiblingsIsEnteredOnce) {
  BaseObject* maker = MakeObject(kTestGenerator, "maker");
  BaseObject* root = MakeObject(Onull, "root");
  SplineObject* spline = MakeSpline({Vector(), Vector(1, 0, 0)}, false);
  spline->SetName(String("spline"));
  Adopt(spline, {Polygon("below spline")});
  Adopt(root, {Polygon("first"), spline});
  maker->SetCache(root);
  doc->InsertObject(maker, nullptr);
  CollectSourceGeometry(maker, SourceModeFilter::All, clones, kinds, nullptr, 1);
  EXPECT_EQ(Names(clones), (std::vector<std::string>{"first", "spline", "below spline"}));
  EXPECT_EQ(Kinds(kinds), (std::vector<Int32>{2, 1, 2}));
}

// A null source must add nothing and must not fail. Both calls share the arrays, so the emptiness
// checked afterwards covers both.
TEST_F(CollectorTest, MissingAndDisabledSourcesGiveNothing) {
  CollectSourceGeometry(nullptr, SourceModeFilter::All, clones, kinds, nullptr, 1);
  BaseObject* p = Polygon("p");
  p->SetDeformMode(false);
  doc->InsertObject(p, nullptr);
  CollectSourceGeometry(p, SourceModeFilter::All, clones, kinds, nullptr, 1);
  EXPECT_TRUE(clones.IsEmpty());
  EXPECT_TRUE(kinds.IsEmpty());
}

// Per the cases below, a deformer counts when it is enabled and is a sibling of the object or of
// an ancestor below the top-level object, or a direct child of the object. Grandchildren and
// siblings of the topmost ancestor do not count.
TEST(HasActiveDeformer, LooksAtSiblingsOfTheObjectAndItsAncestorsBelowTheTopAndAtItsChildren) {
  RegisterTestKinds();
  struct Case {
    const char* what;
    bool expected;
    // Builds the scene under a top-level root and answers the object asked about.
    std::function<BaseObject*(BaseObject* root)> build;
  };
  auto deformer = [](bool enabled) {
    BaseObject* d = MakeObject(kTestDeformer, "deformer");
    d->SetDeformMode(enabled);
    return d;
  };
  const Case cases[] = {
      {"sibling after", true,
       [&](BaseObject* root) {
         BaseObject* p = MakeBox();
         Adopt(root, {p, deformer(true)});
         return p;
       }},
      {"sibling before", true,
       [&](BaseObject* root) {
         BaseObject* p = MakeBox();
         Adopt(root, {deformer(true), p});
         return p;
       }},
      {"disabled sibling", false,
       [&](BaseObject* root) {
         BaseObject* p = MakeBox();
         Adopt(root, {p, deformer(false)});
         return p;
       }},
      {"sibling of the parent", true,
       [&](BaseObject* root) {
         BaseObject* group = MakeObject(Onull);
         BaseObject* p = MakeBox();
         Adopt(group, {p});
         Adopt(root, {group, deformer(true)});
         return p;
       }},
      {"sibling of the topmost ancestor", false,
       [&](BaseObject* root) {
         BaseObject* p = MakeBox();
         Adopt(root, {p});
         // InsertAfter puts the deformer at top level beside root, the asked object's topmost
         // ancestor, so it does not count.
         deformer(true)->InsertAfter(root);
         return p;
       }},
      {"child", true,
       [&](BaseObject* root) {
         BaseObject* p = MakeBox();
         Adopt(p, {deformer(true)});
         Adopt(root, {p});
         return p;
       }},
      {"grandchild only", false,
       [&](BaseObject* root) {
         BaseObject* p = MakeBox();
         BaseObject* group = MakeObject(Onull);
         Adopt(group, {deformer(true)});
         Adopt(p, {group});
         Adopt(root, {p});
         return p;
       }},
      {"not a deformer", false,
       [&](BaseObject* root) {
         BaseObject* p = MakeBox();
         Adopt(root, {p, MakeObject(Onull)});
         return p;
       }},
  };
  // Each case gets its own document and root, so no deformer from an earlier case can be seen.
  for (const Case& c : cases) {
    BaseDocument* doc = BaseDocument::Alloc();
    BaseObject* root = MakeObject(Onull, "root");
    doc->InsertObject(root, nullptr);
    BaseObject* asked = c.build(root);
    EXPECT_EQ(HasActiveDeformer(asked), c.expected) << c.what;
    BaseDocument::Free(doc);
  }
  // An object without a parent: only its children count, never its siblings.
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* top = MakeBox();
  doc->InsertObject(top, nullptr);
  // Inserted after top, the deformer is top's sibling at top level, and for an object without a
  // parent siblings are not looked at.
  doc->InsertObject(deformer(true), nullptr, top);
  EXPECT_FALSE(HasActiveDeformer(top));
  Adopt(top, {deformer(true)});
  EXPECT_TRUE(HasActiveDeformer(top));
  BaseDocument::Free(doc);
  // A null object has no deformer.
  EXPECT_FALSE(HasActiveDeformer(nullptr));
}

// ---- particles ----------------------------------------------------------------------------------------------

TEST_F(CollectorTest, AParticleEmitterIsTakenWithItsParticlesOnlyWhenItHasAParticleTag) {
  // Without a particle tag the emitter gives nothing.
  ParticleObject* emitter = ParticleObject::Alloc();
  emitter->SetName(String("emitter"));
  emitter->SetMl(Translation(0, 3, 0));
  doc->InsertObject(emitter, nullptr);
  BaseContainer settings;
  CollectSourceGeometry(emitter, SourceModeFilter::Auto, clones, kinds, &settings, 1);
  EXPECT_TRUE(clones.IsEmpty());

  ParticleTag* tag = ParticleTag::Alloc();
  tag->SetCount(2);
  emitter->InsertTag(tag);
  // With a tag of two particles, Auto, All and Particles each give one copy of kind Particles with
  // settings kind 7, holding both particles at the emitter's place.
  for (Int32 filter : {SourceModeFilter::Auto, SourceModeFilter::All, SourceModeFilter::Particles}) {
    CollectSourceGeometry(emitter, filter, clones, kinds, &settings, 1);
    ASSERT_EQ(clones.GetCount(), 1) << filter;
    EXPECT_EQ(kinds[0], SourceElementKind::Particles);
    EXPECT_EQ(settings.GetInt32(SOURCESETTINGS_KIND), 7);
    EXPECT_EQ(static_cast<ParticleObject*>(clones[0])->GetParticleCount(), 2);
    EXPECT_EQ(clones[0]->GetMg(), Translation(0, 3, 0));
    FreeAll(clones);
    kinds.Reset();
  }
  // Under the generator's filter the emitter gives only polygon objects of its cache.
  CollectSourceGeometry(emitter, SourceModeFilter::Polygons, clones, kinds, nullptr, 1);
  EXPECT_TRUE(clones.IsEmpty());
  BaseObject* shown = MakeObject(Onull, "shown");
  Adopt(shown, {Polygon("particle shape")});
  emitter->SetCache(shown);
  CollectSourceGeometry(emitter, SourceModeFilter::Polygons, clones, kinds, nullptr, 1);
  EXPECT_EQ(Names(clones), (std::vector<std::string>{"particle shape"}));
  FreeAll(clones);
  kinds.Reset();
  // Particles shown as objects are objects, whatever the filter.
  CollectSourceGeometry(emitter, SourceModeFilter::Auto, clones, kinds, nullptr, 1);
  EXPECT_EQ(Names(clones), (std::vector<std::string>{"particle shape"}));
}

TEST_F(CollectorTest, ParticleGroupsComeFromTheDocumentsParticleSystem) {
  BaseObject* geometry = MakeObject(Oparticlegeometry, "particle geometry");
  doc->InsertObject(geometry, nullptr);
  // No particle system: nothing.
  CollectSourceGeometry(geometry, SourceModeFilter::Auto, clones, kinds, nullptr, 1);
  EXPECT_TRUE(clones.IsEmpty());

  // Three groups: first and second at top, sub below second; only second holds a particle, at (1,
  // 2, 3).
  ParticleSystem* system = ParticleSystem::Install(doc);
  ParticleGroup* first = system->AllocGroup();
  first->SetName(String("first"));
  ParticleGroup* second = system->AllocGroup();
  second->SetName(String("second"));
  ParticleGroup* sub = system->AllocGroup(second);
  sub->SetName(String("sub"));
  system->AddParticle(second, Vector(1, 2, 3));

  struct Case {
    const char* what;
    BaseObject* source;
    const BaseList2D* link;
    const char* expected;
  };
  const Case cases[] = {
      {"geometry without link: first group", geometry, nullptr, "first"},
      {"geometry with link", geometry, second, "second"},
      {"a group itself", second, nullptr, "second"},
  };
  for (const Case& c : cases) {
    // The link is set only in the second case; it stays set in the third, whose source is a group
    // rather than the geometry object.
    if (c.link) geometry->GetDataInstance()->SetLink(PARTICLEGEOMETRY_GROUP, c.link);
    BaseContainer settings;
    CollectSourceGeometry(c.source, SourceModeFilter::Auto, clones, kinds, &settings, 1);
    ASSERT_EQ(Names(clones), (std::vector<std::string>{c.expected})) << c.what;
    EXPECT_EQ(kinds[0], SourceElementKind::Particles);
    EXPECT_EQ(settings.GetInt32(SOURCESETTINGS_KIND), 7);
    // The copy leaves the sub-groups behind but keeps its particles.
    EXPECT_EQ(clones[0]->GetDown(), nullptr);
    FreeAll(clones);
    kinds.Reset();
  }
  // A copy of second keeps its particle: the copy's first node still names a particle the system
  // places at (1, 2, 3).
  CollectSourceGeometry(second, SourceModeFilter::Auto, clones, kinds, nullptr, 1);
  auto* copy = static_cast<ParticleGroup*>(clones[0]);
  ASSERT_NE(copy->GetFirstNode(), nullptr);
  EXPECT_EQ(system->Position(copy->GetFirstNode()->GetParticleId()), Vector(1, 2, 3));
  FreeAll(clones);
  kinds.Reset();
  // Under a filter without particles a group is walked like any object and gives nothing.
  CollectSourceGeometry(second, SourceModeFilter::Polygons, clones, kinds, nullptr, 1);
  EXPECT_TRUE(clones.IsEmpty());
}

}  // namespace
