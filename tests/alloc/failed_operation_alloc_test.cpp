// Host-facing operations that fail part-way, with allocations failing after k successes or only the k-th failing:
// the state that a failed call leaves is either the state before it or the state of a whole call, and the next
// call without failures behaves as if the failed one had never run.
#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "alloc/failing_allocator.h"
#include "c4d.h"
#include "c4d_fields.h"
#include "tracer/build_test_support.h"
#include "tracer/tracer_fixture.h"

namespace {

using alloctest::FailureInjected;
using alloctest::OrWhenOutOfMemory;
using alloctest::SweepBothModels;
using alloctest::SweepGivingMemoryBack;
using namespace vantorel;

// The frame that the dirty-check cases move the document to.
constexpr Int32 kLaterFrame = 5;

// A generator in a box room, made as the host makes it. Its field list holds one constant layer of 0.25 that
// multiplies the count budget of 8 bounces, so a path that saw the field has 2 bounces (3 points) and one that
// went without it 8.
class FailedOperation : public GeneratorScene {
 protected:
  void Furnish() override {
    doc->InsertObject(tracer_test::MakeBoxRoom(10.0), op);
    bc->SetInt32(LengthMode, 1);
    bc->SetInt32(Count, 8);
    bc->SetInt32(FieldMultiply, 1);
    AddFieldLayer(ConstantFieldLayer(0.25));
  }

  // The host's round at the current frame: the dirty check, and a new output when it reported a change (the
  // test keeps no cache).
  void Evaluate() {
    const UInt32 before = op->GetDirty(DIRTYFLAGS_DATA);
    gen->CheckDirty(op, doc);
    if (op->GetDirty(DIRTYFLAGS_DATA) == before) return;
    BaseObject* output = RequestOutput();
    BaseObject::Free(output);
  }

  // Opens and closes a group of one step, as the next operation of the document would, and answers the number
  // of groups that were open around it.
  Int32 DepthOfTheNextUndoGroup() {
    doc->StartUndo();
    const Int32 depth = doc->GetUndoLog().empty() ? -1 : doc->GetUndoLog().back().depth;
    doc->AddUndo(UNDOTYPE::CHANGE, op);
    doc->EndUndo();
    return depth;
  }

  Int32 SamplingState() const { return bc->GetInt32(FieldSamplingState); }

  // Five emitters from the clones of a Matrix object inside the room, so that a build draws an axis line per clone
  // and records the clones.
  void AddMatrixClones() {
    MatrixObject* matrix = AddMatrixEmitter();
    MoData* data = matrix->GetCloneData();
    data->SetCount(5);
    for (Int32 i = 0; i < 5; ++i) data->GetMatrixArray()[i] = Matrix(Vector(i - 2.0, 1.0, 0.5 * i), Vector(1, 0, 0),
                                                                     Vector(0, 1, 0), Vector(0, 0, 1));
  }

  // Where the paths of a scene start: five Matrix clones, of which a build keeps records that the next check
  // compares, or one linked object, of which it keeps nothing: there only the generator's stored dirty count
  // tells the next check whether the output is current.
  enum class EmitterKind { kClones, kLinkedObject };
  static Int32 PathCount(EmitterKind emitters) { return emitters == EmitterKind::kClones ? 5 : 1; }

  // A new scene with the surface guides on, in explode mode or not.
  void RemakeWithGuides(EmitterKind emitters, bool explode) {
    Remake();
    if (emitters == EmitterKind::kClones) {
      AddMatrixClones();
    } else {
      bc->SetInt32(Orientation, 6);
      bc->SetLink(EmitterObjectLink, Add(Onull, MatrixMove(Vector(0.5, 1.0, 0.0))));
    }
    bc->SetBool(VisualizeSurface, true);
    bc->SetFloat(SurfaceOffset, 0.1);
    bc->SetBool(ExplodeSegments, explode);
  }

  // A parameter changes; the check reports it and the host asks for the output.
  void ChangeTheLength() {
    bc->SetFloat(Length, 500.0);
    op->SetDirty(DIRTYFLAGS_DATA);
    gen->CheckDirty(op, doc);
  }

