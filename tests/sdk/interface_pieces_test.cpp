// The stand-in host's pieces behind the parameter interface: parameter addresses, undo records, node bits,
// bitmaps, the random generator and the object placement helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "c4d.h"

namespace {

// The cases expect two levels to match on equal ids, with dtype and creator compared only when
// both levels give one: DescLevel(5) matches (5, 19, 0) and creator 0 matches 7, while dtype 19
// against 15 and creator 3 against 7 differ.
TEST(DescIds, LevelsMatchByIdAndByTypeOrCreatorWhereBothGiveOne) {
  struct Case {
    DescLevel a, b;
    bool same;
  };
  for (const Case& c : {Case{DescLevel(5), DescLevel(5, 19, 0), true}, Case{DescLevel(5, 19, 0), DescLevel(5, 15, 0), false},
                        Case{DescLevel(5, 19, 0), DescLevel(5, 19, 7), true}, Case{DescLevel(5, 19, 3), DescLevel(5, 19, 7), false},
                        Case{DescLevel(5), DescLevel(6), false}}) {
    // The message prints id, dtype and creator of both levels, so a failing case can be told apart
    // within the loop.
    EXPECT_EQ(c.a == c.b, c.same) << c.a.id << "/" << c.a.dtype << "/" << c.a.creator << " vs " << c.b.id << "/"
                                  << c.b.dtype << "/" << c.b.creator;
  }
}

// IsPartOf is expected to hold when the receiver's levels open the other id, and it reports
// through pos how far the match went: a one-level id against itself gives 1.
TEST(DescIds, AnIdIsPartOfItselfAndOfDeeperIdsThatStartWithIt) {
  const DescID vec(DescLevel(2110, 23, 0));
  const DescID component(DescLevel(2110), DescLevel(1000, 19, 0));
  Int32 pos = -1;
  EXPECT_TRUE(vec.IsPartOf(vec, &pos));
  EXPECT_EQ(pos, 1);
  // vec's only level (2110, dtype 23) matches component's first level DescLevel(2110), which gives
  // no dtype, so vec counts as the opening part of the longer id.
  EXPECT_TRUE(vec.IsPartOf(component, nullptr));
  // A deeper id is not part of a shorter one, even when the shorter one starts it.
  EXPECT_FALSE(component.IsPartOf(vec, nullptr));
  EXPECT_FALSE(DescID(2111).IsPartOf(component, nullptr));
  // An empty id is expected to be part of nothing.
  EXPECT_FALSE(DescID().IsPartOf(vec, nullptr));
}

TEST(Undo, GroupsAndStepsAreRecordedInOrder) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(Onull);
  doc->InsertObject(op, nullptr);
  // No record is written for this failed call; the log below holds only four entries.
  EXPECT_FALSE(doc->EndUndo());  // nothing open
  EXPECT_TRUE(doc->StartUndo());
  EXPECT_TRUE(doc->AddUndo(UNDOTYPE::CHANGE, op));
  // A step without an object is refused and leaves no record.
  EXPECT_FALSE(doc->AddUndo(UNDOTYPE::NEWOBJ, nullptr));
  EXPECT_TRUE(doc->EndUndo());
  // Outside any group a step is still accepted and logged at depth 0.
  EXPECT_TRUE(doc->AddUndo(UNDOTYPE::NEWOBJ, op));
  const auto& log = doc->GetUndoLog();
  // The four records are START, CHANGE at depth 1, END and NEWOBJ at depth 0.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].kind, UndoRecord::Kind::START);
  EXPECT_EQ(log[1].type, UNDOTYPE::CHANGE);
  EXPECT_EQ(log[1].depth, 1);
  EXPECT_EQ(log[2].kind, UndoRecord::Kind::END);
  EXPECT_EQ(log[3].depth, 0);
  // Pins the numeric value of CHANGE_SMALL, so a renumbered enum fails here.
  EXPECT_EQ(static_cast<Int32>(UNDOTYPE::CHANGE_SMALL), 42);
  BaseDocument::Free(doc);
}

