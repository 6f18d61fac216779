// Spline output: the paths of a build as one spline, or in explode mode as a Null of coloured splines.
#include <cstdint>
#include <limits>

#include "output_test_support.h"

namespace vtest {
namespace {

// BuildSplineFromPaths is called directly, without a host; owned_ keeps the result so TearDown can
// free it.
class OutputTest : public GeneratorTest {
 protected:
  // Runs the output for the paths and answers it; the paths stay available for inspection.
  BaseObject* Output(PathList& paths) { return gen->BuildSplineFromPaths(op, paths, bc, doc); }

  SplineObject* Single(PathList& paths) {
    BaseObject* out = Output(paths);
    auto* spline = dynamic_cast<SplineObject*>(out);
    EXPECT_NE(spline, nullptr);
    // The output is kept even when the cast fails; since this overwrites owned_, each loop frees
    // it and sets it to nullptr before the next call.
    owned_ = out;
    return spline;
  }

  // The children of a Null, in order.
  static std::vector<SplineObject*> Children(BaseObject* group) {
    std::vector<SplineObject*> out;
    // dynamic_cast turns a child that is no spline into a nullptr entry, which the tests assert
    // against.
    for (BaseObject* c = group->GetDown(); c; c = c->GetNext()) out.push_back(dynamic_cast<SplineObject*>(c));
    return out;
  }

  void TearDown() override {
    FreeNode(owned_);
    GeneratorTest::TearDown();
  }

