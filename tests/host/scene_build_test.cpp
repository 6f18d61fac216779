// Building a document from a scene: objects, placement, clone data, and the generator's settings and links.
#include <gtest/gtest.h>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "c4d.h"
#include "c4d_fields.h"
#include "c4d_inexclude.h"
#include "c4d_mograph.h"
#include "c4d_primitives.h"
#include "c4d_selectiontag.h"
#include "c4d_smoothingtag.h"
#include "scene_build.h"
#include "scene_format.h"

namespace {
using namespace vantorel;

// The scene covers a generator with number, time, vector, link, list and field settings, primitive
// children with tags, a disabled null, matrix objects built both by grid and by clone list, and a
// spline with two segments.
const char* const kScene = R"({"document": {"fps": 24, "minFrame": 0, "maxFrame": 48}, "objects": [
  {"name": "Vantorel", "type": "vantorel", "position": [5, 0, 0],
   "params": {"Length": 1500, "Seed": 7, "TimeOffset": 0.5, "TerminatorObject": "Stop", "SourceGeo": 1,
              "SourceObjects": ["Room", "Ball"], "CloseSpline": true, "ParkingPosition": [1, 2, 3],
              "PolygonSelection": "Sides",
              "MultiplierField": [{"type": "constant", "value": 0.5, "strength": 0.75},
                                  {"type": "object", "object": "Stop", "radius": 50}]},
   "children": [{"name": "Room", "type": "cube", "size": [10, 20, 30], "segments": [2, 1, 1],
                 "tags": [{"type": "smoothing", "angle": 30, "limit": false}]},
                {"name": "Box", "type": "cube", "editable": true, "size": [2, 2, 2],
                 "tags": [{"type": "polygonSelection", "name": "Sides", "polygons": [0, 5]}]}]},
  {"name": "Stop", "type": "null", "enabled": false},
  {"name": "Ball", "type": "sphere", "radius": 5, "segments": 8},
  {"name": "Grid", "type": "matrix", "grid": {"count": [2, 1, 1], "spacing": [10, 0, 0]}, "displayColor": [1, 0, 0],
   "displaySize": [0, 0, 0.5]},
  {"name": "Few", "type": "matrix", "clones": [{"position": [0, 1, 0], "enabled": false, "color": [0, 1, 0]}]},
  {"name": "Path", "type": "spline", "points": [[0, 0, 0], [1, 0, 0], [2, 0, 0]], "segments": [2, 1], "closed": true}
]})";

// Parses kScene afresh for each test. Registered object plug-ins are cleared before and after each
// test, so no test sees a generator that another test registered.
class SceneBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearObjectPlugins();
    std::string error;
    // The ASSERT in SetUp ends the test when the scene fails to parse.
    ASSERT_TRUE(ParseSceneText(kScene, "scene.json", scene, error)) << error;
  }
  void TearDown() override { ClearObjectPlugins(); }
  SceneDescription scene;
};

TEST_F(SceneBuildTest, WithoutTheGeneratorPluginNothingIsBuilt) {
  std::string error;
  EXPECT_TRUE(SceneHasGenerator(scene));
  // The scene names a vantorel object, yet with nothing registered BuildDocument gives null. The
  // error names the file, the object's path and the plug-in id.
  EXPECT_EQ(BuildDocument(scene, error), nullptr);
  EXPECT_EQ(error, "scene.json: object \"Vantorel\" (objects[0]): no module registered the generator (plug-in 1056134)");
}