TEST(Nodes, BitsTopLevelParentsAndRelativeRotation) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* top = BaseObject::Alloc(Onull);
  BaseObject* child = BaseObject::Alloc(Onull);
  doc->InsertObject(top, nullptr);
  doc->InsertObject(child, top);
  EXPECT_EQ(top->GetUp(), nullptr);
  EXPECT_EQ(child->GetUp(), top);
  EXPECT_EQ(child->GetDocument(), doc);

  EXPECT_FALSE(top->GetNBit(NBIT::OM1_FOLD));
  EXPECT_TRUE(top->ChangeNBit(NBIT::OM1_FOLD, NBITCONTROL::SET));
  // ChangeNBit returns true only when the bit really changed, so setting a bit that is already set
  // returns false.
  EXPECT_FALSE(top->ChangeNBit(NBIT::OM1_FOLD, NBITCONTROL::SET));
  EXPECT_TRUE(top->GetNBit(NBIT::OM1_FOLD));
  // TOGGLE flips the set bit back and counts as a change.
  EXPECT_TRUE(top->ChangeNBit(NBIT::OM1_FOLD, NBITCONTROL::TOGGLE));
  EXPECT_FALSE(top->GetNBit(NBIT::OM1_FOLD));

  // Position and scale stay; the axes turn: in the host's left-handed sense a heading of 90 degrees turns Z
  // towards -X.
  child->SetMl(MatrixMove(Vector(1, 2, 3)) * MatrixScale(Vector(2, 2, 2)));
  // Only the rotation is replaced: the length-2 axes keep their scale, so after a quarter heading
  // v3 becomes (-2, 0, 0), and the offset stays.
  child->SetRelRot(Vector(PI / 2, 0, 0));
  const Matrix ml = child->GetMl();
  EXPECT_EQ(ml.off, Vector(1, 2, 3));
  EXPECT_NEAR(ml.v3.x, -2.0, 1e-12);
  EXPECT_NEAR(ml.v3.z, 0.0, 1e-12);
  // The stored angles come back exactly, not through the matrix, hence EXPECT_EQ.
  EXPECT_EQ(child->GetRelRot(), Vector(PI / 2, 0, 0));

  // Mode 0 makes a one-object selection and mode 1 adds to it in call order; mode 0 on top then
  // drops child.
  doc->SetActiveObject(child, 0);
  doc->SetActiveObject(top, 1);
  EXPECT_EQ(doc->GetActiveObjects(), (std::vector<BaseObject*>{child, top}));
  doc->SetActiveObject(top, 0);
  EXPECT_EQ(doc->GetActiveObjects(), std::vector<BaseObject*>{top});
  BaseDocument::Free(doc);
}