  BaseObject* owned_ = nullptr;
};

// The colour source, computed the way the plug-in documents it: 32-bit linear congruential steps.
struct ReferenceRandom {
  // The seed is taken as unsigned, so a negative seed becomes a large starting state.
  explicit ReferenceRandom(std::int32_t seed) : state(static_cast<std::uint32_t>(seed)) {}
  double Next() {
    // Unsigned arithmetic wraps modulo 2^32; from state 0 the next state is 1013905223, and
    // dividing by 2^32 gives about 0.236, always in [0, 1).
    state = state * 1664525u + 1013905223u;
    return state / 4294967296.0;
  }
  std::uint32_t state;
};

// kPark equals the ParkingPosition the fixture writes; kParkUp lies 0.1 above it in Y.
const Vector kPark(-10000, 0, 0);
const Vector kParkUp(-10000, 0.1, 0);

// Three paths with an empty one in the middle; only termination mode 2 puts something in its
// place.
TEST_F(OutputTest, SingleModeWithEachTermination) {
  struct Case {
    Int32 onTermination;
    std::vector<Vector> points;
    std::vector<Int32> segments;
  };
  const Path first = LinePath(4, 0), third = LinePath(3, 2);
  std::vector<Vector> kept = first.Std();
  kept.insert(kept.end(), third.Std().begin(), third.Std().end());
  std::vector<Vector> parked = first.Std();
  parked.push_back(kPark);
  parked.push_back(kParkUp);
  parked.insert(parked.end(), third.Std().begin(), third.Std().end());
  // Modes 0 and 1 drop the empty path, giving 4 + 3 points in segments {4, 3}; mode 2 puts a
  // two-point parking segment in its place, giving {4, 2, 3}.
  const Case cases[] = {{0, kept, {4, 3}}, {1, kept, {4, 3}}, {2, parked, {4, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "OnTermination " << c.onTermination);
    bc->SetInt32(OnTermination, c.onTermination);
    PathList paths;
    paths.Append(first);
    paths.Append(Path());
    paths.Append(third);
    SplineObject* spline = Single(paths);
    EXPECT_EQ(PointsOf(spline), c.points);
    EXPECT_EQ(SegmentsOf(spline), c.segments);
    EXPECT_EQ(spline->GetInterpolationType(), SPLINETYPE_LINEAR);
    EXPECT_EQ(spline->GetDirty(DIRTYFLAGS_DATA), 1u);  // told once that it is complete
    // In mode 2 the empty path in the caller's list is filled with the two parking points, as the
    // list is passed by reference.
    EXPECT_EQ(paths[1].GetCount(), c.onTermination == 2 ? 2 : 0);
    FreeNode(owned_);
    owned_ = nullptr;
  }
}

// Outputs with no drawn points at all: mode 0 gives an empty spline, mode 1 one parking point
// without segments, mode 2 a two-point segment per empty path and nothing without paths.
TEST_F(OutputTest, NoPointsAtAll) {
  struct Case {
    Int32 onTermination;
    Int32 emptyPaths;
    std::vector<Vector> points;
    std::vector<Int32> segments;
  };
  // A parking position other than the fixture's, so the points show that ParkingPosition is read.
  const Vector park(1, 2, 3);
  const Case cases[] = {
      {0, 3, {}, {}},
      {0, 0, {}, {}},
      {1, 3, {park}, {}},
      {1, 0, {park}, {}},
      {2, 2, {park, park + Vector(0, 0.1, 0), park, park + Vector(0, 0.1, 0)}, {2, 2}},
      {2, 0, {}, {}},
  };
  bc->SetVector(ParkingPosition, park);
  // Closed, B-spline and a red object colour, none of them defaults, so the test can tell whether
  // the spline carries the settings.
  bc->SetBool(CloseSpline, true);
  bc->SetBool(EnableInterpolation, true);
  bc->SetInt32(SplineType, SPLINETYPE_BSPLINE);
  ObjectColorProperties color;
  color.usecolor = 2;
  color.color = Vector(1, 0, 0);
  op->SetColorProperties(&color);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "OnTermination " << c.onTermination << ", " << c.emptyPaths << " paths");
    bc->SetInt32(OnTermination, c.onTermination);
    PathList paths;
    for (Int32 i = 0; i < c.emptyPaths; ++i) paths.Append(Path());
    SplineObject* spline = Single(paths);
    EXPECT_EQ(PointsOf(spline), c.points);
    EXPECT_EQ(SegmentsOf(spline), c.segments);
    EXPECT_EQ(spline->GetDirty(DIRTYFLAGS_DATA), 1u);
    // The single parking point carries none of the generator's settings.
    const bool settings = c.onTermination != 1;
    EXPECT_EQ(spline->IsClosed(), settings);
    EXPECT_EQ(spline->GetInterpolationType(), settings ? SPLINETYPE_BSPLINE : SPLINETYPE_LINEAR);
    ObjectColorProperties got;
    spline->GetColorProperties(&got);
    EXPECT_EQ(got.usecolor, settings ? 2 : 0);
    FreeNode(owned_);
    owned_ = nullptr;
  }
}

// Points are reversed inside each segment, while the segments keep their order: 1,2,3 then 1,2 on
// Y become 3,2,1 then 2,1.
TEST_F(OutputTest, ReverseTurnsEachSegmentAround) {
  bc->SetBool(ReverseSpline, true);
  PathList paths;
  paths.Append(MakePath({Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}));
  paths.Append(Path());
  paths.Append(MakePath({Vector(0, 1, 0), Vector(0, 2, 0)}));
  SplineObject* spline = Single(paths);
  const std::vector<Vector> expected = {Vector(3, 0, 0), Vector(2, 0, 0), Vector(1, 0, 0), Vector(0, 2, 0),
                                        Vector(0, 1, 0)};
  EXPECT_EQ(PointsOf(spline), expected);
  EXPECT_EQ(SegmentsOf(spline), (std::vector<Int32>{3, 2}));
}

// Colour properties and closing are always copied; the spline type and the intermediate settings
// only with interpolation enabled.
TEST_F(OutputTest, SettingsOfTheGeneratorGoOntoTheSpline) {
  ObjectColorProperties color;
  color.usecolor = 2;
  color.color = Vector(0.5, 0.25, 1);
  color.xray = true;
  op->SetColorProperties(&color);
  bc->SetBool(CloseSpline, true);
  bc->SetInt32(SplineType, SPLINETYPE_AKIMA);
  bc->SetInt32(IntermediatePoints, 3);
  bc->SetInt32(IntermediateNumber, 7);
  bc->SetFloat(IntermediateAngle, 0.25);
  bc->SetFloat(IntermediateMaxLength, 12.5);

  for (bool interpolation : {false, true}) {
    SCOPED_TRACE(interpolation ? "interpolation enabled" : "interpolation disabled");
    bc->SetBool(EnableInterpolation, interpolation);
    PathList paths;
    paths.Append(LinePath(2, 0));
    SplineObject* spline = Single(paths);
    ObjectColorProperties got;
    spline->GetColorProperties(&got);
    EXPECT_EQ(got.usecolor, 2);
    EXPECT_EQ(got.color, Vector(0.5, 0.25, 1));
    EXPECT_TRUE(got.xray);
    EXPECT_TRUE(spline->IsClosed());
    const BaseContainer* sc = spline->GetDataInstance();
    EXPECT_EQ(sc->GetInt32(SplineType), interpolation ? SPLINETYPE_AKIMA : SPLINETYPE_LINEAR);
    // With the default of -1 an absent key reads as -1, so the disabled case shows the keys were
    // not written at all.
    EXPECT_EQ(sc->GetInt32(IntermediatePoints, -1), interpolation ? 3 : -1);
    EXPECT_EQ(sc->GetInt32(IntermediateNumber, -1), interpolation ? 7 : -1);
    EXPECT_EQ(sc->GetFloat(IntermediateAngle, -1), interpolation ? 0.25 : -1);
    EXPECT_EQ(sc->GetFloat(IntermediateMaxLength, -1), interpolation ? 12.5 : -1);
    FreeNode(owned_);
    owned_ = nullptr;
  }
}

// One child spline per non-empty path, last path first: path 2 then path 0, and the empty path
// yields none.
TEST_F(OutputTest, ExplodeMakesOneSplinePerPathLastPathFirst) {
  BaseObject* matrix = AddMatrix(3);
  // Orientation 7 together with the Matrix link and Colorize 3 takes each spline's colour from the
  // clone with the same index as its path.
  bc->SetInt32(Orientation, 7);
  bc->SetLink(EmitterMatrixLink, matrix);
  bc->SetBool(ExplodeSegments, true);
  bc->SetInt32(Colorize, 3);
  bc->SetBool(CloseSpline, true);
  bc->SetInt32(OnTermination, 2);  // plays no part in explode mode
  PathList paths;
  paths.Append(LinePath(2, 0));
  paths.Append(Path());
  paths.Append(LinePath(5, 2));
  owned_ = Output(paths);
  ASSERT_NE(owned_, nullptr);
  EXPECT_EQ(owned_->GetType(), Onull);
  const std::vector<SplineObject*> splines = Children(owned_);
  ASSERT_EQ(splines.size(), 2u);
  // Maps child position to path index, following the last-path-first order.
  const Int32 pathOf[] = {2, 0};
  for (size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(::testing::Message() << "spline " << s);
    ASSERT_NE(splines[s], nullptr);
    EXPECT_EQ(PointsOf(splines[s]), paths[pathOf[s]].Std());
    // Each exploded spline is one run of points with no segment entries.
    EXPECT_EQ(splines[s]->GetSegmentCount(), 0);
    EXPECT_TRUE(splines[s]->IsClosed());
    EXPECT_EQ(splines[s]->GetDirty(DIRTYFLAGS_DATA), 1u);
    ObjectColorProperties color;
    splines[s]->GetColorProperties(&color);
    EXPECT_EQ(color.usecolor, 2);
    EXPECT_FALSE(color.xray);
    // The colour of the clone with the path's index: 0.1 * index in red.
    EXPECT_EQ(color.color, Vector(0.1 * pathOf[s], 0.2, 0.3));
  }
  // Explode mode leaves the empty path empty, unlike termination mode 2 in single mode.
  EXPECT_EQ(paths[1].GetCount(), 0);
}

TEST_F(OutputTest, FromMatrixIsBlackWithoutAColourForThePath) {
  struct Case {
    const char* what;
    Int32 orientation;
    Int32 clones;
    bool enabled;
    bool copies;
    Vector lastColor;  // of the spline of path 2
  };
  // Only the first case can colour path 2: three clones give it clone 2 with (0.2, 0.2, 0.3); two
  // clones, orientation 4 or a disabled Matrix object leave it black.
  const Case cases[] = {
      {"caller-owned clone data", 7, 3, true, true, Vector(0.2, 0.2, 0.3)},
      {"fewer clones than paths", 7, 2, true, false, Vector()},
      {"not in Matrix orientation", 4, 3, true, false, Vector()},
      {"disabled Matrix object", 7, 3, false, false, Vector()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseObject* matrix = AddMatrix(c.clones);
    matrix->SetDeformMode(c.enabled);
    // COPY makes the tag hand out clone data that the caller then owns; SHARED hands out its own.
    static_cast<MoDataTag*>(matrix->GetTag(ID_MOTAGDATA))->SetAnswer(c.copies ? MoDataTag::Answer::COPY : MoDataTag::Answer::SHARED);
    bc->SetInt32(Orientation, c.orientation);
    bc->SetLink(EmitterMatrixLink, matrix);
    bc->SetBool(ExplodeSegments, true);
    bc->SetInt32(Colorize, 3);
    PathList paths;
    paths.Append(LinePath(2, 0));
    paths.Append(Path());
    paths.Append(LinePath(5, 2));
    // The number of live clone data objects must be the same before and after the output in every
    // case.
    const Int64 live = MoData::GetLiveCount();
    owned_ = Output(paths);
    EXPECT_EQ(MoData::GetLiveCount(), live);  // a handed-over copy is freed
    ObjectColorProperties color;
    // Child 0 is the spline of path 2, the last path.
    Children(owned_).at(0)->GetColorProperties(&color);
    EXPECT_EQ(color.color, c.lastColor);
    EXPECT_EQ(color.usecolor, 2);
    FreeNode(owned_);
    owned_ = nullptr;
    // Freed each iteration so the next case links only its own Matrix object.
    BaseObject::Free(matrix);
  }
}

TEST_F(OutputTest, RandomAndGreyscaleColoursRunOnFromPathToPath) {
  struct Case {
    Int32 colorize;
    Int32 colorSeed, seed;
  };
  // Colorize 1 draws random RGB and 2 grey, both from one sequence seeded with ColorizeSeed + Seed
  // that runs on from spline to spline.
  const Case cases[] = {
      {1, 5, 7},
      {2, 5, 7},
      {1, std::numeric_limits<Int32>::max(), 1},  // the sum wraps to the lowest Int32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Colorize " << c.colorize << " seeds " << c.colorSeed << "+" << c.seed);
    bc->SetBool(ExplodeSegments, true);
    bc->SetInt32(Colorize, c.colorize);
    bc->SetInt32(ColorizeSeed, c.colorSeed);
    bc->SetInt32(Seed, c.seed);
    PathList paths;
    paths.Append(LinePath(2, 0));
    paths.Append(Path());  // draws nothing
    paths.Append(LinePath(3, 2));

    // The seeds are added as unsigned so the sum wraps instead of overflowing a signed value.
    ReferenceRandom random(static_cast<std::int32_t>(static_cast<std::uint32_t>(c.colorSeed) +
                                                     static_cast<std::uint32_t>(c.seed)));
    std::vector<Vector> expected;  // in path order
    for (int spline = 0; spline < 2; ++spline) {
      if (c.colorize == 1) {
        // Three draws per spline, the third going to red and the first to blue.
        const double d1 = random.Next(), d2 = random.Next(), d3 = random.Next();
        expected.push_back(Vector(d3, d2, d1));
      } else {
        // One draw per spline, used for all three channels.
        const double v = random.Next();
        expected.push_back(Vector(v, v, v));
      }
    }
    owned_ = Output(paths);
    const std::vector<SplineObject*> splines = Children(owned_);
    ASSERT_EQ(splines.size(), 2u);
    ObjectColorProperties last, first;
    // splines[0] belongs to path 2, the last path, so it carries the second colour drawn; path 0
    // got the first.
    splines[0]->GetColorProperties(&last);
    splines[1]->GetColorProperties(&first);
    EXPECT_EQ(first.color, expected[0]);
    EXPECT_EQ(last.color, expected[1]);
    EXPECT_EQ(first.usecolor, 2);
    FreeNode(owned_);
    owned_ = nullptr;
  }
}

// Colorize 0 keeps the generator's own colour properties, x-ray included; an unknown mode such as
// 9 gives colour use 2 in black without x-ray.
TEST_F(OutputTest, ExplodeWithoutColouringOrWithAnUnknownMode) {
  ObjectColorProperties own;
  own.usecolor = 1;
  own.color = Vector(0.3, 0.6, 0.9);
  own.xray = true;
  op->SetColorProperties(&own);
  bc->SetBool(ExplodeSegments, true);
  struct Case {
    Int32 colorize;
    Int32 usecolor;
    Vector color;
    bool xray;
  };
  const Case cases[] = {{0, 1, Vector(0.3, 0.6, 0.9), true}, {9, 2, Vector(), false}};
  for (const Case& c : cases) {
    bc->SetInt32(Colorize, c.colorize);
    PathList paths;
    paths.Append(LinePath(2, 0));
    owned_ = Output(paths);
    ObjectColorProperties got;
    Children(owned_).at(0)->GetColorProperties(&got);
    EXPECT_EQ(got.usecolor, c.usecolor) << "Colorize " << c.colorize;
    EXPECT_EQ(got.color, c.color) << "Colorize " << c.colorize;
    EXPECT_EQ(got.xray, c.xray) << "Colorize " << c.colorize;
    FreeNode(owned_);
    owned_ = nullptr;
  }
}

// Even with no paths, explode mode answers a Null, only without children.
TEST_F(OutputTest, ExplodeReversesAndHandsBackAnEmptyNullWithoutPaths) {
  bc->SetBool(ExplodeSegments, true);
  bc->SetBool(ReverseSpline, true);
  PathList none;
  owned_ = Output(none);
  EXPECT_EQ(owned_->GetType(), Onull);
  EXPECT_EQ(owned_->GetDown(), nullptr);
  FreeNode(owned_);

  PathList paths;
  paths.Append(MakePath({Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}));
  owned_ = Output(paths);
  // Reversing works per exploded spline as well.
  const std::vector<Vector> expected = {Vector(3, 0, 0), Vector(2, 0, 0), Vector(1, 0, 0)};
  EXPECT_EQ(PointsOf(Children(owned_).at(0)), expected);
}

// A tag kind that cannot be copied.
class UncopyableTag : public BaseTag {
 public:
  UncopyableTag() : BaseTag(1234567) {}

 protected:
  BaseTag* NewSameKind() const override { return nullptr; }
};

// The tag linked in TagToSegments is copied onto each exploded spline, each copy with its own type
// and data, while the original stays on the generator.
TEST_F(OutputTest, ExplodedSplinesCarryACopyOfTheChosenTag) {
  bc->SetBool(ExplodeSegments, true);
  BaseTag* tag = op->MakeTag(5616);
  tag->GetDataInstance()->SetInt32(1, 42);
  bc->SetLink(TagToSegments, tag);
  PathList paths;
  paths.Append(LinePath(2, 0));
  paths.Append(LinePath(3, 1));
  owned_ = Output(paths);
  for (SplineObject* spline : Children(owned_)) {
    BaseTag* copy = spline->GetFirstTag();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, tag);
    EXPECT_EQ(copy->GetType(), 5616);
    EXPECT_EQ(copy->GetDataInstance()->GetInt32(1), 42);
    // The copied tag is the only tag on each spline.
    EXPECT_EQ(spline->GetTagCount(), 1);
  }
  EXPECT_EQ(op->GetFirstTag(), tag);  // the original stays where it was
  FreeNode(owned_);

  // A tag that cannot be copied is left out; the splines are still made.
  auto* uncopyable = new UncopyableTag();
  op->InsertTag(uncopyable);
  bc->SetLink(TagToSegments, uncopyable);
  owned_ = Output(paths);
  const std::vector<SplineObject*> splines = Children(owned_);
  ASSERT_EQ(splines.size(), 2u);
  // The uncopyable tag is skipped on both splines, but the splines themselves are made.
  for (SplineObject* spline : splines) EXPECT_EQ(spline->GetTagCount(), 0);
}

// The two requests around the output.
class RequestTest : public OutputTest {};

// GetContour builds once and answers the single spline of the fixed paths, with one segment per
// path.
TEST_F(RequestTest, ContourAnswersTheSplineOfTheBuild) {
  gen->paths.Append(LinePath(3, 0));
  gen->paths.Append(LinePath(2, 1));
  SplineObject* spline = gen->GetContour(op, doc, 0.0, nullptr);
  owned_ = spline;
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(gen->builds, 1);
  EXPECT_EQ(SegmentsOf(spline), (std::vector<Int32>{3, 2}));
  EXPECT_EQ(gen->lastOpDirty, static_cast<Int32>(op->GetDirty(6)));
}

// Disabled or without a document, GetContour answers an empty spline; in explode mode it answers
// nullptr; none of the three builds.
TEST_F(RequestTest, ContourIsEmptyWhenDisabledOrWithoutDocumentAndNoneInExplodeMode) {
  gen->paths.Append(LinePath(3, 0));
  op->SetDeformMode(false);
  SplineObject* spline = gen->GetContour(op, doc, 0.0, nullptr);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->GetPointCount(), 0);
  EXPECT_EQ(spline->GetDirty(DIRTYFLAGS_DATA), 1u);
  FreeNode(spline);

