// Enabling rules, the dice buttons and the bitmap button values.
#include <algorithm>
#include <vector>

#include "generator_fixture.h"

namespace {

using namespace vantorel;

class EnablingTest : public GeneratorInDocument {
 protected:
  bool Enabled(const DescID& id) { return Generator()->GetDEnabling(op, id, GeData(), DESCFLAGS_ENABLE::NONE, nullptr); }
};

TEST_F(EnablingTest, InterpolationEntriesFollowTheModeOfIntermediatePoints) {
  struct Case {
    Int32 enable, points;
    bool type, pointsMode, number, angle, maxLength;
  };
  const std::vector<Case> cases = {
      {0, 1, false, false, false, false, false},  // off greys all, whatever the mode
      {0, 4, false, false, false, false, false},
      {1, 0, true, true, false, false, false},  // None
      {1, 1, true, true, true, false, false},   // Natural
      {1, 2, true, true, true, false, false},   // Uniform
      {1, 3, true, true, false, true, false},   // Adaptive
      {1, 4, true, true, false, true, true},    // Subdivided
      {1, 7, true, true, true, true, true},     // outside the cycle
      {-3, 4, true, true, false, true, true},   // any non-zero switch counts as on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "enable " << c.enable << " points " << c.points);
    Data().SetInt32(EnableInterpolation, c.enable);
    Data().SetInt32(IntermediatePoints, c.points);
    EXPECT_EQ(Enabled(DescID(SplineType)), c.type);
    EXPECT_EQ(Enabled(DescID(IntermediatePoints)), c.pointsMode);
    EXPECT_EQ(Enabled(DescID(IntermediateNumber)), c.number);
    EXPECT_EQ(Enabled(DescID(IntermediateAngle)), c.angle);
    EXPECT_EQ(Enabled(DescID(IntermediateMaxLength)), c.maxLength);
  }
  // The switch stored as a Bool counts the same.
  Data().SetBool(EnableInterpolation, true);
  Data().SetInt32(IntermediatePoints, 4);
  EXPECT_TRUE(Enabled(DescID(IntermediateMaxLength)));
}

TEST_F(EnablingTest, ExplodeTerminationAndForceRules) {
  Data().SetBool(ExplodeSegments, false);
  Data().SetInt32(OnTermination, 0);
  for (Int32 id : {Colorize, TagToSegments, ColorizeSeed, ParkingPosition, Force}) EXPECT_FALSE(Enabled(DescID(id))) << id;
  // The dice button itself stays enabled.
  EXPECT_TRUE(Enabled(DescID(RandomizeColorizeSeed)));

  Data().SetBool(ExplodeSegments, true);
  for (Int32 id : {Colorize, TagToSegments, ColorizeSeed}) EXPECT_TRUE(Enabled(DescID(id))) << id;
  for (Int32 mode : {1, 2, -1}) {
    Data().SetInt32(OnTermination, mode);
    EXPECT_TRUE(Enabled(DescID(ParkingPosition))) << mode;
  }

  // Force: only with a direction object that lives in the generator's document.
  BaseObject* direction = BaseObject::Alloc(Onull);
  Data().SetLink(DirectionLink, direction);
  EXPECT_FALSE(Enabled(DescID(Force)));  // not in any document
  doc->InsertObject(direction, nullptr);
  EXPECT_TRUE(Enabled(DescID(Force)));
  BaseDocument* other = BaseDocument::Alloc();
  direction->Remove();
  other->InsertObject(direction, nullptr);
  EXPECT_FALSE(Enabled(DescID(Force)));
  BaseDocument::Free(other);
  EXPECT_FALSE(Enabled(DescID(Force)));  // deleted with the other document

  // A generator that is in no document, linked to a direction object that is in none either.
  BaseObject* looseDirection = BaseObject::Alloc(Onull);
  Data().SetLink(DirectionLink, looseDirection);
  op->Remove();
  EXPECT_FALSE(Enabled(DescID(Force)));
  doc->InsertObject(op, nullptr);
  BaseObject::Free(looseDirection);
}

TEST_F(EnablingTest, OnlyTheWholeOneLevelIdMatchesARule) {
  Data().SetBool(ExplodeSegments, false);
  EXPECT_FALSE(Enabled(DescID(DescLevel(Colorize, 15, 0))));
  EXPECT_TRUE(Enabled(DescID(DescLevel(Colorize), DescLevel(1))));  // a sub-level never matches
  EXPECT_TRUE(Enabled(DescID(Seed)));
  EXPECT_TRUE(Enabled(DescID(12345678)));
}

class DiceTest : public GeneratorInDocument {
 protected:
  // The value a press gives: seeded with the old value plus the timer, truncated, low 32 bits; scaled to 100000.
  static Int32 Expected(Int32 old, Float ms) {
    const Int64 seed = static_cast<Int64>(static_cast<Float>(old) + ms);
    Random r;
    r.Init(static_cast<UInt32>(seed & 0xffffffff));
    return static_cast<Int32>(r.Get01() * 100000.0);
  }
  void Press(Int32 button) { ASSERT_TRUE(op->SetParameter(DescID(button), GeData(), DESCFLAGS_SET::USERINTERACTION)); }
};

TEST_F(DiceTest, EachButtonReseedsItsParameterInOneUndoGroup) {
  struct Case {
    Int32 button, target, other;
  };
  for (const Case& c : {Case{RandomizeSeed, Seed, ColorizeSeed}, Case{RandomizeColorizeSeed, ColorizeSeed, Seed}}) {
    Data().SetInt32(Seed, 12345);
    Data().SetInt32(ColorizeSeed, 777);
    const Int32 old = Data().GetInt32(c.target);
    doc->ClearUndoLog();
    FreezeMilliSeconds(98765.4);
    Press(c.button);
    EXPECT_EQ(Data().GetInt32(c.target), Expected(old, 98765.4)) << c.button;
    EXPECT_EQ(Data().GetDataPointer(c.target)->GetType(), DA_LONG);
    EXPECT_EQ(Data().GetInt32(c.other), c.other == Seed ? 12345 : 777);
    const auto& log = doc->GetUndoLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, UndoRecord::Kind::START);
    EXPECT_EQ(log[1].kind, UndoRecord::Kind::ADD);
    EXPECT_EQ(log[1].type, UNDOTYPE::CHANGE_SMALL);
    EXPECT_EQ(log[1].node, op);
    EXPECT_EQ(log[1].depth, 1);
    EXPECT_EQ(log[2].kind, UndoRecord::Kind::END);
  }
}

