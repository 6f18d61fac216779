// The generator's host-facing operations and the module's start, end and message functions with allocations
// failing after k successes: no exception reaches the host, and each answers one of its allowed answers.
#include <filesystem>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "alloc/failing_allocator.h"
#include "c4d.h"
#include "c4d_main.h"
#include "c4d_primitives.h"
#include "c4d_selectiontag.h"
#include "tracer/build_test_support.h"

namespace {

using alloctest::Sweep;
using alloctest::SweepGivingMemoryBack;
using namespace vantorel;

// A generator over a cube with the default settings, made as the host makes it.
class GeneratorUnderFailingAllocations : public GeneratorScene {
 protected:
  void Furnish() override {
    BaseObject* cube = BaseObject::Alloc(Ocube);
    PolygonObject* mesh = BuildPrimitiveMesh(cube);
    BaseObject::Free(cube);
    ASSERT_NE(mesh, nullptr);
    mesh->SetMg(MatrixScale(Vector(4.0)));
    doc->InsertObject(mesh, op);
    op->SetMg(MatrixMove(Vector(0.5, 0.2, 0.1)));
  }
};

TEST_F(GeneratorUnderFailingAllocations, MakingAndInitialising) {
  // The host makes the object's data with the allocator and frees it through its destructor.
  NodeData* made = nullptr;
  Sweep(
      "QPXVantorel::Alloc", [] {}, [&] { made = QPXVantorel::Alloc(); }, [&](std::int64_t) {},
      [&] {
        if (made) {
          made->~NodeData();
          DeleteMem(made);
        }
        made = nullptr;
      });
  bool answer = false;
  Sweep(
      "Init", [] {}, [&] { answer = gen->Init(op); }, [](std::int64_t) {}, [] {});
  EXPECT_TRUE(answer);
}

TEST_F(GeneratorUnderFailingAllocations, Interface) {
  Description* description = nullptr;
  bool answer = false;
  Sweep(
      "GetDDescription", [&] { description = Description::Alloc(); },
      [&] {
        DESCFLAGS_DESC flags = DESCFLAGS_DESC::NONE;
        answer = gen->GetDDescription(op, description, flags);
      },
      [](std::int64_t) {}, [&] { Description::Free(description); });
  EXPECT_TRUE(answer);
  // Everything the test itself hands over is made before the failures are armed.
  for (Int32 number : {Seed, RandomizeSeed, SelfReferenceWarning, Orientation, LengthGrowth}) {
    const DescID id(number);
    GeData value;
    Sweep(
        "GetDEnabling " + std::to_string(number), [] {},
        [&] { gen->GetDEnabling(op, id, value, DESCFLAGS_ENABLE::NONE, nullptr); }, [](std::int64_t) {},
        [] {});
    Sweep(
        "GetDParameter " + std::to_string(number), [] {},
        [&] {
          DESCFLAGS_GET flags = DESCFLAGS_GET::NONE;
          gen->GetDParameter(op, id, value, flags);
        },
        [](std::int64_t) {}, [] {});
  }
  const DescID dice(RandomizeSeed);
  const GeData press(1);
  Sweep(
      "SetDParameter of the dice button", [] {},
      [&] {
        DESCFLAGS_SET flags = DESCFLAGS_SET::NONE;
        gen->SetDParameter(op, dice, press, flags);
      },
      [](std::int64_t) {}, [] {});
}

TEST_F(GeneratorUnderFailingAllocations, Messages) {
  for (Int32 id : {CreateMatrix, CreateSelection, HideSources, CreateDirectionNull, HelpButton}) {
    DescriptionCommand command;
    command.id = DescID(id);
    Sweep(
        "Message command " + std::to_string(id), [&] { Remake(); },
        [&] { gen->Message(op, MSG_DESCRIPTION_COMMAND, &command); },
        [](std::int64_t) {}, [] {});
  }
  DescriptionCheckDragAndDrop drop;
  drop.id = DescID(TerminatorObject);
  drop.element = op;
  Sweep(
      "Message drop check", [] {}, [&] { gen->Message(op, MSG_DESCRIPTION_CHECKDRAGANDDROP, &drop); },
      [](std::int64_t) {}, [] {});
  // The images are read from the PNG files under res/Icons, which a generator made outside a module looks for from
  // the working folder: the reader's state goes back however the reading ends.
  const std::filesystem::path workingFolder = std::filesystem::current_path();
  std::filesystem::current_path(VANTOREL_SOURCE_DIR);
  const struct BackToTheWorkingFolder {
    const std::filesystem::path& folder;
    ~BackToTheWorkingFolder() { std::filesystem::current_path(folder); }
  } back{workingFolder};
  for (Int32 id : {RandomizeSeed, SelfReferenceWarning}) {
    DescriptionGetBitmap request;
    request.id = DescID(id);
    gen->Message(op, MSG_DESCRIPTION_GETBITMAP, &request);
    ASSERT_NE(request.bmp, nullptr);
    EXPECT_GT(request.bmp->GetBw(), 0) << "the image of button " << id << " was not read";
    BaseBitmap::Free(request.bmp);
    SweepGivingMemoryBack(
        "Message bitmap", [&] { request = DescriptionGetBitmap();
          request.id = DescID(id); },
        [&] { gen->Message(op, MSG_DESCRIPTION_GETBITMAP, &request); }, [](std::int64_t) {},
        [&] { BaseBitmap::Free(request.bmp); });
  }
}

TEST_F(GeneratorUnderFailingAllocations, DirtyCheckOutputAndDrawing) {
  Sweep(
      "CheckDirty", [&] { Remake(); }, [&] { gen->CheckDirty(op, doc); }, [](std::int64_t) {}, [] {});
  SplineObject* contour = nullptr;
  Sweep(
      "GetContour", [&] { Remake(); }, [&] { contour = gen->GetContour(op, doc, 0.0, nullptr); },
      [](std::int64_t) {},
      [&] {
        BaseObject* o = contour;
        BaseObject::Free(o);
      });
  BaseObject* exploded = nullptr;
  Sweep(
      "GetVirtualObjects in explode mode",
      [&] {
        Remake();
        op->GetDataInstance()->SetBool(ExplodeSegments, true);
      },
      [&] {
        HierarchyHelp hh;
        hh.SetDocument(doc);
        exploded = gen->GetVirtualObjects(op, &hh);
      },
      [](std::int64_t) {}, [&] { BaseObject::Free(exploded); });
  Sweep(
      "Draw",
      [&] {
        Remake();
        op->GetDataInstance()->SetBool(VisualizeSurface, true);
        BaseObject* built = gen->GetContour(op, doc, 0.0, nullptr);
        BaseObject::Free(built);
      },
      [&] {
        BaseDraw bd;
        BaseDrawHelp bh(&bd, op);
        gen->Draw(op, DRAWPASS::HANDLES, &bd, &bh);
      },
      [](std::int64_t) {}, [] {});
}

TEST_F(GeneratorUnderFailingAllocations, WhatTheOperationsMakeOnTheWayIsNotLost) {
  // Explode mode copies a tag onto each spline and colours the splines.
  BaseObject* exploded = nullptr;
  Sweep(
      "GetVirtualObjects in explode mode with a tag to copy",
      [&] {
        Remake();
        bc->SetBool(ExplodeSegments, true);
        bc->SetInt32(Colorize, 1);
        bc->SetLink(TagToSegments, op->MakeTag(Tpolygonselection));
      },
      [&] {
        HierarchyHelp hh;
        hh.SetDocument(doc);
        exploded = gen->GetVirtualObjects(op, &hh);
      },
      [](std::int64_t) {}, [&] { BaseObject::Free(exploded); });
  // A Matrix object for a source of the kind that the Matrix object reaches through a wrapper.
  DescriptionCommand command;
  command.id = DescID(CreateMatrix);
  Sweep(
      "Message command Create Matrix for a wrapped source",
      [&] {
        Remake();
        BaseObject::Alloc(1019268)->InsertUnder(op);
      },
      [&] { gen->Message(op, MSG_DESCRIPTION_COMMAND, &command); }, [](std::int64_t) {}, [] {});
}

TEST(ModuleUnderFailingAllocations, StartMessagesAndEnd) {
  Bool started = false;
  Sweep(
      "PluginStart", [] { ClearObjectPlugins(); }, [&] { started = PluginStart(); }, [](std::int64_t) {},
      [] { ClearObjectPlugins(); });
  EXPECT_TRUE(started);
  Sweep(
      "PluginMessage", [] {}, [&] { PluginMessage(C4DPL_INIT_SYS_MESSAGE, nullptr); }, [](std::int64_t) {}, [] {});
  Sweep(
      "PluginEnd", [] {}, [] { PluginEnd(); }, [](std::int64_t) {}, [] {});
}

}  // namespace