TEST_F(SceneBuildTest, ObjectsSettingsAndLinks) {
  // Registers the generator with its allocator under its plug-in id, so that BuildDocument can
  // create it.
  ASSERT_TRUE(RegisterObjectPlugin(ID_QPXVANTOREL, "QPX Vantorel", 1164, &QPXVantorel::Alloc, "OQPXVantorel", nullptr, 1));
  std::string error;
  DocumentPtr doc = BuildDocument(scene, error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(doc->GetFps(), 24);
  // maxFrame 48 at 24 fps gives a maximum time of 48 / 24 = 2 seconds.
  EXPECT_EQ(doc->GetMaxTime().Get(), 2.0);

  BaseObject* gen = doc->GetFirstObject();
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->GetName().GetStd(), "Vantorel");
  EXPECT_EQ(gen->GetType(), ID_QPXVANTOREL);
  // The scene position (5, 0, 0) becomes the generator's global offset.
  EXPECT_EQ(gen->GetMg().off, Vector(5, 0, 0));
  BaseObject* room = gen->GetDown();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->GetType(), Ocube);
  EXPECT_EQ(room->GetMg().off, Vector(5, 0, 0));  // placed relative to its parent
  EXPECT_EQ(room->GetDataInstance()->GetVector(PRIM_CUBE_LEN), Vector(10, 20, 30));
  // "segments": [2, 1, 1] sets the X subdivision to 2.
  EXPECT_EQ(room->GetDataInstance()->GetInt32(PRIM_CUBE_SUBX), 2);
  auto* smoothing = room->GetTag(Tsmoothing);
  ASSERT_NE(smoothing, nullptr);
  EXPECT_FALSE(smoothing->GetDataInstance()->GetBool(SMOOTHINGTAG_USE_ANGLE_LIMIT));
  // The scene gives the angle in degrees, so 30 is stored as π/6 radians.
  EXPECT_NEAR(smoothing->GetDataInstance()->GetFloat(SMOOTHINGTAG_ANGLE_LIMIT), PI / 6, 1e-15);
  // An editable primitive is a polygon object with the primitive's polygons, carrying its tags.
  auto* box = dynamic_cast<PolygonObject*>(room->GetNext());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetName().GetStd(), "Box");
  EXPECT_EQ(box->GetPolygonCount(), 6);
  auto* sides = dynamic_cast<SelectionTag*>(box->GetTag(Tpolygonselection));
  ASSERT_NE(sides, nullptr);
  EXPECT_EQ(sides->GetName().GetStd(), "Sides");
  // Polygons [0, 5] give a selection of two polygons, with index 5 among them.
  EXPECT_EQ(sides->GetBaseSelect()->GetCount(), 2);
  EXPECT_TRUE(sides->GetBaseSelect()->IsSelected(5));
  // "Sides" names a tag, so the link resolves to the selection tag rather than to an object.
  EXPECT_EQ(gen->GetDataInstance()->GetLink(PolygonSelection, doc.get()), sides);
  BaseObject* stop = doc->SearchObject("Stop");
  ASSERT_NE(stop, nullptr);
  // "enabled": false switches the object off, which reads back here through GetDeformMode.
  EXPECT_FALSE(stop->GetDeformMode());

  // The initialisation ran (its defaults are there), then the scene's values were set.
  const BaseContainer* bc = gen->GetDataInstance();
  // The scene gives neither Count nor PointCap, so 5 and 50000 come from the generator's
  // initialisation.
  EXPECT_EQ(bc->GetInt32(Count), 5);
  EXPECT_EQ(bc->GetInt32(PointCap), 50000);
  EXPECT_EQ(bc->GetFloat(Length), 1500.0);
  // Length is written as the JSON integer 1500, yet it is stored as a real.
  EXPECT_EQ(bc->GetData(Length).GetType(), DA_REAL);
  EXPECT_EQ(bc->GetInt32(Seed), 7);
  // TimeOffset 0.5 is stored as a time value, not as a plain float.
  EXPECT_EQ(bc->GetTime(TimeOffset).Get(), 0.5);
  EXPECT_TRUE(bc->GetBool(CloseSpline));
  EXPECT_EQ(bc->GetData(CloseSpline).GetType(), DA_BOOL);
  EXPECT_EQ(bc->GetVector(ParkingPosition), Vector(1, 2, 3));
  EXPECT_EQ(bc->GetLink(TerminatorObject, doc.get()), stop);

  // The in-exclude list keeps the scene's order: Room first, then Ball.
  const auto* sources = static_cast<InExcludeData*>(bc->GetCustomDataType(SourceObjects, ID_INEXCLUDE_DATATYPE));
  ASSERT_NE(sources, nullptr);
  ASSERT_EQ(sources->GetObjectCount(), 2);
  EXPECT_EQ(sources->ObjectFromIndex(doc.get(), 0), room);
  EXPECT_EQ(sources->ObjectFromIndex(doc.get(), 1), doc->SearchObject("Ball"));

  GeData fieldValue;
  // The field list is read through GetParameter rather than from the container.
  ASSERT_TRUE(gen->GetParameter(DescID(MultiplierField), fieldValue));
  const auto* field = static_cast<const FieldList*>(fieldValue.GetCustomDataType(ID_FIELDLIST_DATATYPE));
  ASSERT_NE(field, nullptr);
  const auto layers = field->GetLayers();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0]->GetType(), FLconstant);
  EXPECT_EQ(layers[0]->GetDataInstance()->GetFloat(FIELDLAYER_VALUE), 0.5);
  // The constant layer carries value 0.5 and strength 0.75.
  EXPECT_EQ(layers[0]->GetStrength(), 0.75);
  EXPECT_EQ(layers[1]->GetType(), FLobject);
  // The object layer links to "Stop" with radius 50.
  EXPECT_EQ(layers[1]->GetLinkedObject(doc.get())._object, stop);
  EXPECT_EQ(layers[1]->GetDataInstance()->GetFloat(FIELDLAYER_RADIUS), 50.0);

  auto* grid = dynamic_cast<MatrixObject*>(doc->SearchObject("Grid"));
  ASSERT_NE(grid, nullptr);
  MoData* clones = grid->GetCloneData();
  ASSERT_EQ(clones->GetCount(), 2);
  // The grid count of 2 along X with spacing 10 is centred on the object, giving offsets −5 and
  // +5.
  EXPECT_EQ(clones->GetMatrixArray()[0].off, Vector(-5, 0, 0));
  EXPECT_EQ(clones->GetMatrixArray()[1].off, Vector(5, 0, 0));
  // Grid clones come out switched on.
  EXPECT_EQ(clones->GetFlagArray()[1], MOGENFLAG_CLONE_ON);
  EXPECT_EQ(grid->GetDataInstance()->GetVector(MGMATRIX_COLOR), Vector(1, 0, 0));
  EXPECT_EQ(grid->GetDataInstance()->GetVector(MGMATRIX_SIZE), Vector(0, 0, 0.5));
  MoData* few = static_cast<MatrixObject*>(doc->SearchObject("Few"))->GetCloneData();
  ASSERT_EQ(few->GetCount(), 1);
  // The clone given "enabled": false has the on bit cleared and still keeps its colour.
  EXPECT_EQ(few->GetFlagArray()[0] & MOGENFLAG_CLONE_ON, 0);
  EXPECT_EQ(few->GetColorArray()[0], Vector(0, 1, 0));

  auto* path = dynamic_cast<SplineObject*>(doc->SearchObject("Path"));
  ASSERT_NE(path, nullptr);
  // Segments [2, 1] split the three points into one segment of two points and one of a single
  // point.
  ASSERT_EQ(path->GetSegmentCount(), 2);
  EXPECT_EQ(path->GetSegmentR()[0].cnt, 2);
  EXPECT_EQ(path->GetSegmentR()[1].cnt, 1);
  EXPECT_TRUE(path->IsClosed());
}

}  // namespace