  op->SetDeformMode(true);
  spline = gen->GetContour(op, nullptr, 0.0, nullptr);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->GetPointCount(), 0);
  FreeNode(spline);

  bc->SetBool(ExplodeSegments, true);
  EXPECT_EQ(gen->GetContour(op, doc, 0.0, nullptr), nullptr);
  EXPECT_EQ(gen->builds, 0);
}

// Outside explode mode GetVirtualObjects answers nullptr and does not build, yet registers the
// direct children A and B and then the Matrix link as dependencies.
TEST_F(RequestTest, VirtualObjectsRegisterTheDependenciesAndAnswerNoneOutsideExplodeMode) {
  BaseObject* a = AddChild(op, "A");
  BaseObject* a1 = AddChild(a, "A1");
  BaseObject* b = AddChild(op, "B");
  BaseObject* matrix = AddMatrix(1);
  bc->SetLink(EmitterMatrixLink, matrix);
  HierarchyHelp hh;
  hh.SetDocument(doc);

  EXPECT_EQ(gen->GetVirtualObjects(op, &hh), nullptr);
  EXPECT_EQ(gen->builds, 0);
  const std::vector<Dependence>& deps = op->GetDependenceList();
  ASSERT_EQ(deps.size(), 3u);
  const BaseObject* expected[] = {a, b, matrix};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(deps[i].link.GetLink(doc), expected[i]) << i;
    EXPECT_EQ(deps[i].flags, 6u) << i;
  }
  EXPECT_TRUE(a->GetBit(BIT_INPUT_USED));
  EXPECT_FALSE(a1->GetBit(BIT_INPUT_USED));  // direct children only

  // With the Objects list the children are no dependency; the Matrix link still is.
  bc->SetInt32(SourceGeo, 1);
  // With SourceGeo 1 the dependency list is rebuilt from scratch, so only the Matrix link remains
  // and the children lose their used bit.
  EXPECT_EQ(gen->GetVirtualObjects(op, &hh), nullptr);
  ASSERT_EQ(op->GetDependenceList().size(), 1u);
  EXPECT_EQ(op->GetDependenceList()[0].link.GetLink(doc), matrix);
  EXPECT_FALSE(a->GetBit(BIT_INPUT_USED));
}

