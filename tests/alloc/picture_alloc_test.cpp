// Drawing a picture with allocations failing after k successes: the host's drawing gives up with std::bad_alloc
// and holds nothing of the drawing library afterwards, so the run can still let go of the library's caches.
#include <new>
#include <string>

#include "alloc/failing_allocator.h"
#include "run_picture.h"

namespace {

using alloctest::Sweep;

TEST(PictureUnderFailingAllocations, ADrawingCutShortLeavesTheDrawingLibraryFree) {
  FrameResult frame;
  GeneratorFrame g;
  g.name = "Path";
  g.output.kind = OutputShape::Kind::Spline;
  g.output.points = {Vector(0, 0, 0), Vector(300, 0, 0), Vector(300, 300, 0)};
  g.output.segments = {3};
  frame.generators.push_back(g);

  bool drawn = false;
  Picture picture;
  const auto result = Sweep(
      "DrawFrame", [&] { drawn = false; },
      [&] {
        std::string error;
        drawn = alloctest::OrWhenOutOfMemory(false, [&] { return DrawFrame(frame, ViewKind::Front, picture, error); });
      },
      [&](std::int64_t) {
        // A context or surface left alive keeps a font in the library's caches, and letting go of them then
        // stops the program.
        ReleaseDrawingCaches();
      },
      [] {});
  EXPECT_TRUE(result.completed);
  EXPECT_TRUE(drawn);
  EXPECT_FALSE(picture.svg.empty());
}

}  // namespace
