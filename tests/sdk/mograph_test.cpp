// The stand-in MoGraph Matrix object and the clone data its tag hands out.
#include <gtest/gtest.h>

#include "c4d.h"

namespace {

// A missing tag gives a null pointer, since static_cast keeps null as null.
MoDataTag* TagOf(BaseObject* op) { return static_cast<MoDataTag*>(op->GetTag(ID_MOTAGDATA)); }

TEST(MatrixObject, ComesWithItsDataTag) {
  BaseObject* op = BaseObject::Alloc(Omgmatrix);
  ASSERT_NE(dynamic_cast<MatrixObject*>(op), nullptr);
  EXPECT_EQ(op->GetInfo() & OBJECT_GENERATOR, OBJECT_GENERATOR);
  ASSERT_NE(TagOf(op), nullptr);
  // The object hands out the address of the tag's own MoData, so writes through either one reach
  // the same arrays.
  EXPECT_EQ(static_cast<MatrixObject*>(op)->GetCloneData(), &TagOf(op)->GetMoData());
  BaseObject::Free(op);
}

TEST(MoData, NewClonesAreEnabledWhiteIdentities) {
  MoData data;
  // Growing the count fills the new clones with an identity matrix, white color and the CLONE_ON
  // flag.
  data.SetCount(2);
  EXPECT_EQ(data.GetCount(), 2);
  EXPECT_EQ(data.GetMatrixArray()[1], Matrix());
  EXPECT_EQ(data.GetColorArray()[1], Vector(1, 1, 1));
  EXPECT_EQ(data.GetFlagArray()[1], MOGENFLAG_CLONE_ON);
  data.RemoveArray(MODATA_COLOR);
  EXPECT_EQ(data.GetColorArray(), nullptr);
  // A removed array stays absent when the count grows again, while the matrix array grows.
  data.SetCount(3);
  EXPECT_EQ(data.GetColorArray(), nullptr);
  EXPECT_NE(data.GetMatrixArray(), nullptr);
  // A count of zero leaves no matrix array at all.
  data.SetCount(0);
  EXPECT_EQ(data.GetMatrixArray(), nullptr);
}

TEST(MoDataTag, AnswersEachWay) {
  BaseObject* op = BaseObject::Alloc(Omgmatrix);
  MoDataTag* tag = TagOf(op);
  tag->GetMoData().SetCount(4);
  tag->GetMoData().GetMatrixArray()[3] = MatrixMove(Vector(1, 2, 3));

  GetMoDataMessage shared;
  // By default the tag hands out its own data with user_owned false, so the caller must not free
  // it.
  EXPECT_TRUE(tag->Message(MSG_GET_MODATA, &shared));
  EXPECT_EQ(shared.modata, &tag->GetMoData());
  EXPECT_FALSE(shared.user_owned);

  tag->SetAnswer(MoDataTag::Answer::COPY);
  // In COPY mode the tag hands out a fresh MoData owned by the caller; the live count rises by one
  // until MoData::Free.
  const Int64 live = MoData::GetLiveCount();
  GetMoDataMessage owned;
  EXPECT_TRUE(tag->Message(MSG_GET_MODATA, &owned));
  ASSERT_NE(owned.modata, nullptr);
  EXPECT_NE(owned.modata, &tag->GetMoData());
  EXPECT_TRUE(owned.user_owned);
  EXPECT_EQ(owned.modata->GetCount(), 4);
  EXPECT_EQ(owned.modata->GetMatrixArray()[3].off, Vector(1, 2, 3));
  EXPECT_EQ(MoData::GetLiveCount(), live + 1);
  MoData::Free(owned.modata);
  EXPECT_EQ(MoData::GetLiveCount(), live);

  tag->SetAnswer(MoDataTag::Answer::REFUSE);
  GetMoDataMessage refused;
  // REFUSE makes Message return false.
  EXPECT_FALSE(tag->Message(MSG_GET_MODATA, &refused));
  tag->SetAnswer(MoDataTag::Answer::NO_DATA);
  GetMoDataMessage empty;
  // NO_DATA still answers true but leaves modata null.
  EXPECT_TRUE(tag->Message(MSG_GET_MODATA, &empty));
  EXPECT_EQ(empty.modata, nullptr);
  // A null message pointer is answered with false.
  EXPECT_FALSE(tag->Message(MSG_GET_MODATA, nullptr));
  BaseObject::Free(op);
}

TEST(MatrixObject, ACopyCarriesItsClones) {
  BaseObject* op = BaseObject::Alloc(Omgmatrix);
  static_cast<MatrixObject*>(op)->GetCloneData()->SetCount(5);
  BaseObject* copy = op->GetClone(COPYFLAGS_NONE);
  ASSERT_NE(dynamic_cast<MatrixObject*>(copy), nullptr);
  ASSERT_NE(static_cast<MatrixObject*>(copy)->GetCloneData(), nullptr);
  EXPECT_EQ(static_cast<MatrixObject*>(copy)->GetCloneData()->GetCount(), 5);
  // The copy holds its own clone data of the same count, not a shared pointer.
  EXPECT_NE(static_cast<MatrixObject*>(copy)->GetCloneData(), static_cast<MatrixObject*>(op)->GetCloneData());
  BaseObject::Free(copy);
  BaseObject::Free(op);
}

}  // namespace