TEST_F(DiceTest, SamePressSameValueAndNegativeSums) {
  Data().SetInt32(Seed, 500);
  FreezeMilliSeconds(1000.9);
  Press(RandomizeSeed);
  const Int32 first = Data().GetInt32(Seed);
  Data().SetInt32(Seed, 500);
  Press(RandomizeSeed);
  EXPECT_EQ(Data().GetInt32(Seed), first);
  // A negative old value: the sum is cut toward zero and its low 32 bits seed the generator.
  Data().SetInt32(Seed, -2000);
  FreezeMilliSeconds(0.5);
  Press(RandomizeSeed);
  EXPECT_EQ(Data().GetInt32(Seed), Expected(-2000, 0.5));
}

TEST_F(DiceTest, NewSeedsStayBelowOneHundredThousand) {
  Int32 lo = 100000, hi = -1;
  for (Int32 ms = 0; ms < 2000; ++ms) {
    Data().SetInt32(Seed, 12345);
    FreezeMilliSeconds(ms);
    Press(RandomizeSeed);
    lo = std::min(lo, Data().GetInt32(Seed));
    hi = std::max(hi, Data().GetInt32(Seed));
  }
  EXPECT_GE(lo, 0);
  EXPECT_LT(hi, 100000);
  EXPECT_GT(hi - lo, 90000);  // spread over the range, not stuck
}

TEST_F(DiceTest, OutsideADocumentNothingChanges) {
  op->Remove();
  Data().SetInt32(Seed, 42);
  GeData none;
  DESCFLAGS_SET flags = DESCFLAGS_SET::NONE;
  EXPECT_TRUE(Generator()->SetDParameter(op, DescID(RandomizeSeed), none, flags));
  EXPECT_EQ(Data().GetInt32(Seed), 42);
  EXPECT_TRUE(doc->GetUndoLog().empty());
  BaseObject::Free(op);
}

TEST_F(DiceTest, OtherIdsPassToTheHostWithoutUndo) {
  GeData value(Int32(3));
  DESCFLAGS_SET flags = DESCFLAGS_SET::NONE;
  EXPECT_TRUE(Generator()->SetDParameter(op, DescID(Orientation), value, flags));
  EXPECT_TRUE(doc->GetUndoLog().empty());
}

TEST_F(EnablingTest, BitmapButtonsAnswerTheirButtonValue) {
  for (Int32 id : {RandomizeSeed, RandomizeColorizeSeed, SelfReferenceWarning}) {
    GeData value;
    ASSERT_TRUE(op->GetParameter(DescID(id), value));
    auto* button = static_cast<BitmapButtonStruct*>(value.GetCustomDataType(CUSTOMDATATYPE_BITMAPBUTTON));
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(button->node, op);
    EXPECT_EQ(button->desc.GetFirstId(), id);
    EXPECT_EQ(button->dirty, 0);
  }
  // Other ids are read from the container as usual.
  Data().SetInt32(Seed, 99);
  GeData seed;
  ASSERT_TRUE(op->GetParameter(DescID(Seed), seed));
  EXPECT_EQ(seed.GetType(), DA_LONG);
  EXPECT_EQ(seed.GetInt32(), 99);
  DESCFLAGS_GET flags = DESCFLAGS_GET::NONE;
  GeData untouched(Int32(7));
  EXPECT_TRUE(Generator()->GetDParameter(op, DescID(Seed), untouched, flags));
  EXPECT_EQ(untouched.GetInt32(), 7);
  EXPECT_EQ(static_cast<int>(flags), 0);
}

}  // namespace