TEST(Bitmaps, ScalingAveragesTheSourcePixels) {
  BaseBitmap* src = BaseBitmap::Alloc();
  ASSERT_EQ(src->Init(Filename(VANTOREL_SOURCE_DIR) + Filename("res/Icons/Randomize32.png"), -1), IMAGERESULT::OK);
  BaseBitmap* half = BaseBitmap::Alloc();
  ASSERT_EQ(half->Init(src->GetBw() / 2, src->GetBh() / 2, 24), IMAGERESULT::OK);
  src->ScaleIt(half, 256, true, true);
  // Each pixel of the half-size image is the mean of a 2 x 2 block.
  for (Int32 y = 0; y < half->GetBh(); y += 3) {
    for (Int32 x = 0; x < half->GetBw(); x += 3) {
      unsigned sum[4] = {0, 0, 0, 0};
      for (Int32 v = 0; v < 2; ++v)
        for (Int32 u = 0; u < 2; ++u) {
          UChar p[4];
          // Half-size pixel (x, y) covers source pixels (2x..2x+1, 2y..2y+1); for x = 3, y = 0
          // that is columns 6 and 7 of rows 0 and 1.
          src->GetPixel(2 * x + u, 2 * y + v, p);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      UChar got[4];
      half->GetPixel(x, y, got);
      // The mean is truncated: channel values 10, 11, 11, 11 sum to 43, giving 10.
      for (int c = 0; c < 4; ++c) EXPECT_EQ(got[c], sum[c] / 4) << x << "," << y << " channel " << c;
    }
  }
  BaseBitmap* empty = BaseBitmap::Alloc();
  // A zero width fails to allocate, and the bitmap stays 0 wide.
  EXPECT_EQ(empty->Init(0, 5, 24), IMAGERESULT::OUTOFMEMORY);
  src->ScaleIt(empty, 256, true, true);  // nothing to scale into: no effect
  EXPECT_EQ(empty->GetBw(), 0);
  BaseBitmap::Free(empty);
  BaseBitmap::Free(half);
  BaseBitmap::Free(src);
}

// The host keeps its outputs off every file that a module reads: each regular file that Init opened is noted once,
// by what was opened (a link where it leads), and nothing that was not read.
TEST(Bitmaps, TheFilesThatInitOpensAreNotedForTheHost) {
  namespace fs = std::filesystem;
  // mkdtemp rewrites the trailing XXXXXX in place, so the buffer must be writable and the pattern
  // must end in them.
  std::string made = (fs::temp_directory_path() / "vantorel_bitmap_reads_XXXXXX").string();
  ASSERT_NE(mkdtemp(made.data()), nullptr);
  const fs::path dir = made;
  const fs::path icon = fs::path(VANTOREL_SOURCE_DIR) / "res" / "Icons" / "Randomize32.png";
  // The link leads to the icon, so opening it must note the icon's device and inode, not the
  // link's.
  fs::create_symlink(icon, dir / "link.png");
  // A FIFO is not a regular file, so Init must refuse it as WRONGTYPE and note nothing.
  ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  fs::copy_file(icon, dir / "text.png");
  // The copy is truncated to plain text: a regular file that opens but does not decode.
  std::ofstream(dir / "text.png", std::ios::trunc) << "no image";
  struct stat target {}, text {};
  ASSERT_EQ(stat(icon.c_str(), &target), 0);
  ASSERT_EQ(stat((dir / "text.png").c_str(), &text), 0);
  // Noted entries are reduced to (device, inode) pairs so they compare directly with the stat
  // results.
  auto noted = [] {
    std::vector<std::pair<UInt64, UInt64>> files;
    for (const FileIdentity& f : GetFilesRead()) files.emplace_back(f.device, f.inode);
    return files;
  };
  // The list is emptied first so that only the Init calls below count.
  ClearFilesRead();
  BaseBitmap* bm = BaseBitmap::Alloc();
  EXPECT_EQ(bm->Init(Filename((dir / "missing.png").c_str()), -1), IMAGERESULT::NOTEXISTING);
  EXPECT_EQ(bm->Init(Filename((dir / "fifo.png").c_str()), -1), IMAGERESULT::WRONGTYPE);
  EXPECT_TRUE(noted().empty());
  EXPECT_EQ(bm->Init(Filename((dir / "link.png").c_str()), -1), IMAGERESULT::OK);
  EXPECT_EQ(bm->Init(Filename(icon.c_str()), -1), IMAGERESULT::OK);
  // The text file is noted although decoding fails, because it was opened as a regular file.
  EXPECT_EQ(bm->Init(Filename((dir / "text.png").c_str()), -1), IMAGERESULT::WRONGTYPE);
  // The icon is reached twice, through the link and directly, yet appears once; entries keep the
  // order of first opening.
  const std::vector<std::pair<UInt64, UInt64>> expected = {{target.st_dev, target.st_ino}, {text.st_dev, text.st_ino}};
  EXPECT_EQ(noted(), expected);
  ClearFilesRead();
  EXPECT_TRUE(noted().empty());
  BaseBitmap::Free(bm);
  fs::remove_all(dir);
}

TEST(RandomNumbers, EqualSeedsGiveEqualSequencesInTheUnitInterval) {
  Random a, b;
  a.Init(12345);
  b.Init(12345);
  Float lo = 1.0, hi = 0.0;
  // Both generators draw 1000 values in step, and every pair must match.
  for (int i = 0; i < 1000; ++i) {
    const Float v = a.Get01();
    EXPECT_EQ(v, b.Get01());
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, 0.0);
  EXPECT_LT(hi, 1.0);
  // A minimum under 0.01 and a maximum over 0.99 show the values spread across the interval rather
  // than sitting in a narrow band.
  EXPECT_LT(lo, 0.01);
  EXPECT_GT(hi, 0.99);
  // Init restarts a sequence; after reseeding, the first draws from seeds 12346 and 12345 must
  // differ.
  b.Init(12346);
  a.Init(12345);
  EXPECT_NE(a.Get01(), b.Get01());
}

}  // namespace
