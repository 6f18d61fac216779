// The starting values of a new generator object.
#include <gtest/gtest.h>

#include <vector>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "c4d.h"
#include "tracer/build_test_support.h"

using namespace vantorel;

namespace {

// The generator's data on its own, as the host holds it before Init.
struct LooseGenerator {
  // Allocates the generator's data and a plain null object separately, so Init can be called by
  // hand on a node that never ran it.
  LooseGenerator() : data(static_cast<QPXVantorel*>(QPXVantorel::Alloc())), node(BaseObject::Alloc(Onull)) {}
  // The destructor is run by hand and the memory freed with DeleteMem, the same teardown the
  // lifecycle tests use for data from Alloc.
  ~LooseGenerator() {
    data->~QPXVantorel();
    DeleteMem(data);
    BaseObject::Free(node);
  }
  QPXVantorel* data;
  BaseObject* node;
};

// Fixture: a generator allocated through the host after registration, so its Init has already run;
// bc is its container.
class NewGenerator : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGeneratorRegistered());
    op = BaseObject::Alloc(ID_QPXVANTOREL);
    ASSERT_NE(op, nullptr);
    bc = op->GetDataInstance();
  }
  void TearDown() override { BaseObject::Free(op); }
  BaseObject* op = nullptr;
  BaseContainer* bc = nullptr;
};

// Every id Init writes, in the order it writes them, with the value and the setter's type.
struct Written {
  Int32 id;
  // A nil value means the entry's position is checked but its value is not.
  GeData value;
};
// The order matters because the test compares it with the container's id order.
std::vector<Written> ExpectedWrites() {
  // A typed null link, so the expected GeData carries the link type.
  const GeData noLink(static_cast<const BaseList2D*>(nullptr));
  return {
      {2004, GeData(Int32(1))},
      {2001, GeData(Int32(4))},
      {2067, GeData(Int32(1))},
      {2159, GeData(Int32(0))},
      {2003, GeData(1000.0)},
      {2068, GeData(0.2617993877991494)},
      {2120, GeData(false)},
      {2007, GeData(Int32(12345))},
      {2163, GeData(Int32(0))},
      {2160, GeData(Int32(12345))},
      {2094, GeData(0.95)},
      {2010, noLink},
      {2045, noLink},
      {2023, noLink},
      {2050, GeData(0.5)},
      {2112, GeData(Int32(0))},
      {2113, GeData(BaseTime(0.0))},
      {2013, GeData(Int32(5))},
      {2125, GeData(1.0)},
      {2121, noLink},
      {2138, GeData(Int32(0))},
      {2139, noLink},
      {2015, GeData(Int32(0))},
      {2017, GeData(0.0)},
      {2018, GeData(0.0)},
      {2025, GeData(0.0)},
      {2019, GeData(Int32(0))},
      {2020, GeData(Int32(0))},
      {2024, GeData(false)},
      {2041, GeData(Int32(10))},
      {1000, GeData(Int32(0))},
      {1001, GeData(Int32(3))},
      {1003, GeData(Int32(8))},
      {1004, GeData(0.08726646259971647)},
      {1005, GeData(5.0)},
      {10000, GeData(Int32(0))},
      {10001, GeData(false)},
      {10002, GeData(false)},
      {2095, GeData(Int32(1))},
      {2093, GeData(true)},
      {2096, GeData(false)},
      {2099, GeData(Int32(1000000000))},
      {2098, GeData(1.0)},
      {2110, GeData(Vector(-10000, 0, 0))},
      {2109, GeData(Int32(0))},
      // after the field sampler is prepared
      {440000245, GeData()},  // a field list, checked on its own
      {2016, GeData(0.1)},
      {2089, GeData(0.1)},
      {2090, GeData(0.001)},
      {2091, GeData(Int32(10))},
      {2092, GeData(Int32(50000))},
      {2042, GeData()},  // an in/exclude list, checked on its own
      {2106, GeData(Int32(-1))},
  };
}

TEST_F(NewGenerator, HoldsEveryStartingValueWithItsTypeInWriteOrder) {
  const std::vector<Written> expected = ExpectedWrites();
  const std::vector<Int32> ids = bc->GetIds();
  // The counts must match first so that the index loop stays inside ids.
  ASSERT_EQ(ids.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(ids[i], expected[i].id);
    if (expected[i].value.IsNil()) continue;
    const GeData actual = bc->GetData(expected[i].id);
    // The type is compared separately, so the setter's type is checked, not only the value.
    EXPECT_EQ(actual.GetType(), expected[i].value.GetType());
    EXPECT_TRUE(actual == expected[i].value);
  }
}