  // The request of the mode the generator is in.
  BaseObject* RequestOutput() {
    if (!bc->GetBool(ExplodeSegments)) return gen->GetContour(op, doc, 0.0, nullptr);
    HierarchyHelp hh;
    hh.SetDocument(doc);
    return gen->GetVirtualObjects(op, &hh);
  }
};

// What an output and the guides of its build hold, to compare an output with the whole one.
struct OutputShape {
  std::vector<Int> points;  // per spline (explode mode: per child of the Null)
  std::vector<Int> tags;    // per spline
  std::vector<Int32> segments;
  std::vector<Vector> firstPoints;
  Int inner = 0, outer = 0, axisLines = 0, clones = 0;
  bool operator==(const OutputShape& o) const {
    return points == o.points && tags == o.tags && segments == o.segments && firstPoints == o.firstPoints &&
           inner == o.inner && outer == o.outer && axisLines == o.axisLines && clones == o.clones;
  }
};
OutputShape ShapeOf(const BaseObject* output, const QPXVantorel& gen) {
  OutputShape shape;
  const auto add = [&](const BaseObject* o) {
    const auto* spline = dynamic_cast<const SplineObject*>(o);
    if (!spline) return;
    shape.points.push_back(spline->GetPointCount());
    shape.tags.push_back(spline->GetTagCount());
    if (spline->GetPointCount() > 0) shape.firstPoints.push_back(spline->GetPointR()[0]);
    for (Int32 i = 0; i < spline->GetSegmentCount(); ++i) shape.segments.push_back(spline->GetSegmentR()[i].cnt);
  };
  add(output);
  if (output && !dynamic_cast<const SplineObject*>(output))
    for (const BaseObject* child = output->GetDown(); child; child = child->GetNext()) add(child);
  shape.inner = gen.innerSurfacePoints.GetCount();
  shape.outer = gen.outerSurfacePoints.GetCount();
  shape.axisLines = gen.matrixAxisLines.GetCount();
  shape.clones = gen.cloneMatrices.GetCount();
  return shape;
}

TEST_F(FailedOperation, ADicePressClosesItsUndoGroupAndChangesTheSeedOnlyWithItsUndoStep) {
  const struct {
    Int32 button;
    Int32 target;
  } dice[] = {{RandomizeSeed, Seed}, {RandomizeColorizeSeed, ColorizeSeed}};
  for (const auto& d : dice) {
    const DescID id(d.button);
    const GeData press(1);
    Int32 before = 0;
    SweepBothModels(
        "SetDParameter of dice button " + std::to_string(d.button),
        [&] {
          Remake();
          before = bc->GetInt32(d.target);
        },
        [&] {
          DESCFLAGS_SET flags = DESCFLAGS_SET::NONE;
          gen->SetDParameter(op, id, press, flags);
        },
        [&](std::int64_t k) {
          bool stepRecorded = false;
          for (const UndoRecord& r : doc->GetUndoLog())
            stepRecorded |= r.kind == UndoRecord::Kind::ADD && r.type == UNDOTYPE::CHANGE_SMALL && r.node == op &&
                            r.depth == 1;
          if (bc->GetInt32(d.target) != before) {
            EXPECT_TRUE(stepRecorded) << "the seed changed without its undo step, k = " << k;
          }
          // The press's group is closed: the document's next group is a top-level one.
          EXPECT_EQ(DepthOfTheNextUndoGroup(), 1) << "k = " << k;

          // The next press, without failures, makes a whole undo group of its own.
          doc->ClearUndoLog();
          DESCFLAGS_SET flags = DESCFLAGS_SET::NONE;
          gen->SetDParameter(op, id, press, flags);
          const std::vector<UndoRecord>& log = doc->GetUndoLog();
          ASSERT_EQ(log.size(), 3u) << "k = " << k;
          EXPECT_EQ(log[0].kind, UndoRecord::Kind::START) << "k = " << k;
          EXPECT_EQ(log[0].depth, 1) << "k = " << k;
          EXPECT_EQ(log[1].type, UNDOTYPE::CHANGE_SMALL) << "k = " << k;
          EXPECT_EQ(log[2].kind, UndoRecord::Kind::END) << "k = " << k;
          EXPECT_EQ(DepthOfTheNextUndoGroup(), 1) << "k = " << k;
          EXPECT_GE(bc->GetInt32(d.target), 0);
          EXPECT_LT(bc->GetInt32(d.target), 100000);
        },
        [] {});
  }
}

TEST_F(FailedOperation, AFailedDirtyCheckRemembersNothingAndReportsAChange) {
  // What the check remembers, to compare before and after a failed check.
  struct Remembered {
    Int32 lastFrame, fieldListDirty, matrixLinkDirty, terminatorDirty;
    std::vector<Int32> sourceDirtyCounts;
    Matrix lastOpMatrix;
    bool operator==(const Remembered& o) const {
      return lastFrame == o.lastFrame && fieldListDirty == o.fieldListDirty && matrixLinkDirty == o.matrixLinkDirty &&
             terminatorDirty == o.terminatorDirty && sourceDirtyCounts == o.sourceDirtyCounts &&
             lastOpMatrix == o.lastOpMatrix;
    }
  };
  const auto remembered = [&] {
    return Remembered{gen->lastFrame,      gen->fieldListDirty,           gen->matrixLinkDirty,
                      gen->terminatorDirty, gen->sourceDirtyCounts.Std(), gen->lastOpMatrix};
  };
  Remembered atFrameZero;
  UInt32 dirtyBefore = 0;
  SweepBothModels(
      "CheckDirty of an animated generator at a new frame",
      [&] {
        Remake();
        bc->SetFloat(LengthGrowth, 10.0);
        bc->SetInt32(LengthMode, 0);
        Evaluate();
        Evaluate();
        // The output of frame 0 stands; the document moves on.
        atFrameZero = remembered();
        ASSERT_EQ(atFrameZero.lastFrame, 0);
        doc->SetTime(BaseTime(kLaterFrame, doc->GetFps()));
        dirtyBefore = op->GetDirty(DIRTYFLAGS_DATA);
      },
      [&] { gen->CheckDirty(op, doc); },
      [&](std::int64_t k) {
        // Changed or not, a check that could not finish asks for new output.
        EXPECT_GT(op->GetDirty(DIRTYFLAGS_DATA), dirtyBefore) << "k = " << k;
        if (FailureInjected()) {
          EXPECT_TRUE(remembered() == atFrameZero) << "a failed check stored some of what it saw, k = " << k;
        }
        // The host rebuilds; the next check at the new frame sees it and then stays quiet.
        BaseObject* output = gen->GetContour(op, doc, 0.0, nullptr);
        BaseObject::Free(output);
        const UInt32 beforeNext = op->GetDirty(DIRTYFLAGS_DATA);
        gen->CheckDirty(op, doc);
        if (FailureInjected()) {
          EXPECT_GT(op->GetDirty(DIRTYFLAGS_DATA), beforeNext) << "the new frame went unreported, k = " << k;
        }
        EXPECT_EQ(gen->lastFrame, kLaterFrame) << "k = " << k;
      },
      [] {});
}

TEST_F(FailedOperation, AFailedOutputRequestLeavesTheFieldSamplingStateAtRest) {
  // The generator shows the warning of a nested build that an earlier evaluation met.
  constexpr Int32 kWarningShown = 3;
  SplineObject* contour = nullptr;
  SweepBothModels(
      "GetContour with a multiplier field",
      [&] {
        Remake();
        bc->SetInt32(FieldSamplingState, kWarningShown);
      },
      [&] { contour = gen->GetContour(op, doc, 0.0, nullptr); },
      [&](std::int64_t k) {
        // The state the build found when it did not get to sample, 2 after a build that sampled: never the mark
        // of a sampling in progress (1).
        const Int32 state = SamplingState();
        EXPECT_TRUE(state == kWarningShown || state == 2) << "state " << state << " after a failed build, k = " << k;
        // The next build samples the field as the first would.
        const PathList paths = gen->BuildPaths(op, doc);
        ASSERT_EQ(paths.GetCount(), 1) << "k = " << k;
        EXPECT_EQ(paths[0].GetCount(), 3) << "the field's weight went missing, k = " << k;
        EXPECT_EQ(SamplingState(), 2) << "k = " << k;
      },
      [&] {
        BaseObject* o = contour;
        BaseObject::Free(o);
        contour = nullptr;
      });
}

// Whether copy is a whole copy of a generator with the given seed.
void ExpectWholeGenerator(const BaseObject* copy, Int32 seed, std::int64_t k) {
  ASSERT_NE(copy, nullptr) << "k = " << k;
  EXPECT_EQ(copy->GetType(), ID_QPXVANTOREL) << "k = " << k;
  EXPECT_NE(copy->GetNodeData<QPXVantorel>(), nullptr) << "a generator copy without its data, k = " << k;
  EXPECT_EQ(copy->GetDataInstance()->GetInt32(Seed), seed) << "k = " << k;
}

TEST_F(FailedOperation, ACopyOfAParentWithAGeneratorChildIsWholeOrNone) {
  BaseObject* parent = BaseObject::Alloc(Onull);
  doc->InsertObject(parent, nullptr);
  op->Remove();
  op->InsertUnder(parent);
  bc->SetInt32(Seed, 777);
  BaseObject* copy = nullptr;
  SweepBothModels(
      "GetClone of a parent with a generator child", [] {}, [&] { copy = parent->GetClone(COPYFLAGS_NONE); },
      [&](std::int64_t k) {
        if (copy) {
          const BaseObject* child = copy->GetDown();
          ExpectWholeGenerator(child, 777, k);
          if (child) {
            EXPECT_NE(child->GetDown(), nullptr) << "the generator's room is missing, k = " << k;
          }
        }
        // The next copy, without failures, is whole.
        BaseObject* next = parent->GetClone(COPYFLAGS_NONE);
        ASSERT_NE(next, nullptr);
        ExpectWholeGenerator(next->GetDown(), 777, k);
        BaseObject::Free(next);
      },
      [&] { BaseObject::Free(copy); });
  // The generator on its own.
  SweepBothModels(
      "GetClone of a generator", [] {}, [&] { copy = op->GetClone(COPYFLAGS_NO_HIERARCHY); },
      [&](std::int64_t k) {
        if (copy) ExpectWholeGenerator(copy, 777, k);
      },
      [&] { BaseObject::Free(copy); });
}

// Every object and tag of the document.
void CollectNodes(BaseObject* first, std::vector<const BaseList2D*>& nodes) {
  for (BaseObject* o = first; o; o = o->GetNext()) {
    nodes.push_back(o);
    for (BaseTag* t = o->GetFirstTag(); t; t = t->GetNext()) nodes.push_back(t);
    CollectNodes(o->GetDown(), nodes);
  }
}
std::vector<const BaseList2D*> NodesOf(BaseDocument* doc) {
  std::vector<const BaseList2D*> nodes;
  CollectNodes(doc->GetFirstObject(), nodes);
  return nodes;
}

// Whether two parameter containers hold the same ids with the same values. Custom data (lists, field lists)
// compares by identity in the container, so of those only the type is compared.
bool SameParameters(const BaseContainer& a, const BaseContainer& b) {
  if (a.GetIds() != b.GetIds()) return false;
  for (Int32 id : a.GetIds()) {
    const GeData& x = *a.GetDataPointer(id);
    const GeData& y = *b.GetDataPointer(id);
    switch (x.GetType()) {
      case DA_NIL: case DA_CONTAINER: case DA_BOOL: case DA_LLONG: case DA_LONG: case DA_REAL: case DA_TIME:
      case DA_VECTOR: case DA_MATRIX: case DA_STRING: case DA_FILENAME: case DA_ALIASLINK:
        if (!(x == y)) return false;
        break;
      default:
        if (x.GetType() != y.GetType()) return false;
        break;
    }
  }
  return true;
}

// Whether the document's undo log holds a step of that type for node.
bool HasStep(BaseDocument* doc, const BaseList2D* node, UNDOTYPE type) {
  for (const UndoRecord& r : doc->GetUndoLog())
    if (r.kind == UndoRecord::Kind::ADD && r.type == type && r.node == node) return true;
  return false;
}

// Whether undo takes a node that was not in the scene before out again: a new object through its own step or
// that of a new object above it, a new tag through its own step or the change step of its object.
bool Undoable(BaseDocument* doc, const BaseList2D* node) {
  if (HasStep(doc, node, UNDOTYPE::NEWOBJ)) return true;
  if (const auto* tag = dynamic_cast<const BaseTag*>(node))
    return tag->GetObject() && (HasStep(doc, tag->GetObject(), UNDOTYPE::CHANGE) ||
                                HasStep(doc, tag->GetObject(), UNDOTYPE::NEWOBJ));
  for (const GeListNode* up = static_cast<const GeListNode*>(node)->GetUp(); up; up = up->GetUp())
    if (HasStep(doc, static_cast<const BaseList2D*>(up), UNDOTYPE::NEWOBJ)) return true;
  return false;
}

TEST_F(FailedOperation, ACommandButtonMakesItsObjectsWholeOrLeavesTheSceneAsItWas) {
  // Each button with the sign that its work is complete. The wrapped source is a change of its own, which may
  // stay (with its undo step) when the Matrix object cannot be made.
  const auto room = [](BaseObject* o) { return o->GetDown(); };
  const struct {
    const char* name;
    Int32 button;
    Int32 orientation;
    bool wrappedSource;
    std::function<bool(BaseDocument*, BaseObject*, const BaseContainer*)> complete;
  } cases[] = {
      {"Create Matrix", CreateMatrix, 4, false,
       [](BaseDocument* d, BaseObject* o, const BaseContainer* c) {
         BaseObject* m = c->GetObjectLink(EmitterMatrixLink, d);
         return m && m->GetType() == Omgmatrix && m->GetUp() == o && m->GetDown() && c->GetInt32(Orientation) == 7;
       }},
      {"Create Matrix for a wrapped source", CreateMatrix, 4, true,
       [](BaseDocument* d, BaseObject* o, const BaseContainer* c) {
         BaseObject* m = c->GetObjectLink(EmitterMatrixLink, d);
         return m && m->GetType() == Omgmatrix && m->GetUp() == o && m->GetDown() && o->GetDown() &&
                o->GetDown()->GetDown() && o->GetDown()->GetDown()->GetType() == 1019268;
       }},
      {"Create Matrix for an emitter object", CreateMatrix, 6, false,
       [](BaseDocument* d, BaseObject*, const BaseContainer* c) {
         BaseObject* n = c->GetObjectLink(EmitterObjectLink, d);
         return n && n->GetName() == String("Vantorel Z+");
       }},
      {"Create Selection", CreateSelection, 4, false,
       [](BaseDocument* d, BaseObject*, const BaseContainer* c) {
         return dynamic_cast<BaseTag*>(c->GetLink(PolygonSelection, d)) != nullptr;
       }},
      {"Create Direction Null", CreateDirectionNull, 4, false,
       [](BaseDocument* d, BaseObject* o, const BaseContainer* c) {
         BaseObject* n = c->GetObjectLink(DirectionLink, d);
         return n && n->GetUp() == o;
       }},
      {"Hide Sources", HideSources, 4, false,
       [room](BaseDocument*, BaseObject* o, const BaseContainer*) { return room(o)->GetTagCount() % 2 == 0 &&
                                                                         room(o)->GetTagCount() > 0; }},
  };
  for (const auto& c : cases) {
    DescriptionCommand command;
    command.id = DescID(c.button);
    BaseContainer before;
    std::vector<const BaseList2D*> nodesBefore;
    std::vector<BaseObject*> activeBefore;
    BaseObject* wrapped = nullptr;
    SweepBothModels(
        std::string("Message command ") + c.name,
        [&] {
          Remake();
          bc->SetInt32(Orientation, c.orientation);
          wrapped = nullptr;
          if (c.wrappedSource) {
            wrapped = BaseObject::Alloc(1019268);
            doc->InsertObject(wrapped, op);
          }
          // The user has the room selected.
          doc->SetActiveObject(room(op), 0);
          activeBefore = doc->GetActiveObjects();
          doc->ClearUndoLog();
          before = *bc;
          nodesBefore = NodesOf(doc);
        },
        [&] { gen->Message(op, MSG_DESCRIPTION_COMMAND, &command); },
        [&](std::int64_t k) {
          const std::vector<const BaseList2D*> nodes = NodesOf(doc);
          bool added = false;
          for (const BaseList2D* node : nodes) {
            if (std::find(nodesBefore.begin(), nodesBefore.end(), node) != nodesBefore.end()) continue;
            added = true;
            EXPECT_TRUE(Undoable(doc, node)) << c.name << ": a new node without an undo step, k = " << k;
          }
          const bool untouched = SameParameters(*bc, before) && (!added || c.wrappedSource);
          const bool complete = c.complete(doc, op, bc);
          EXPECT_TRUE(untouched || complete) << c.name << " left a part of its work, k = " << k;
          // Create Matrix changes the generator only with the generator's own step.
          if (c.button == CreateMatrix && c.orientation != 6 && !SameParameters(*bc, before)) {
            EXPECT_TRUE(HasStep(doc, op, UNDOTYPE::CHANGE)) << c.name << ": a change without its step, k = " << k;
          }
          // A wrapped source is moved only with its own step.
          if (wrapped && wrapped->GetUp() != op) {
            EXPECT_TRUE(HasStep(doc, wrapped, UNDOTYPE::CHANGE)) << c.name << ": a moved source without its step, k = "
                                                                  << k;
          }
          // The selection changes only with the document's step, and a press taken back gives it back.
          const std::vector<BaseObject*> active = doc->GetActiveObjects();
          if (active != activeBefore) {
            EXPECT_TRUE(HasStep(doc, doc, UNDOTYPE::CHANGE)) << c.name << ": a new selection without its step, k = "
                                                              << k;
          }
          if (!complete) {
            EXPECT_EQ(active, activeBefore) << c.name << ": the selection of a press taken back, k = " << k;
          }
          // An undo step for a new object names one that is in the scene.
          for (const UndoRecord& r : doc->GetUndoLog()) {
            if (r.kind != UndoRecord::Kind::ADD || r.type != UNDOTYPE::NEWOBJ) continue;
            EXPECT_NE(std::find(nodes.begin(), nodes.end(), r.node), nodes.end())
                << c.name << ": an undo step for an object that is not in the scene, k = " << k;
          }
          // The next press, without failures, does the whole work.
          gen->Message(op, MSG_DESCRIPTION_COMMAND, &command);
          EXPECT_TRUE(c.complete(doc, op, bc)) << c.name << ", k = " << k;
        },
        [] {});
  }
}

TEST_F(FailedOperation, AFailedOutputRequestLeavesNoHalfGuidesAndIsAskedAgain) {
  // The contour request, and the virtual-objects request of explode mode, from clones and from a linked object.
  const struct {
    EmitterKind emitters;
    bool explode;
  } cases[] = {{EmitterKind::kClones, false},
               {EmitterKind::kClones, true},
               {EmitterKind::kLinkedObject, false},
               {EmitterKind::kLinkedObject, true}};
  for (const auto& c : cases) {
    const EmitterKind emitters = c.emitters;
    const bool explode = c.explode;
    const std::string what =
        std::string(explode ? "GetVirtualObjects" : "GetContour") + " with the guides on, after a change" +
        (emitters == EmitterKind::kClones ? ", five clone emitters" : ", a linked emitter object");
    SCOPED_TRACE(what);
    BaseObject* output = nullptr;
    SweepBothModels(
        what,
        [&] {
          RemakeWithGuides(emitters, explode);
          Evaluate();
          Evaluate();
          ASSERT_FALSE(gen->ScanForChanges(op, doc));
          ChangeTheLength();
        },
        [&] { output = RequestOutput(); },
        [&](std::int64_t k) {
          // No output: the request did not get to its end. What the build had gathered for the viewport is
          // gone, and the next check asks for the output again.
          if (!output) {
            EXPECT_TRUE(gen->innerSurfacePoints.IsEmpty()) << "k = " << k;
            EXPECT_TRUE(gen->outerSurfacePoints.IsEmpty()) << "k = " << k;
            EXPECT_TRUE(gen->matrixAxisLines.IsEmpty()) << "k = " << k;
            EXPECT_TRUE(gen->cloneMatrices.IsEmpty()) << "k = " << k;
            EXPECT_TRUE(gen->ScanForChanges(op, doc)) << "the output that never came is not asked for, k = " << k;
          }
          // The next request shows the guides of the room.
          BaseObject* next = RequestOutput();
          EXPECT_NE(next, nullptr) << "k = " << k;
          BaseObject::Free(next);
          EXPECT_FALSE(gen->outerSurfacePoints.IsEmpty()) << "k = " << k;
          // An axis line, two points, per clone.
          EXPECT_EQ(gen->matrixAxisLines.GetCount(), emitters == EmitterKind::kClones ? 10 : 0) << "k = " << k;
        },
        [&] { BaseObject::Free(output); });
  }
}

TEST_F(FailedOperation, AnOutputCutShortIsHandedOverButAskedForAgain) {
  // A build that loses an emitter, a collider, points of a path, a spline or a guide may hand over what it has,
  // but the next check asks for the output again. The scenes: emitters in the room with surface guides, bevelled
  // corners and a start offset, in both modes, explode mode with a tag copied onto each spline; in single mode
  // with only the middle clone traced, the others standing in as parking segments; and with a second source or a
  // second piece of the room's source after the room, whose success must not hide a loss of the room's copy or
  // of its ray collider.
  enum class Sources { kRoom, kRoomAndAnother, kRoomWithAPiece };
  const struct {
    const char* what;
    EmitterKind emitters;
    Sources sources;
    bool explode;
    Int32 traceOnly;
  } cases[] = {
      {"five clone emitters", EmitterKind::kClones, Sources::kRoom, false, -1},
      {"five clone emitters", EmitterKind::kClones, Sources::kRoom, true, -1},
      {"five clone emitters, one traced", EmitterKind::kClones, Sources::kRoom, false, 2},
      {"a linked emitter object", EmitterKind::kLinkedObject, Sources::kRoom, false, -1},
      {"a linked emitter object", EmitterKind::kLinkedObject, Sources::kRoom, true, -1},
      {"a linked emitter object, two sources", EmitterKind::kLinkedObject, Sources::kRoomAndAnother, false, -1},
      {"a linked emitter object, a source of two pieces", EmitterKind::kLinkedObject, Sources::kRoomWithAPiece,
       false, -1},
  };
  for (const auto& c : cases) {
    const bool explode = c.explode;
    const std::string what =
        std::string(explode ? "GetVirtualObjects" : "GetContour") + " of " + c.what + ", after a change";
    SCOPED_TRACE(what);
    const auto furnish = [&] {
      RemakeWithGuides(c.emitters, explode);
      // The room is the generator's first child; the plane lies above it, out of the paths' reach. It is a second
      // source after the room, or with the room one of two pieces in the cache of one source.
      if (c.sources != Sources::kRoom) {
        BaseObject* plane = tracer_test::MakePlane(Vector(0, 40, 0), Vector(0, 1, 0), 5.0);
        if (c.sources == Sources::kRoomAndAnother) {
          plane->InsertUnderLast(op);
        } else {
          BaseObject* room = op->GetDown();
          room->Remove();
          BaseObject* pieces = BaseObject::Alloc(Onull);
          room->InsertUnder(pieces);
          plane->InsertUnderLast(pieces);
          BaseObject* source = BaseObject::Alloc(Onull);
          source->SetCache(pieces);
          doc->InsertObject(source, op);
        }
      }
      bc->SetFloat(BevelRadius, 0.2);
      bc->SetFloat(BevelThreshold, 3.0);
      bc->SetInt32(CountOffset, 1);
      bc->SetInt32(TraceOnlyEmitter, c.traceOnly);
      bc->SetInt32(OnTermination, 2);
      if (explode) {
        BaseTag* tag = BaseTag::Alloc(Tpolygonselection);
        op->InsertTag(tag);
        bc->SetLink(TagToSegments, tag);
      }
      Evaluate();
      Evaluate();
    };
    furnish();
    BaseObject* whole = RequestOutput();
    const OutputShape wholeShape = ShapeOf(whole, *gen);
    BaseObject::Free(whole);
    ASSERT_EQ(explode ? wholeShape.points.size() : wholeShape.segments.size(),
              static_cast<size_t>(PathCount(c.emitters)));
    ASSERT_GT(wholeShape.inner + wholeShape.outer, 0);

    BaseObject* output = nullptr;
    SweepBothModels(
        what,
        [&] {
          furnish();
          ChangeTheLength();
        },
        [&] { output = RequestOutput(); },
        [&](std::int64_t k) {
          if (output && !(ShapeOf(output, *gen) == wholeShape)) {
            EXPECT_TRUE(gen->ScanForChanges(op, doc)) << "an output cut short is kept as current, k = " << k;
          }
        },
        [&] { BaseObject::Free(output); });
  }
}

TEST_F(FailedOperation, MakingAGeneratorGivesAWholeOneOrNone) {
  // The host makes the object and the module's data for it; the data of an object that could not be made goes
  // back.
  BaseObject* made = nullptr;
  SweepGivingMemoryBack(
      "BaseObject::Alloc of a generator", [] {},
      [&] { made = OrWhenOutOfMemory<BaseObject*>(nullptr, [] { return BaseObject::Alloc(ID_QPXVANTOREL); }); },
      [&](std::int64_t k) {
        if (made) {
          EXPECT_NE(made->GetNodeData<QPXVantorel>(), nullptr) << "k = " << k;
          EXPECT_EQ(made->GetDataInstance()->GetInt32(Seed), 12345) << "k = " << k;
        }
      },
      [&] { BaseObject::Free(made); });
}

}  // namespace