TEST_F(RequestTest, ExplodeModeReusesTheCacheUntilSomethingChanges) {
  bc->SetBool(ExplodeSegments, true);
  BaseObject* child = AddChild(op, "child");
  gen->paths.Append(LinePath(2, 0));
  HierarchyHelp hh;
  hh.SetDocument(doc);

  // CheckDirty is called before each request, in the order the host would use.
  gen->CheckDirty(op, doc);
  BaseObject* first = gen->GetVirtualObjects(op, &hh);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Children(first).size(), 1u);
  op->SetCache(first);  // the host keeps it
  EXPECT_EQ(gen->builds, 1);

  gen->CheckDirty(op, doc);
  // With nothing changed, the request answers the held cache object itself and does not build.
  EXPECT_EQ(gen->GetVirtualObjects(op, &hh), first);
  EXPECT_EQ(gen->builds, 1);

  // The host's check has consumed the change, yet the request still sees it and rebuilds.
  child->SetMl(MatrixMove(Vector(0, 3, 0)));
  gen->CheckDirty(op, doc);
  BaseObject* second = gen->GetVirtualObjects(op, &hh);
  EXPECT_NE(second, first);
  EXPECT_EQ(gen->builds, 2);
  FreeNode(second);
}

// An object in no document: the request answers a Null and ProducePaths is not called.
TEST_F(RequestTest, WithoutADocumentBothRequestsAnswerWithoutBuilding) {
  BaseObject* loose = BaseObject::Alloc(ID_QPXVANTOREL);
  auto* looseGen = loose->GetNodeData<FixedPathsVantorel>();
  HierarchyHelp hh;
  BaseObject* answer = looseGen->GetVirtualObjects(loose, &hh);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->GetType(), Onull);
  FreeNode(answer);
  EXPECT_EQ(looseGen->builds, 0);
  FreeNode(loose);
}

