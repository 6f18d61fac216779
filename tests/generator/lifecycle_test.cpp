// Creation and destruction of the generator object.
#include <gtest/gtest.h>

#include "Vantorel.h"

namespace {

TEST(Lifecycle, AllocStartsFromTheConstructorValues) {
  NodeData* data = QPXVantorel::Alloc();
  ASSERT_NE(data, nullptr);
  auto* v = static_cast<QPXVantorel*>(data);
  // Constructor values: lastFrame 0, every link and matrix dirty counter at -1, and the field list
  // counter at 0.
  EXPECT_EQ(v->lastFrame, 0);
  EXPECT_EQ(v->objectLinkDirty, -1);
  EXPECT_EQ(v->directionLinkDirty, -1);
  EXPECT_EQ(v->terminatorDirty, -1);
  EXPECT_EQ(v->matrixLinkDirty, -1);
  EXPECT_EQ(v->lastOpDirty, -1);
  EXPECT_EQ(v->lastOpMatrix, Matrix());
  EXPECT_EQ(v->matrixLineColor, Vector());
  EXPECT_EQ(v->fieldListDirty, 0);
  EXPECT_EQ(v->firstBounceLatch, 0);
  EXPECT_EQ(v->lastTerminator, nullptr);
  EXPECT_TRUE(v->clonePositions.IsEmpty());
  // No capacity is reserved up front.
  EXPECT_EQ(v->clonePositions.GetCapacity(), 0);
  EXPECT_TRUE(v->matrixAxisLines.IsEmpty());
  EXPECT_NE(v->fieldSampler, nullptr);
  // Memory from Alloc is released by running the destructor by hand, then DeleteMem.
  v->~QPXVantorel();
  DeleteMem(v);
}

TEST(Lifecycle, AllocAnswersNullWhenMemoryRunsOut) {
  // Every host allocation fails until -1 restores normal allocation.
  SetAllocationFailure(0);
  NodeData* data = QPXVantorel::Alloc();
  SetAllocationFailure(-1);
  EXPECT_EQ(data, nullptr);
}

TEST(Lifecycle, MissingFieldLibraryLeavesNoSampler) {
  C4D_Falloff::SetLibraryAvailable(false);
  NodeData* data = QPXVantorel::Alloc();
  C4D_Falloff::SetLibraryAvailable(true);
  ASSERT_NE(data, nullptr);
  auto* v = static_cast<QPXVantorel*>(data);
  // Without the field library, Alloc still succeeds but leaves fieldSampler null.
  EXPECT_EQ(v->fieldSampler, nullptr);
  v->~QPXVantorel();
  DeleteMem(v);
}

}  // namespace
