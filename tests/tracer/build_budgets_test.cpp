// Budgets: the multiplied terms per field mode, the fold of opposite-signed offsets and the Int32 conversions.
#include <cmath>
#include <limits>

#include "build_test_support.h"

using namespace vantorel;

namespace {

constexpr Int32 kMax = std::numeric_limits<Int32>::max();
constexpr Int32 kMin = std::numeric_limits<Int32>::min();

TEST(TruncToInt32, CutsTowardZeroAndSaturatesOutsideTheRange) {
  const struct {
    Float in;
    Int32 out;
  } rows[] = {
      {2.9, 2},          {-2.9, -2},         {0.0, 0},        {2147483647.0, kMax}, {2147483647.9, kMax},
      {2147483648.0, kMax}, {1e300, kMax},   {-2147483648.0, kMin}, {-2147483648.9, kMin}, {-1e300, kMin},
      {INFINITY, kMax},  {-INFINITY, kMin},  {NAN, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(TruncToInt32(r.in), r.out);
  }
}

// Every term at work: L 1000, g 100, Cn 5, gi 3, O 40, ro 10, Oi0 3, ri 3, at h = 1.5 with w = 0.5. By hand:
// g*h = 150, trunc(gi*h) = 4, ro*h = 15, trunc(ri*h) = 4. Both offsets have the budgets' sign, so in length mode
// the end length is Lf + Of and the end count Ci + Oi.
BudgetParameters EveryTerm(Int32 fieldMultiply) {
  BudgetParameters p;
  p.length = 1000;
  p.lengthGrowth = 100;
  p.count = 5;
  p.countGrowth = 3;
  p.lengthOffset = 40;
  p.lengthOffsetRate = 10;
  p.countOffset = 3;
  p.countOffsetRate = 3;
  p.lengthMode = 0;
  p.fieldMultiply = fieldMultiply;
  return p;
}

TEST(Budget, EachFieldMultiplyModeScalesItsOwnTerm) {
  const struct {
    Int32 mode;
    Float lf;
    Int32 ci;
    Float of;
    Int32 oi;
  } rows[] = {
      {0, 1150, 9, 55, 7},    // None
      {1, 650, 6, 55, 7},     // Length: 1000*0.5 + 150; trunc(2.5 + 4)
      {3, 1075, 7, 55, 7},    // Growth: 1000 + 150*0.5; trunc(5 + trunc(2.25))
      {2, 1150, 9, 35, 5},    // Offset: 15 + 40*0.5; trunc(4 + 3*0.5)
      {4, 1150, 9, 47.5, 5},  // Rate: 15*0.5 + 40; trunc(4.5*0.5) + 3
      {9, 1150, 9, 55, 7},    // any other value acts as None
      {-1, 1150, 9, 55, 7},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mode);
    const EmitterBudget b = BudgetFor(EveryTerm(r.mode), 1.5, 0.5);
    EXPECT_DOUBLE_EQ(b.endLength, r.lf + r.of);
    EXPECT_EQ(b.endCount, r.ci + r.oi);
    EXPECT_DOUBLE_EQ(b.startOffset, r.of);
    EXPECT_EQ(b.startOffsetCount, r.oi);
  }
}

TEST(Budget, LengthAndCountExamples) {
  BudgetParameters p;
  p.length = 1000;
  p.lengthGrowth = 100;
  p.count = 5;
  p.countGrowth = 3;
  const struct {
    Int32 mode;
    Float length;  // h = 2
    Int32 count;   // h = 1.5
  } rows[] = {{0, 1200, 9}, {1, 700, 6}, {3, 1100, 7}, {2, 1200, 9}, {4, 1200, 9}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mode);
    p.fieldMultiply = r.mode;
    p.lengthMode = 0;
    EXPECT_DOUBLE_EQ(BudgetFor(p, 2.0, 0.5).endLength, r.length);
    p.lengthMode = 1;
    EXPECT_EQ(BudgetFor(p, 1.5, 0.5).endCount, r.count);
  }
}

TEST(Budget, ANegativeCountGrowthIsCutTowardZeroBeforeItIsAdded) {
  // Count 5, CountGrowth 3, half a second before the start, w = 0.5: the growth -1.5 (weighted in the Growth
  // row: -0.75) is cut toward zero first, so the count falls by less than the growth's fraction would take.
  BudgetParameters p;
  p.count = 5;
  p.countGrowth = 3;
  p.lengthMode = 1;
  const struct {
    Int32 mode;
    Int32 count;
  } rows[] = {
      {0, 4},  // trunc(5 + trunc(-1.5)); cut only once it would be trunc(3.5) = 3
      {1, 1},  // trunc(2.5 + trunc(-1.5))
      {3, 5},  // trunc(5 + trunc(-0.75)); cut only once it would be trunc(4.25) = 4
      {2, 4},
      {4, 4},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mode);
    p.fieldMultiply = r.mode;
    EXPECT_EQ(BudgetFor(p, -0.5, 0.5).endCount, r.count);
  }
}

TEST(Budget, OffsetModeTruncatesTheSumOfTheRateAndTheWeightedOffset) {
  BudgetParameters p;
  p.countOffset = 1;
  p.countOffsetRate = 3;
  p.fieldMultiply = 2;
  p.lengthMode = 1;
  // trunc(trunc(1.5) + 1*0.5) = trunc(1.5) = 1; without the inner trunc it would be 2.
  EXPECT_EQ(BudgetFor(p, 0.5, 0.5).startOffsetCount, 1);
}

