// A copy that the host makes of a generator works like the original once it has built.
#include <gtest/gtest.h>

#include "tracer/build_test_support.h"
#include "tracer/tracer_fixture.h"

using namespace vantorel;

namespace {

class Copy : public GeneratorScene {};

TEST_F(Copy, ACopyWithAMultiplierFieldTracesLikeTheOriginal) {
  // A room of polygons under the generator and a count budget of 8 bounces, scaled by a constant field of 0.25.
  PolygonObject* room = tracer_test::MakeBoxRoom(10.0);
  doc->InsertObject(room, op);
  bc->SetInt32(LengthMode, 1);
  bc->SetInt32(Count, 8);
  bc->SetInt32(FieldMultiply, 1);
  AddFieldLayer(ConstantFieldLayer(0.25));

  const PathList original = gen->BuildPaths(op, doc);
  ASSERT_EQ(original.GetCount(), 1);
  ASSERT_EQ(original[0].GetCount(), 3);  // the start and two bounces

  BaseObject* copy = op->GetClone(COPYFLAGS_NONE);
  ASSERT_NE(copy, nullptr);
  doc->InsertObject(copy, nullptr);
  const PathList copied = copy->GetNodeData<QPXVantorel>()->BuildPaths(copy, doc);
  ASSERT_EQ(copied.GetCount(), 1);
  EXPECT_EQ(copied[0].GetCount(), 3);
  EXPECT_EQ(copied, original);
}

}  // namespace
