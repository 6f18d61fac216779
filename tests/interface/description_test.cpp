// The generator's parameter interface: which entries exist, in which order, under which parent, with which
// settings, for the values that shape it.
#include <vector>

#include "generator_fixture.h"

namespace {

using namespace vantorel;

// When an entry of the tree is added.
enum class When { Always, Objects, NotLinked, Linked, ObjectLink, MatrixLink, LengthBudget, CountBudget, SurfaceAngle, SelfReference };

// kTab is not an entry id but a marker: rows with this parent must be submitted under the object
// itself rather than under another entry.
constexpr Int32 kTab = -1;  // parent: the object itself (a tab)
// These are the dtype numbers each Row expects on its submitted id, compared with the first level
// of every submission.
constexpr Int32 G = 1, SEP = 11, BTN = 8, I32 = 15, F64 = 19, BOOL = 400006001, LINK = 133, TIME = 22, VEC = 23,
                INEX = 1009290, FIELDS = 440000246;

// One expected submission: its id, its dtype, the id of its parent entry (or kTab), and the
// condition under which it is added.
struct Row {
  Int32 id;
  Int32 dtype;
  Int32 parent;
  // The row is expected only when Holds returns true for the current Shape; rows with other
  // conditions are dropped from the expected list.
  When when;
};

// The whole tree in the order of submission, written out from the interface's layout.
const std::vector<Row> kTree = {
    // Main tab
    {2000, G, kTab, When::Always},
    {2079, G, 2000, When::Always},
    {2007, I32, 2079, When::Always},
    {2021, BTN, 2079, When::Always},
    {2118, BTN, 2079, When::Objects},
    {2073, SEP, 2000, When::Always},
    {2034, G, 2000, When::Always},
    {2054, I32, 2000, When::Always},
    {2042, INEX, 2000, When::Objects},
    {2053, SEP, 2000, When::Always},
    {2036, G, 2000, When::Always},
    {2001, I32, 2036, When::Always},
    {2022, BTN, 2036, When::NotLinked},
    {2030, SEP, 2036, When::NotLinked},
    {2030, SEP, 2036, When::Linked},
    {2154, SEP, 2036, When::Linked},
    {2158, G, 2000, When::Always},
    {2010, LINK, 2158, When::ObjectLink},
    {2045, LINK, 2158, When::MatrixLink},
    {2022, BTN, 2158, When::Linked},
    {2155, BOOL, 2158, When::MatrixLink},
    {2061, SEP, 2000, When::Always},
    {2062, G, 2000, When::Always},
    {2015, I32, 2000, When::Always},
    {2003, F64, 2000, When::LengthBudget},
    {2060, F64, 2000, When::LengthBudget},
    {2013, I32, 2000, When::CountBudget},
    {2059, I32, 2000, When::CountBudget},
    {2026, SEP, 2000, When::LengthBudget},
    {2063, G, 2000, When::LengthBudget},
    {2017, F64, 2000, When::LengthBudget},
    {2018, F64, 2000, When::LengthBudget},
    {2026, SEP, 2000, When::CountBudget},
    {2063, G, 2062, When::CountBudget},
    {2019, I32, 2000, When::CountBudget},
    {2020, I32, 2000, When::CountBudget},
    {2064, SEP, 2000, When::Always},
    {2065, G, 2000, When::Always},
    {2067, I32, 2000, When::Always},
    {2068, F64, 2000, When::Always},
    {2086, F64, 2000, When::SurfaceAngle},
    {2101, BOOL, 2000, When::SurfaceAngle},
    {2051, I32, 2000, When::Always},
    {2052, F64, 2000, When::Always},
    {2066, SEP, 2000, When::Always},
    {2037, G, 2000, When::Always},
    {2119, G, 2000, When::Always},
    {2077, BTN, 2119, When::Always},
    {2078, BTN, 2119, When::Always},
    {2053, SEP, 2000, When::Always},
    // Modify tab
    {2088, G, kTab, When::Always},
    {2113, TIME, 2088, When::Always},
    {2092, I32, 2088, When::Always},
    {2128, SEP, 2088, When::Always},
    {2126, F64, 2088, When::Always},
    {2136, F64, 2088, When::Always},
    {2140, BOOL, 2088, When::Always},
    {2131, SEP, 2088, When::Always},
    {2112, I32, 2088, When::Always},
    {2132, SEP, 2088, When::Always},
    {2081, G, 2088, When::Always},
    {2023, LINK, 2081, When::Always},
    {2075, BTN, 2081, When::Always},
    {2083, SEP, 2081, When::Always},
    {2111, G, 2088, When::Always},
    {2129, SEP, 2088, When::Always},
    {2047, G, 2088, When::Always},
    {2049, F64, 2047, When::Always},
    {2050, F64, 2047, When::Always},
    {2087, SEP, 2088, When::Always},
    {2156, G, 2088, When::Always},
    {2074, LINK, 2156, When::Always},
    {2157, BOOL, 2156, When::Always},
    {2134, SEP, 2088, When::Always},
    {2124, G, 2088, When::Always},
    {2121, LINK, 2124, When::Always},
    {2122, BTN, 2124, When::Always},
    {2165, G, 2088, When::Always},
    {2125, F64, 2165, When::Always},
    {2159, I32, 2165, When::Always},
    {2144, G, 2088, When::Always},
    {2164, BTN, 2144, When::SelfReference},
    {2166, G, 2144, When::Always},
    {2127, I32, 2166, When::Always},
    {440000245, FIELDS, 2144, When::Always},
    {2137, G, 2088, When::Always},
    {2109, I32, 2137, When::Always},
    {2110, VEC, 2137, When::Always},
    {2016, F64, 2137, When::Always},
    // Spline tab
    {10005, G, kTab, When::Always},
    {2038, G, 10005, When::Always},
    {2024, BOOL, 2038, When::Always},
    {10001, BOOL, 2038, When::Always},
    {10004, SEP, 2038, When::Always},
    {10002, BOOL, 2038, When::Always},
    {2162, G, 2038, When::Always},
    {2138, I32, 2162, When::Always},
    {2160, I32, 2162, When::Always},
    {2161, BTN, 2162, When::Always},
    {2139, LINK, 2038, When::Always},
    {10003, SEP, 2038, When::Always},
    {10000, BOOL, 2038, When::Always},
    {1000, I32, 2038, When::Always},
    {1001, I32, 2038, When::Always},
    {1003, I32, 2038, When::Always},
    {1004, F64, 2038, When::Always},
    {1004, F64, 2038, When::Always},
    {1005, F64, 2038, When::Always},
};

// The five values that decide which conditional rows are described, in the same order
// DescriptionTest::Shape writes them into the container.
struct Shape {
  Int32 sourceGeo, orientation, lengthMode, angleMode, samplingState;
};

// Decides one row's condition from a Shape; for example {1, 6, 1, 0, 3} counts as objects, linked,
// object link, count budget, surface angle and self reference, while {2, -1, 5, 2, 2} meets only
// NotLinked and CountBudget besides Always.
bool Holds(When w, const Shape& s) {
  // Only orientations 6 and 7 count as linked; any other value, including -1 or an out-of-range
  // number, counts as not linked.
  const bool linked = s.orientation == 6 || s.orientation == 7;
  switch (w) {
    case When::Always: return true;
    case When::Objects: return s.sourceGeo == 1;
    case When::NotLinked: return !linked;
    case When::Linked: return linked;
    case When::ObjectLink: return s.orientation == 6;
    case When::MatrixLink: return s.orientation == 7;
    case When::LengthBudget: return s.lengthMode == 0;
    case When::CountBudget: return s.lengthMode != 0;
    case When::SurfaceAngle: return s.angleMode == 0;
    case When::SelfReference: return s.samplingState >= 3;
  }
  // Not reached for any of the enum's listed values; it gives the function a result for any other
  // value.
  return false;
}

// Each test gets a generator in a document from the base fixture plus its own description, which
// is freed before the base fixture tears down.
class DescriptionTest : public GeneratorInDocument {
 protected:
  void SetUp() override {
    GeneratorInDocument::SetUp();
    description = Description::Alloc();
  }
  void TearDown() override {
    Description::Free(description);
    GeneratorInDocument::TearDown();
  }
  // The method shares its name with struct Shape, so the parameter and the vector in the tree test
  // must say struct Shape to name the type.
  void Shape(const struct Shape& s) {
    Data().SetInt32(SourceGeo, s.sourceGeo);
    Data().SetInt32(Orientation, s.orientation);
    Data().SetInt32(LengthMode, s.lengthMode);
    Data().SetInt32(AngleMode, s.angleMode);
    Data().SetInt32(FieldSamplingState, s.samplingState);
  }
  // Passes the fixture's flags by reference, so tests read afterwards which bits the generator
  // set.
  bool Describe() { return Generator()->GetDDescription(op, description, flags); }
  // A missing entry fails the test without stopping it and returns an empty container, so callers
  // read absent keys instead of dereferencing null.
  const BaseContainer& Settings(Int32 id) {
    const DescriptionEntry* e = description->FindEntry(id);
    EXPECT_NE(e, nullptr) << "no entry " << id;
    // Static because a reference is returned; a local container would be destroyed before the
    // caller could read it.
    static const BaseContainer none;
    return e ? e->settings : none;
  }