// The generator with its real build. A build without a field list ends before tracing.
class EarlyEndTest : public ::testing::Test {
 protected:
  // Registers the generator class itself; removing MultiplierField makes the build end early, and
  // the parking position (-5, 0, 0) makes a parking point easy to spot.
  void SetUp() override {
    ClearObjectPlugins();
    ASSERT_TRUE(RegisterObjectPlugin(ID_QPXVANTOREL, "QPX Vantorel", 1164, &QPXVantorel::Alloc, "OQPXVantorel",
                                     nullptr, 1));
    doc = BaseDocument::Alloc();
    op = BaseObject::Alloc(ID_QPXVANTOREL);
    doc->InsertObject(op, nullptr);
    gen = op->GetNodeData<QPXVantorel>();
    op->GetDataInstance()->RemoveData(MultiplierField);
    op->GetDataInstance()->SetVector(ParkingPosition, Vector(-5, 0, 0));
  }
  void TearDown() override {
    BaseDocument::Free(doc);
    ClearObjectPlugins();
  }
  BaseDocument* doc = nullptr;
  BaseObject* op = nullptr;
  QPXVantorel* gen = nullptr;
};

// After an early end, mode 0 gives an empty spline, mode 1 a single parking point, and explode
// mode an empty Null.
TEST_F(EarlyEndTest, AnEarlyEndGivesTheEmptyOutputs) {
  BaseContainer* bc = op->GetDataInstance();
  bc->SetBool(ExplodeSegments, false);
  bc->SetInt32(OnTermination, 0);
  SplineObject* spline = gen->GetContour(op, doc, 0.0, nullptr);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->GetPointCount(), 0);
  FreeNode(spline);

  bc->SetInt32(OnTermination, 1);
  spline = gen->GetContour(op, doc, 0.0, nullptr);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(PointsOf(spline), (std::vector<Vector>{Vector(-5, 0, 0)}));
  FreeNode(spline);

  bc->SetBool(ExplodeSegments, true);
  HierarchyHelp hh;
  hh.SetDocument(doc);
  BaseObject* group = gen->GetVirtualObjects(op, &hh);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetType(), Onull);
  EXPECT_EQ(group->GetDown(), nullptr);
  FreeNode(group);
}

}  // namespace
}  // namespace vtest