TEST_F(NewGenerator, HoldsAnEmptyFieldListAndAnEmptyObjectList) {
  GeData fields;
  // The field list is read through GetParameter, while the object list below is read straight from
  // the container.
  ASSERT_TRUE(op->GetParameter(DescID(MultiplierField), fields));
  EXPECT_EQ(fields.GetType(), CUSTOMDATATYPE_FIELDLIST);
  const auto* list = static_cast<const FieldList*>(fields.GetCustomDataType(CUSTOMDATATYPE_FIELDLIST));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 0);

  const GeData* stored = bc->GetDataPointer(SourceObjects);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetType(), CUSTOMDATATYPE_INEXCLUDE_LIST);
  const auto* objects = static_cast<const InExcludeData*>(stored->GetCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST));
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(objects->GetObjectCount(), 0);
}

// None of these ids is stored, so every getter answers its zero default.
TEST_F(NewGenerator, IdsNeverWrittenReadAsZero) {
  const Int32 absent[] = {SourceGeo,        LengthGrowth,  CountGrowth,     Tilt,      Align,
                          Alignment,        SurfaceOffset, Shell,           BevelThreshold, FieldMultiply,
                          TerminatorObject, VisualizeMatrix, RelativeToSurface, VisualizeSurface, BackStep,
                          NegateFieldSamples, BounceStepTime, BuildScratch0, DebugPrints};
  for (Int32 id : absent) {
    SCOPED_TRACE(id);
    EXPECT_EQ(bc->GetDataPointer(id), nullptr);
    EXPECT_EQ(bc->GetInt32(id), 0);
    EXPECT_EQ(bc->GetFloat(id), 0.0);
    EXPECT_FALSE(bc->GetBool(id));
    EXPECT_EQ(bc->GetLink(id, nullptr), nullptr);
  }
}

TEST_F(NewGenerator, HasItsFieldSamplerPreparedAndItsFrameCacheSet) {
  auto* gen = op->GetNodeData<QPXVantorel>();
  // Init sets lastFrame to -2, where the constructor leaves 0.
  EXPECT_EQ(gen->lastFrame, -2);
  ASSERT_NE(gen->fieldSampler, nullptr);
  // A prepared sampler can pre-sample the object's (empty) field list.
  EXPECT_TRUE(gen->fieldSampler->PreSample(nullptr, op, FieldInput(), 0));
}

TEST(GeneratorInit, ANullNodeWritesNothing) {
  LooseGenerator g;
  // Init(nullptr) fails before writing anything, so lastFrame keeps the constructor's 0.
  EXPECT_FALSE(g.data->Init(nullptr));
  EXPECT_EQ(g.data->lastFrame, 0);
}

TEST(GeneratorInit, WithoutAFieldSamplerInitStopsAfterTheMainValues) {
  struct Case {
    const char* what;
    Bool libraryAtAllocation;
  };
  // The sampler is either allocated and then loses its library before Init, or never allocated.
  // Init must fail in both cases.
  for (const Case c : {Case{"library gone after allocation", true}, Case{"library missing", false}}) {
    SCOPED_TRACE(c.what);
    C4D_Falloff::SetLibraryAvailable(c.libraryAtAllocation);
    LooseGenerator g;
    // The library is missing while Init runs in both cases.
    C4D_Falloff::SetLibraryAvailable(false);
    EXPECT_EQ(g.data->fieldSampler != nullptr, c.libraryAtAllocation);
    EXPECT_FALSE(g.data->Init(g.node));
    // Restores the library for the tests that follow.
    C4D_Falloff::SetLibraryAvailable(true);

    EXPECT_EQ(g.data->lastFrame, -2);
    const BaseContainer* bc = g.node->GetDataInstance();
    // The default of -1 shows that 0 was actually written.
    EXPECT_EQ(bc->GetInt32(OnTermination, -1), 0);  // the last of the main values
    EXPECT_EQ(bc->GetInt32(Seed), 12345);
    // Ids written after the field sampler step must all be absent.
    for (Int32 id : {Int32(MultiplierField), Int32(Backtrack), Int32(MinimumMovement), Int32(ProjectedPointMinDistance),
                     Int32(BounceThresholdCount), Int32(PointCap), Int32(SourceObjects), Int32(TraceOnlyEmitter)}) {
      SCOPED_TRACE(id);
      EXPECT_EQ(bc->GetDataPointer(id), nullptr);
    }
  }
}

TEST(GeneratorInit, TheHostGetsNoObjectWhoseInitFails) {
  ASSERT_TRUE(EnsureGeneratorRegistered());
  C4D_Falloff::SetLibraryAvailable(false);
  // The host hands out no object when the generator's Init fails.
  EXPECT_EQ(BaseObject::Alloc(ID_QPXVANTOREL), nullptr);
  C4D_Falloff::SetLibraryAvailable(true);
}

}  // namespace