  Description* description = nullptr;
  // Starts as NONE for each test; tests that describe several times reset it themselves.
  DESCFLAGS_DESC flags = DESCFLAGS_DESC::NONE;
};

// For each shape the full kTree is filtered through Holds, and the submissions must match the
// filtered rows one for one, in order, including each parent.
TEST_F(DescriptionTest, EntriesFollowTheShapingValuesInTreeOrder) {
  const std::vector<struct Shape> shapes = {
      {0, 4, 0, 1, 0},   // a new object's shape
      {1, 6, 1, 0, 3},   // object emitter, count budget, surface angle, nested build seen
      {1, 7, 0, 0, 4},   // matrix emitter
      {2, -1, 5, 2, 2},  // values outside the cycles
      {0, 0, -1, -1, -1},
  };
  for (const auto& s : shapes) {
    SCOPED_TRACE(testing::Message() << "SourceGeo " << s.sourceGeo << " Orientation " << s.orientation
                                    << " LengthMode " << s.lengthMode << " AngleMode " << s.angleMode
                                    << " FieldSamplingState " << s.samplingState);
    // A fresh description per shape, so submissions from the previous shape are not counted again.
    Description::Free(description);
    description = Description::Alloc();
    Shape(s);
    ASSERT_TRUE(Describe());
    std::vector<Row> expected;
    for (const Row& r : kTree)
      if (Holds(r.when, s)) expected.push_back(r);
    const auto& got = description->GetSubmissions();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "submission " << i << " id " << expected[i].id);
      // Every submitted id and every parent has exactly one level.
      ASSERT_EQ(got[i].id.GetDepth(), 1);
      EXPECT_EQ(got[i].id[0].id, expected[i].id);
      EXPECT_EQ(got[i].id[0].dtype, expected[i].dtype);
      EXPECT_EQ(got[i].id[0].creator, 0);
      ASSERT_EQ(got[i].parent.GetDepth(), 1);
      // Tabs hang from the object's plugin id with dtype 0; every other entry names its parent
      // entry with dtype 1.
      if (expected[i].parent == kTab) {
        EXPECT_EQ(got[i].parent[0].id, ID_QPXVANTOREL);
        EXPECT_EQ(got[i].parent[0].dtype, 0);
      } else {
        EXPECT_EQ(got[i].parent[0].id, expected[i].parent);
        EXPECT_EQ(got[i].parent[0].dtype, 1);
      }
    }
  }
}