TEST(Budget, ANegativeTimeLowersAGrowingBudget) {
  BudgetParameters p;
  p.length = 1000;
  p.lengthGrowth = 100;
  p.count = 5;
  p.countGrowth = 2;
  EXPECT_DOUBLE_EQ(BudgetFor(p, -1.0, 1.0).endLength, 900);
  p.lengthMode = 1;
  EXPECT_EQ(BudgetFor(p, -1.0, 1.0).endCount, 3);
}

TEST(Budget, LengthModeFoldsAnOffsetOfTheOppositeSign) {
  const struct {
    Float lf, of;
    Float endLength, startOffset;
  } rows[] = {
      {100, 30, 130, 30}, {100, -30, 70, 0},   {100, -150, 0, 0},    {-100, 30, -70, 0},
      {-100, 130, 0, 0},  {0, -30, -30, -30},  {-100, -30, -130, -30}, {0, 30, 30, 30},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lf << " " << r.of);
    BudgetParameters p;
    p.length = r.lf;
    p.lengthOffset = r.of;
    p.count = 5;
    p.countOffset = -8;  // never folded in length mode
    const EmitterBudget b = BudgetFor(p, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(b.endLength, r.endLength);
    EXPECT_DOUBLE_EQ(b.startOffset, r.startOffset);
    EXPECT_EQ(b.endCount, -3);
    EXPECT_EQ(b.startOffsetCount, -8);
  }
}

TEST(Budget, CountModeFoldsAnOffsetOfTheOppositeSign) {
  const struct {
    Int32 ci, oi;
    Int32 endCount, startOffsetCount;
  } rows[] = {
      {5, 2, 7, 2}, {5, -2, 3, 0}, {5, -8, 0, 0}, {-5, 2, -3, 0}, {-5, 8, 0, 0}, {0, -2, -2, -2}, {-5, -2, -7, -2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.ci << " " << r.oi);
    BudgetParameters p;
    p.lengthMode = 1;
    p.count = r.ci;
    p.countOffset = r.oi;
    p.length = 100;
    p.lengthOffset = -150;  // never folded in count mode
    const EmitterBudget b = BudgetFor(p, 0.0, 1.0);
    EXPECT_EQ(b.endCount, r.endCount);
    EXPECT_EQ(b.startOffsetCount, r.startOffsetCount);
    EXPECT_DOUBLE_EQ(b.endLength, -50);
    EXPECT_DOUBLE_EQ(b.startOffset, -150);
  }
}

TEST(Budget, AnUnofferedLengthModeHasNoEndBudget) {
  BudgetParameters p = EveryTerm(0);
  p.lengthMode = 2;
  const EmitterBudget b = BudgetFor(p, 1.5, 1.0);
  EXPECT_EQ(b.endLength, 0.0);
  EXPECT_EQ(b.endCount, 0);
  EXPECT_DOUBLE_EQ(b.startOffset, 55);
  EXPECT_EQ(b.startOffsetCount, 7);
}

TEST(Budget, HugeGrowthSaturatesInsteadOfOverflowing) {
  BudgetParameters p;
  p.count = 5;
  p.countGrowth = 1000000;
  p.countOffsetRate = -100000;
  // At h = 1e6: 1e12 bounces and -1e11 offset points, each beyond Int32. In length mode counts are not
  // folded: Ci = kMax, Oi = kMin, and their Int32 sum is -1.
  EmitterBudget b = BudgetFor(p, 1e6, 1.0);
  EXPECT_EQ(b.startOffsetCount, kMin);
  EXPECT_EQ(b.endCount, -1);
  // In count mode the opposite signs fold to max(0, -1) = 0.
  p.lengthMode = 1;
  b = BudgetFor(p, 1e6, 1.0);
  EXPECT_EQ(b.endCount, 0);
  EXPECT_EQ(b.startOffsetCount, 0);
  p.countOffsetRate = 0;
  EXPECT_EQ(BudgetFor(p, 1e6, 1.0).endCount, kMax);
}

// ---- the stage over all emitters -------------------------------------------------------------------------

class BudgetStage : public GeneratorScene {};

TEST_F(BudgetStage, EachEmitterGetsItsOwnWeightedBudget) {
  bc->SetFloat(Length, 1000.0);
  bc->SetFloat(LengthGrowth, 10.0);
  bc->SetFloat(LengthOffset, 999.0);  // the stage takes the offsets read once for the build
  EmitterSet e;
  for (int i = 0; i < 3; ++i) e.positions.Append(Vector(i, 0, 0));
  e.fieldWeights.Append(0.5);
  e.fieldWeights.Append(2.0);
  e.fieldWeights.Append(-1.0);
  BudgetInputs in;
  in.evaluationTime = 3.0;
  in.lengthOffset = 5.0;
  in.fieldMultiply = 1;
  ComputeBudgets(*bc, in, e);
  ASSERT_EQ(e.endLengths.GetCount(), 3);
  ASSERT_EQ(e.endCounts.GetCount(), 3);
  ASSERT_EQ(e.startOffsets.GetCount(), 3);
  ASSERT_EQ(e.startOffsetCounts.GetCount(), 3);
  EXPECT_DOUBLE_EQ(e.endLengths[0], 500 + 30 + 5);
  EXPECT_DOUBLE_EQ(e.endLengths[1], 2000 + 30 + 5);
  EXPECT_DOUBLE_EQ(e.endLengths[2], -1000 + 30 + 5);  // -970 and a positive offset: folded
  EXPECT_DOUBLE_EQ(e.startOffsets[0], 5);
  EXPECT_DOUBLE_EQ(e.startOffsets[2], 0);
  // Count 5 by default: trunc(5 * w).
  EXPECT_EQ(e.endCounts[0], 2);
  EXPECT_EQ(e.endCounts[1], 10);
  EXPECT_EQ(e.endCounts[2], -5);
}

}  // namespace