// FlushAll empties the container, so all five shaping values read as 0, which is the Shape {0, 0,
// 0, 0, 0}.
TEST_F(DescriptionTest, AbsentShapingValuesReadAsZero) {
  Data().FlushAll();
  ASSERT_TRUE(Describe());
  // SourceGeo 0, Orientation 0, LengthMode 0, AngleMode 0: no list, Create Matrix in the orientation group,
  // the length budget and the surface-angle entries.
  EXPECT_EQ(description->FindEntry(SourceObjects), nullptr);
  // With orientation 0 (not linked), the group 2036 holds the three rows of kTree whose condition
  // is Always or NotLinked.
  EXPECT_EQ(description->GetChildIds(2036), (std::vector<Int32>{Orientation, CreateMatrix, 2030}));
  // Every row under 2158 depends on a link orientation, so with orientation 0 the group has no
  // children.
  EXPECT_TRUE(description->GetChildIds(2158).empty());
  EXPECT_NE(description->FindEntry(Length), nullptr);
  EXPECT_NE(description->FindEntry(Tilt), nullptr);
  EXPECT_EQ(description->FindEntry(SelfReferenceWarning), nullptr);
}

// Submissions record every call while entries keep one per id, so an id listed twice in kTree
// counts twice in one and once in the other.
TEST_F(DescriptionTest, RepeatedIdsAreSubmittedTwiceAndKeptOnce) {
  Shape({0, 4, 0, 1, 0});
  ASSERT_TRUE(Describe());
  auto count = [&](Int32 id) {
    int n = 0;
    // Counts by the first level's id only, whatever its dtype.
    for (const auto& e : description->GetSubmissions()) n += e.id.GetFirstId() == id;
    return n;
  };
  EXPECT_EQ(count(2053), 2);
  EXPECT_EQ(count(IntermediateAngle), 2);
  int entries = 0;
  for (Int32 i = 0; i < description->GetEntryCount(); ++i) entries += description->GetEntry(i).id.GetFirstId() == 2053;
  EXPECT_EQ(entries, 1);
}

// A complete description loads the named resource and sets two flag bits, 2 and 4.
TEST_F(DescriptionTest, CompleteDescriptionLoadsTheResourceAndMarksItLoaded) {
  Shape({0, 4, 0, 1, 0});
  ASSERT_TRUE(Describe());
  EXPECT_EQ(description->GetLoadedResource(), String("OQPXVantorel"));
  EXPECT_EQ(static_cast<int>(flags), 2 | 4);
}

// A value read back from an entry's settings: its type and value.
struct Key {
  Int32 entry;
  Int32 key;
  GeData value;
};

// Shape {1, 7, 0, 0, 3} makes the rows for objects, the matrix link, the length budget, the
// surface angle and self reference hold, so entries of all these kinds can be read.
TEST_F(DescriptionTest, SettingsCarryLabelsLimitsUnitsAndControls) {
  Shape({1, 7, 0, 0, 3});
  ASSERT_TRUE(Describe());
  // Converts degrees to radians, the unit the angle settings are held in; 90 * deg is about
  // 1.5708, the slider maximum of RandomAngle.
  const Float deg = PI / 180.0;
  const std::vector<Key> keys = {
      // Labels keep their spaces.
      {Seed, DESC_NAME, GeData("Seed            ")},
      {SourceGeo, DESC_NAME, GeData("Source Geo ")},
      {Orientation, DESC_NAME, GeData("Orientation  ")},
      {Alignment, DESC_NAME, GeData("Alignment   ")},
      {SurfaceOffset, DESC_NAME, GeData("Surface Offset   ")},
      {BevelThreshold, DESC_NAME, GeData(" Bevel Threshold   ")},
      {DirectionLink, DESC_NAME, GeData("Direction Link        ")},
      {Force, DESC_NAME, GeData("Force                     ")},
      {MultiplierField, DESC_NAME, GeData("Field     ")},
      {ExplodeSegments, DESC_NAME, GeData("Explode Segments ")},
      {Colorize, DESC_NAME, GeData("Colorize                   ")},
      {RandomizeSeed, DESC_NAME, GeData("")},
      {ParkingPosition, DESC_NAME, GeData("")},
      {CreateMatrix, DESC_NAME, GeData("Create")},
      {2144, DESC_NAME, GeData("Multiplier Field")},
      {2128, DESC_NAME, GeData("Source Geometry")},
      {2129, DESC_NAME, GeData("Advanced Vantorel")},
      // Controls.
      {Seed, DESC_CUSTOMGUI, GeData(Int32(15))},
      {RandomizeSeed, DESC_CUSTOMGUI, GeData(Int32(1000479))},
      {HideSources, DESC_CUSTOMGUI, GeData(Int32(8))},
      {SourceGeo, DESC_CUSTOMGUI, GeData(Int32(200000281))},
      {Length, DESC_CUSTOMGUI, GeData(Int32(1000489))},
      {FieldMultiply, DESC_CUSTOMGUI, GeData(Int32(200000180))},
      {ReverseSpline, DESC_CUSTOMGUI, GeData(Int32(400006001))},
      {BevelRadius, DESC_CUSTOMGUI, GeData(Int32(19))},
      {2073, DESC_CUSTOMGUI, GeData(Int32(11))},
      // Limits, steps and sliders with their value types: seeds take Floats.
      {Seed, DESC_MIN, GeData(0.0)},
      {Seed, DESC_MAX, GeData(10000000.0)},
      {Seed, DESC_STEP, GeData(1.0)},
      {ColorizeSeed, DESC_MAX, GeData(10000000.0)},
      {Length, DESC_MIN, GeData(-100000000.0)},
      {Length, DESC_MAXSLIDER, GeData(10000.0)},
      {LengthOffsetRate, DESC_MIN, GeData(-100000.0)},
      {RandomAngle, DESC_MAX, GeData(36000 * deg)},
      {RandomAngle, DESC_MAXSLIDER, GeData(90 * deg)},
      {RandomAngle, DESC_STEP, GeData(deg)},
      {Tilt, DESC_MIN, GeData(-36000 * deg)},
      {BevelThreshold, DESC_MAX, GeData(180 * deg)},
      {Force, DESC_STEP, GeData(0.01)},
      {Backtrack, DESC_MIN, GeData(0.001)},
      {PointCap, DESC_MIN, GeData(Int32(0))},
      {IntermediateMaxLength, DESC_MIN, GeData(0.01)},
      {ParkingPosition, DESC_MIN, GeData(Vector(-10000000.0))},
      {ParkingPosition, DESC_STEP, GeData(Vector(1.0))},
      // Units: the second of two writes stands.
      {Length, DESC_UNIT, GeData(Int32(1718445428))},
      {Shell, DESC_UNIT, GeData(Int32(1718445428))},
      {PointCap, DESC_UNIT, GeData(Int32(1718382183))},
      {IntermediateMaxLength, DESC_UNIT, GeData(Int32(1718445428))},
      {Seed, DESC_UNIT, GeData(Int32(1718382183))},
      {RandomAngle, DESC_UNIT, GeData(Int32(1717856114))},
      {Alignment, DESC_UNIT, GeData(Int32(1718641524))},
      // Interface defaults, with the types they are given.
      {MainTab, DESC_DEFAULT, GeData(true)},
      {ModifyTab, DESC_DEFAULT, GeData(Int32(0))},
      {2079, DESC_COLUMNS, GeData(Int32(5))},
      {2034, DESC_DEFAULT, GeData(Int32(1))},
      {2137, DESC_DEFAULT, GeData(Int32(0))},
      {PointCap, DESC_DEFAULT, GeData(Int32(5))},
      {ReverseSpline, DESC_DEFAULT, GeData(true)},
      {Colorize, DESC_DEFAULT, GeData(0.0)},
      {IntermediatePoints, DESC_DEFAULT, GeData(3.0)},
      {IntermediateNumber, DESC_DEFAULT, GeData(Int32(8))},
      {IntermediateAngle, DESC_DEFAULT, GeData(5 * deg)},
      {TimeOffset, DESC_DEFAULT, GeData(BaseTime(0.0))},
      // Folds, layout and the host's switches.
      {Length, DESC_PARENT_COLLAPSE, GeData(Int32(-1))},
      {LengthGrowth, DESC_PARENT_COLLAPSE, GeData(Int32(2003))},
      {2063, DESC_PARENT_COLLAPSE, GeData(Int32(2003))},
      {2036, DESC_SCALEH, GeData(false)},
      {2087, DESC_SCALEH, GeData(true)},
      {2073, DESC_SEPARATORLINE, GeData(true)},
      {2030, DESC_SEPARATORLINE, GeData(false)},
      {SourceGeo, 39, GeData(false)},
      {SourceGeo, 40, GeData(true)},
      {RandomizeSeed, 1651864692, GeData(false)},
      {SelfReferenceWarning, 1651864692, GeData(false)},
      {ForceDir, DESC_ANIMATE, GeData(false)},
      {OnTermination, DESC_ANIMATE, GeData(false)},
      {MultiplierField, DESC_ANIMATE, GeData(true)},
      {MultiplierField, 440000336, GeData(true)},
      {SourceObjects, 2068, GeData(Int32(150))},
      {SourceObjects, 2000, GeData(Int32(1))},
      {SourceObjects, DESC_GUIOPEN, GeData(false)},
  };
  // A missing key stops the loop at once, since its type and value cannot be read.
  for (const Key& k : keys) {
    SCOPED_TRACE(testing::Message() << "entry " << k.entry << " key " << k.key);
    const GeData* got = Settings(k.entry).GetDataPointer(k.key);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->GetType(), k.value.GetType());
    // Float settings are computed from deg and compared within 1e-12; other types must be equal
    // through GeData's ==, and the line above has already required the same type.
    if (k.value.GetType() == DA_REAL) EXPECT_NEAR(got->GetFloat(), k.value.GetFloat(), 1e-12);
    else EXPECT_TRUE(*got == k.value);
  }
}

// Shape {0, 4, 1, 1, 0} sets a count budget, so Count exists while the length-budget and
// surface-angle rows do not.
TEST_F(DescriptionTest, KeysThatAnEntryDoesNotCarry) {
  Shape({0, 4, 1, 1, 0});
  ASSERT_TRUE(Describe());
  const std::vector<std::pair<Int32, Int32>> absent = {
      {Count, 40},                    // the budget owner takes only the first of the two switches
      {Orientation, DESC_CUSTOMGUI},  // default control
      {2128, DESC_SEPARATORLINE},     // titled separators leave the line to the host
      {2073, DESC_ANIMATE},           // separators start from empty settings
      {2079, DESC_DEFAULT},           // a group with no open state
      {Count, DESC_STEP},
      {2144, DESC_SCALEH},
  };
  // Non-fatal checks, so every absent key is reported in one run; a missing entry is reported by
  // Settings and reads as an empty container.
  for (const auto& [entry, key] : absent) EXPECT_EQ(Settings(entry).GetDataPointer(key), nullptr) << entry << " " << key;
  // Value entries start from their type's default settings.
  EXPECT_EQ(Settings(Count).GetBool(DESC_ANIMATE), true);
}

// Shape {1, 7, 0, 1, 0} describes both the source list and the matrix link, whose accept lists are
// checked below.
TEST_F(DescriptionTest, CyclesAndAcceptListsInTheirOrder) {
  Shape({1, 7, 0, 1, 0});
  ASSERT_TRUE(Describe());
  const BaseContainer orientation = Settings(Orientation).GetContainer(DESC_CYCLE);
  // GetIds gives the order in which the choices were added, not numeric order: 6 and 7 come before
  // -1 and 0 to 5.
  EXPECT_EQ(orientation.GetIds(), (std::vector<Int32>{6, 7, -1, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(orientation.GetString(6), String("Object (Z+)"));
  EXPECT_EQ(orientation.GetString(-1), String(""));
  const BaseContainer multiply = Settings(FieldMultiply).GetContainer(DESC_CYCLE);
  EXPECT_EQ(multiply.GetIds(), (std::vector<Int32>{0, 1, 3, 2, 4}));
  EXPECT_EQ(multiply.GetString(3), String("Growth"));
  const BaseContainer angle = Settings(AngleMode).GetContainer(DESC_CYCLE);
  EXPECT_EQ(angle.GetIds(), (std::vector<Int32>{1, 0}));
  EXPECT_EQ(angle.GetString(0), String(" From Surface  "));
  EXPECT_EQ(Settings(LengthMode).GetContainer(DESC_CYCLE).GetString(0), String("   Total Length  "));
  EXPECT_EQ(Settings(ForceDir).GetContainer(DESC_CYCLE).GetString(1), String("Bidirectional (Z+/ Z-)"));

  const std::vector<std::pair<Int32, Int32>> accepts = {
      {SourceObjects, 5155}, {EmitterMatrixLink, 1018545}, {PolygonSelection, 5673},
      {TerminatorObject, 5155}, {TagToSegments, 5694},     {MultiplierField, ID_QPXVANTOREL}};
  for (const auto& [entry, type] : accepts) {
    const BaseContainer accept = Settings(entry).GetContainer(DESC_ACCEPT);
    EXPECT_EQ(accept.GetIds(), std::vector<Int32>{type}) << entry;
    // Each accept list holds a single type id whose value is a String.
    EXPECT_EQ(accept.GetDataPointer(type)->GetType(), DA_STRING) << entry;
  }
}

// With a single id set, only rows matching it are submitted; the match looks at the first level,
// and a dtype given in the request must agree.
TEST_F(DescriptionTest, OneIdAskedForAddsThatEntryAlone) {
  Shape({0, 4, 0, 1, 0});
  struct Case {
    DescID asked;
    std::vector<Int32> submitted;
  };
  // Seed asked with dtype 15 matches its I32 row, with 19 it does not; IntermediateAngle comes
  // twice because its row repeats; HideSources needs source geo 1, which this shape lacks.
  const std::vector<Case> cases = {
      {DescID(Seed), {Seed}},
      {DescID(DescLevel(Seed, 15, 0)), {Seed}},
      {DescID(2144), {2144}},
      {DescID(MainTab), {MainTab}},
      {DescID(IntermediateAngle), {IntermediateAngle, IntermediateAngle}},
      {DescID(DescLevel(ParkingPosition), DescLevel(1000)), {ParkingPosition}},  // a vector's component
      {DescID(DescLevel(Seed, 19, 0)), {}},                                       // same id, another type
      {DescID(HideSources), {}},                                                  // not added for Children
      {DescID(9999), {}},
  };
  for (const Case& c : cases) {
    Description::Free(description);
    description = Description::Alloc();
    description->SetSingleDescID(c.asked);
    // Reset each round, so the 6 checked below comes from this call alone.
    flags = DESCFLAGS_DESC::NONE;
    ASSERT_TRUE(Describe());
    std::vector<Int32> got;
    for (const auto& e : description->GetSubmissions()) got.push_back(e.id.GetFirstId());
    EXPECT_EQ(got, c.submitted) << "asked for " << c.asked.GetFirstId();
    // The two bits are set even when nothing matched, as for 9999.
    EXPECT_EQ(static_cast<int>(flags), 6);
  }
}

// When the description refuses an entry, the generator stops adding rows and still returns true,
// but leaves the flags unset.
TEST_F(DescriptionTest, RefusedEntryEndsTheDescriptionWithoutTheLoadedFlags) {
  Shape({0, 4, 0, 1, 0});  // 91 entries
  for (Int32 k : {1, 2, 50, 91}) {
    Description::Free(description);
    description = Description::Alloc();
    // The first k - 1 submissions are accepted; for k = 1 nothing is submitted, for k = 91 all
    // rows but the last.
    description->FailSetParameterAfter(k - 1);  // row k is refused
    flags = DESCFLAGS_DESC::NONE;
    EXPECT_TRUE(Describe());
    EXPECT_EQ(static_cast<int>(description->GetSubmissions().size()), k - 1) << k;
    // None of the bits a complete description sets appear after a refusal.
    EXPECT_EQ(static_cast<int>(flags), 0) << k;
  }
}

// Starting from LOADED, a complete description still ends with exactly the bits 2 and 4 set, the
// same 6 as from NONE.
TEST_F(DescriptionTest, FlagsAlreadySetAreKept) {
  Shape({0, 4, 0, 1, 0});
  flags = DESCFLAGS_DESC::LOADED;
  ASSERT_TRUE(Describe());
  EXPECT_EQ(static_cast<int>(flags), 6);
}

}  // namespace
