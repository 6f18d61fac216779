// Reading scene files: what a good file becomes, and the message for each kind of fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "generator_params.h"
#include "host_test_support.h"
#include "message_text.h"
#include "scene_format.h"
#include "VantorelParams.h"

namespace {

// Parses text and expects it to succeed. A failure is recorded with its message, but the test goes
// on with whatever the scene holds.
SceneDescription Parse(const std::string& text, const std::string& file = "scene.json") {
  SceneDescription scene;
  std::string error;
  EXPECT_TRUE(ParseSceneText(text, file, scene, error)) << error;
  return scene;
}

// Parses text and expects it to fail, returning the error for substring checks. Text that parses
// anyway is reported together with the text itself.
std::string Fault(const std::string& text, const std::string& file = "scene.json") {
  SceneDescription scene;
  std::string error;
  EXPECT_FALSE(ParseSceneText(text, file, scene, error)) << "accepted: " << text;
  return error;
}

// Compares two vectors component by component within eps, which defaults to 1e-12.
void ExpectVector(const Vector& v, const Vector& expected, Float eps = 1e-12) {
  EXPECT_NEAR(v.x, expected.x, eps);
  EXPECT_NEAR(v.y, expected.y, eps);
  EXPECT_NEAR(v.z, expected.z, eps);
}

TEST(SceneFormatTest, DocumentDefaultsAndTree) {
  const SceneDescription s = Parse(R"({"objects": [
      {"name": "G", "type": "null", "children": [{"name": "C", "type": "cube"}, {"name": "S", "type": "sphere"}]},
      {"name": "P", "type": "plane", "enabled": false}]})");
  // Without a "document" block, fps is 30 and both frame bounds are 0.
  EXPECT_EQ(s.fps, 30);
  EXPECT_EQ(s.minFrame, 0);
  EXPECT_EQ(s.maxFrame, 0);
  ASSERT_EQ(s.objects.size(), 2u);
  ASSERT_EQ(s.objects[0].children.size(), 2u);
  EXPECT_EQ(s.objects[0].children[1].name, "S");
  // Defaults depend on the type: a cube gets subdivisions {1, 1, 1} and edges of 200, a sphere
  // gets {24} and a plane gets {1, 1}.
  EXPECT_EQ(s.objects[0].children[0].segments, (std::vector<Int32>{1, 1, 1}));
  ExpectVector(s.objects[0].children[0].size, Vector(200.0));
  EXPECT_EQ(s.objects[0].children[1].segments, (std::vector<Int32>{24}));
  EXPECT_FALSE(s.objects[1].enabled);
  EXPECT_EQ(s.objects[1].segments, (std::vector<Int32>{1, 1}));
}

TEST(SceneFormatTest, PlacementByPartsAndByMatrix) {
  const SceneDescription s = Parse(R"({"document": {"fps": 25, "minFrame": -2, "maxFrame": 10}, "objects": [
      {"name": "A", "type": "null", "position": [10, 20, 30], "rotation": [90, 0, 0], "scale": [2, 1, 1]},
      {"name": "B", "type": "null", "rotation": [0, 90, 0]},
      {"name": "C", "type": "null", "matrix": {"offset": [1, 2, 3], "x": [0, 1, 0], "y": [-1, 0, 0], "z": [0, 0, 3]}}]})");
  EXPECT_EQ(s.fps, 25);
  EXPECT_EQ(s.minFrame, -2);
  EXPECT_EQ(s.maxFrame, 10);
  // In the host's left-handed sense heading 90 degrees turns +Z towards -X and the X axis to +Z; the scale
  // stretches the X axis.
  const Matrix& a = s.objects[0].ml;
  ExpectVector(a.off, Vector(10, 20, 30));
  // The heading turns X onto +Z, and the scale of 2 doubles it to (0, 0, 2).
  ExpectVector(a.v1, Vector(0, 0, 2));
  ExpectVector(a.v2, Vector(0, 1, 0));
  // Z turns onto −X and keeps its unit length.
  ExpectVector(a.v3, Vector(-1, 0, 0));
  // Pitch 90 degrees turns +Z up to +Y.
  ExpectVector(s.objects[1].ml.v3, Vector(0, 1, 0));
  // A given matrix is kept as it stands, neither normalised nor made orthogonal, so z keeps its
  // length of 3.
  const Matrix& c = s.objects[2].ml;
  ExpectVector(c.off, Vector(1, 2, 3));
  ExpectVector(c.v1, Vector(0, 1, 0));
  ExpectVector(c.v2, Vector(-1, 0, 0));
  ExpectVector(c.v3, Vector(0, 0, 3));
}

TEST(SceneFormatTest, GeometryMatrixAndParameters) {
  const SceneDescription s = Parse(R"({"objects": [
      {"name": "Poly", "type": "polygon", "points": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]], "polygons": [[0,1,2],[0,1,2,3]],
       "tags": [{"type": "polygonSelection", "name": "Sel", "polygons": [1]}, {"type": "smoothing", "angle": 45}]},
      {"name": "Path", "type": "spline", "points": [[0,0,0],[1,0,0],[2,0,0]], "segments": [1, 2], "closed": true},
      {"name": "M", "type": "matrix", "grid": {"count": [2, 1, 3], "spacing": [10, 0, 20]}},
      {"name": "M2", "type": "matrix", "clones": [{"position": [1, 2, 3], "enabled": false, "color": [1, 0, 0]}]},
      {"name": "V", "type": "vantorel", "params": {"Length": 1500, "Seed": 7, "TimeOffset": 0.5,
       "ParkingPosition": [1, 2, 3], "TerminatorObject": "Poly", "PolygonSelection": "Sel", "EmitterObjectLink": null,
       "CloseSpline": true, "99999": 2.5, "2013": 9}}]})");
  const SceneObject& poly = s.objects[0];
  ASSERT_EQ(poly.polygons.size(), 2u);
  EXPECT_TRUE(poly.polygons[0].IsTriangle());
  // A polygon given with four indices stays a quad.
  EXPECT_EQ(poly.polygons[1], CPolygon(0, 1, 2, 3));
  ASSERT_EQ(poly.tags.size(), 2u);
  EXPECT_EQ(poly.tags[0].polygons, std::vector<Int32>{1});
  // 45 degrees is read as π/4 radians.
  EXPECT_NEAR(poly.tags[1].angle, PI / 4, 1e-15);

  EXPECT_EQ(s.objects[1].segments, (std::vector<Int32>{1, 2}));
  EXPECT_TRUE(s.objects[1].closed);

  // Centred grid, x running fastest.
  const auto& clones = s.objects[2].clones;
  // Count [2, 1, 3] gives 2×1×3 = 6 clones. Spacing 10 gives X offsets of ±5 and spacing 20 gives
  // Z offsets of −20, 0 and 20. With X running fastest, clone 2 begins the second Z row at (−5, 0,
  // 0).
  ASSERT_EQ(clones.size(), 6u);
  ExpectVector(clones[0].matrix.off, Vector(-5, 0, -20));
  ExpectVector(clones[1].matrix.off, Vector(5, 0, -20));
  ExpectVector(clones[2].matrix.off, Vector(-5, 0, 0));
  ExpectVector(clones[5].matrix.off, Vector(5, 0, 20));
  ASSERT_EQ(s.objects[3].clones.size(), 1u);
  EXPECT_FALSE(s.objects[3].clones[0].enabled);
  ExpectVector(s.objects[3].clones[0].color, Vector(1, 0, 0));

  const auto& params = s.objects[4].params;
  // Ten keys are given and ten parameters result, including the two given by number.
  ASSERT_EQ(params.size(), 10u);
  // Looks up a parameter by id. On a miss it records a failure and returns the first parameter,
  // which the size check above guarantees, so the test can go on.
  auto find = [&](Int32 id) -> const SceneParam& {
    for (const SceneParam& p : params)
      if (p.id == id) return p;
    ADD_FAILURE() << "no parameter " << id;
    return params[0];
  };
  EXPECT_EQ(find(vantorel::Length).kind, ParamKind::Float);
  // The integer 1500 is stored in the float member.
  EXPECT_EQ(find(vantorel::Length).f, 1500.0);
  EXPECT_EQ(find(vantorel::Seed).i, 7);
  EXPECT_EQ(find(vantorel::TimeOffset).kind, ParamKind::Time);
  EXPECT_EQ(find(vantorel::TimeOffset).f, 0.5);
  ExpectVector(find(vantorel::ParkingPosition).v, Vector(1, 2, 3));
  EXPECT_EQ(find(vantorel::TerminatorObject).names, std::vector<std::string>{"Poly"});
  EXPECT_EQ(find(vantorel::PolygonSelection).kind, ParamKind::TagLink);
  // A JSON null for a link gives an empty list of names.
  EXPECT_TRUE(find(vantorel::EmitterObjectLink).names.empty());
  EXPECT_TRUE(find(vantorel::CloseSpline).b);
  // By number: a named id keeps its kind, an unnamed one takes the kind of its value.
  EXPECT_EQ(find(vantorel::Count).kind, ParamKind::Int32);
  // The key "2013" resolves to Count, which keeps its integer kind and takes the value 9.
  EXPECT_EQ(find(vantorel::Count).i, 9);
  // 99999 matches no named parameter, so the value 2.5 makes it a float.
  EXPECT_EQ(find(99999).kind, ParamKind::Float);
  EXPECT_EQ(find(99999).f, 2.5);
}

TEST(SceneFormatTest, ParameterNamesMatchTheRecord) {
  // Every entry in GeneratorParams must have a unique name and a unique id, and a lookup by its
  // name must return that very entry.
  std::set<std::string> names;
  std::set<Int32> ids;
  for (const GeneratorParam& p : GeneratorParams()) {
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    EXPECT_TRUE(ids.insert(p.id).second) << p.name;
    EXPECT_EQ(FindGeneratorParam(std::string(p.name)), &p);
  }
  // Id 2003 is Length, the pairing that the "given twice (also as "Length")" fault relies on.
  EXPECT_EQ(FindGeneratorParam(std::string("Length"))->id, 2003);
  EXPECT_EQ(FindGeneratorParam(440000245)->kind, ParamKind::FieldList);
  // An unknown name yields null rather than some other entry.
  EXPECT_EQ(FindGeneratorParam(std::string("Nope")), nullptr);
}

TEST(SceneFormatTest, ObjFileRelativeToTheScene) {
  TempDir dir("scene_obj");
  WriteText(dir.path / "mesh.obj",
            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0.5 0\n"
            "f 1 2 3 4\n"
            "f 1 2 3 4 5\n");
  // The scene file lies in dir, so "mesh.obj" is found beside it.
  const SceneDescription s = Parse(R"({"objects": [{"name": "Mesh", "type": "polygon", "obj": "mesh.obj"}]})",
                                   (dir.path / "scene.json").string());
  const SceneObject& m = s.objects[0];
  ASSERT_EQ(m.points.size(), 5u);
  // OBJ indices count from 1, so the fifth vertex, v −1 0.5 0, becomes point 4.
  ExpectVector(m.points[4], Vector(-1, 0.5, 0));
  // The quad stays a quad; the pentagon becomes a fan of three triangles around its first corner.
  ASSERT_EQ(m.polygons.size(), 4u);
  EXPECT_EQ(m.polygons[0], CPolygon(0, 1, 2, 3));
  EXPECT_EQ(m.polygons[1], CPolygon(0, 1, 2));
  EXPECT_EQ(m.polygons[2], CPolygon(0, 2, 3));
  EXPECT_EQ(m.polygons[3], CPolygon(0, 3, 4));
}

TEST(SceneFormatTest, FaultsNameTheFileThePlaceAndTheProblem) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each message must appear in the error. Most carry the file name, then the object or field path
  // such as objects[0].tags[0]. Ranges checked include 1 to 1000 segments, fps from 1 to 1000, and
  // 32-bit integers, where 3000000000 exceeds 2147483647. An editable cube's 6 polygons make index
  // 6 fall outside 0 to 5.
  const Case cases[] = {
      {"{\"objects\": [\n  {\"name\": \"A\", \"type\": \"null\",}\n]}",
       "scene.json:2:32: malformed JSON: syntax error while parsing object key"},
      {"", "scene.json:1:1: malformed JSON"},
      // A number beyond a double is placed like any other syntax fault (the reader alone gives no place).
      {"{\"objects\": [\n  {\"name\": \"A\", \"type\": \"null\", \"position\": [0, 0, 1e400]}]}",
       "scene.json:2:52: malformed JSON: number overflow parsing '1e400'"},
      // A key given twice would silently keep one of its values.
      {R"({"objects": [{"name": "A", "type": "null", "tags": [{"type": "smoothing", "angle": 10, "angle": 20}]}]})",
       "scene.json: objects[0].tags[0]: field \"angle\" is given twice"},
      {R"({"objects": [], "objects": []})", "scene.json: top level: field \"objects\" is given twice"},
      {R"({"objects": [{"name": "A", "type": "torus"}]})",
       "scene.json: object \"A\" (objects[0]): unknown type \"torus\""},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Lenght": 5}}]})",
       "scene.json: object \"V\" (objects[0]) params: unknown parameter \"Lenght\""},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Seed": "x"}}]})",
       "scene.json: object \"V\" (objects[0]) params: parameter \"Seed\": expected an integer, got \"x\""},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Seed": 1.5}}]})",
       "parameter \"Seed\": expected an integer, got 1.5"},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"CloseSpline": 1}}]})",
       "parameter \"CloseSpline\": expected true or false, got 1"},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"RandomizeSeed": 1}}]})",
       "parameter \"RandomizeSeed\" is a button and holds no value"},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Length": 1, "2003": 2}}]})",
       "parameter \"2003\" is given twice (also as \"Length\")"},
      {R"({"objects": [{"name": "C", "type": "cube", "size": "big"}]})",
       "scene.json: object \"C\" (objects[0]): field \"size\": expected an array of 3 numbers, got \"big\""},
      {R"({"objects": [{"name": "C", "type": "cube", "segments": [1, 0, 1]}]})",
       "field \"segments\": expected 1 to 1000 segments, got 0"},
      {R"({"objects": [{"name": "C", "type": "cube", "radius": 3}]})",
       "object \"C\" (objects[0]): unknown field \"radius\" for type \"cube\""},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"TerminatorObject": "Nope"}}]})",
       "object \"V\" (objects[0]) params: parameter \"TerminatorObject\": no object or tag is named \"Nope\""},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"PolygonSelection": "V"}}]})",
       "parameter \"PolygonSelection\": \"V\" is an object, expected a tag"},
      {R"({"objects": [{"name": "A", "type": "null"}, {"name": "B", "type": "null", "children": [{"name": "A", "type": "cube"}]}]})",
       "scene.json: object \"A\" (objects[1].children[0]): name \"A\" is already used by object \"A\" (objects[0])"},
      {R"({"objects": [{"name": "P", "type": "polygon", "obj": "missing.obj"}]})",
       "scene.json: object \"P\" (objects[0]): field \"obj\": cannot read OBJ file missing.obj"},
      {R"({"objects": [{"name": "P", "type": "polygon", "points": [[0,0,0]], "polygons": [[0, 0, 1]]}]})",
       "field \"polygons[0]\": point index 1 is outside 0 to 0"},
      {R"({"objects": [{"name": "P", "type": "polygon", "points": [[0,0,0]], "polygons": [[0, 0]]}]})",
       "field \"polygons[0]\": expected 3 or 4 point indices, got [0,0]"},
      {R"({"objects": [{"name": "S", "type": "spline", "points": [[0,0,0],[1,0,0]], "segments": [3]}]})",
       "field \"segments\": the counts add up to 3, but there are 2 points"},
      {R"({"objects": [{"name": "N", "type": "null", "matrix": {}, "position": [0, 0, 0]}]})",
       "give either \"matrix\" or \"position\"/\"rotation\"/\"scale\", not both"},
      {R"({"objects": [{"name": "C", "type": "cube", "editable": true, "tags": [{"type": "polygonSelection", "name": "T", "polygons": [6]}]}]})",
       "scene.json: tag \"T\" (object \"C\" (objects[0]) tags[0]): field \"polygons\": polygon index 6 is outside 0 to 5"},
      {R"({"objects": [{"name": "C", "type": "cube", "tags": [{"type": "polygonSelection", "polygons": [0]}]}]})",
       "scene.json: object \"C\" (objects[0]) tags[0]: a polygon selection needs polygons of the object's own: give the cube \"editable\": true"},
      {R"({"objects": [{"name": "N", "type": "null", "tags": [{"type": "polygonSelection", "polygons": [0]}]}]})",
       "a polygon selection belongs on a polygon object or an editable primitive, not on a null object"},
      {R"({"objects": [{"name": "C", "type": "cube", "tags": [{"type": "vertexMap"}]}]})",
       "unknown tag type \"vertexMap\""},
      {R"({"document": {"minFrame": 5, "maxFrame": 2}, "objects": []})",
       "scene.json: document: \"minFrame\" 5 lies after \"maxFrame\" 2"},
      {R"({"document": {"fps": 0}, "objects": []})", "scene.json: document: field \"fps\": expected 1 to 1000, got 0"},
      {R"({"objects": [{"name": "N", "type": "null", "position": [0, 0, 3000000000000000000000]}]})", ""},
      {R"({"objects": [{"type": "null"}]})", "scene.json: objects[0]: missing field \"name\""},
      {R"({"objects": {}})", "scene.json: top level: field \"objects\": expected an array of objects"},
      {R"({"objects": [], "extra": 1})", "scene.json: top level: unknown field \"extra\""},
      {R"({"objects": [{"name": "M", "type": "matrix"}]})", "a matrix object needs either \"clones\" or \"grid\""},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"MultiplierField": [{"type": "noise"}]}}]})",
       "params \"MultiplierField\"[0]: unknown field layer type \"noise\""},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"MultiplierField": [{"type": "object", "object": "X"}]}}]})",
       "params \"MultiplierField\"[0]: field \"object\": no object is named \"X\""},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"SourceObjects": ["V", 3]}}]})",
       "parameter \"SourceObjects\": expected an array of object names, got [\"V\",3]"},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Seed": 3000000000}}]})",
       "parameter \"Seed\": 3000000000 does not fit a 32-bit integer"},
  };
  // A case with an empty message must parse successfully instead of failing.
  for (const Case& c : cases) {
    if (std::string(c.message).empty()) {
      Parse(c.text);  // a large but finite number is a number
      continue;
    }
    const std::string error = Fault(c.text);
    // Matching a substring lets each case give only the distinctive part of its message.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
  }
}

TEST(SceneFormatTest, DeepTreesAreRefused) {
  // Nests depth null objects, each in the previous one's "children", so depth 2 gives n0 holding
  // n1. The distinct names keep the duplicate-name rule from firing first.
  auto nested = [](int depth) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) text += R"({"type": "null", "name": "n)" + std::to_string(i) + R"(", "children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
  };
  // 500 levels are accepted and 501 refused, so the limit is exactly 500.
  Parse(nested(500));
  EXPECT_NE(Fault(nested(501)).find("objects are nested more than 500 deep"), std::string::npos);
  // Even 100000 levels meet the same depth message rather than failing some other way.
  EXPECT_NE(Fault(nested(100000)).find("nested more than 500 deep"), std::string::npos);
}

TEST(SceneFormatTest, UnreadableFiles) {
  TempDir dir("scene_unreadable");
  SceneDescription scene;
  std::string error;
  // Each scene file that cannot be read says why, in the system's words.
  WriteText(dir.path / "plain.json", "{}");
  WriteText(dir.path / "locked.json", "{}");
  // Removes every permission bit from the file, so no user other than root may read it.
  std::filesystem::permissions(dir.path / "locked.json", std::filesystem::perms::none);
  struct Unreadable {
    std::string path, why;
  } unreadable[] = {
      {(dir.path / "none.json").string(), "No such file or directory"},
      {(dir.path / "plain.json" / "scene.json").string(), "Not a directory"},
      // Root reads every file: the permission case holds for everyone else.
      {(dir.path / "locked.json").string(), geteuid() == 0 ? "" : "Permission denied"},
  };
  for (const Unreadable& u : unreadable) {
    // An empty reason marks the permission case when running as root, which is skipped.
    if (u.why.empty()) continue;
    EXPECT_FALSE(ReadSceneFile(u.path, scene, error));
    // The message is the path, the fixed text, and then the system's reason.
    EXPECT_EQ(error, u.path + ": cannot read the scene file: " + u.why);
  }
  // A folder given as the scene file is refused with its own wording.
  EXPECT_FALSE(ReadSceneFile(dir.path.string(), scene, error));
  EXPECT_NE(error.find("is a directory"), std::string::npos);
  // An OBJ file with no faces, and one that is a directory.
  WriteText(dir.path / "empty.obj", "v 0 0 0\n");
  std::filesystem::create_directory(dir.path / "folder.obj");
  for (const char* obj : {"empty.obj", "folder.obj"}) {
    const std::string text = std::string(R"({"objects": [{"name": "P", "type": "polygon", "obj": ")") + obj + "\"}]}";
    // OBJ paths resolve against the scene file's folder, and the message names the resolved path.
    EXPECT_FALSE(ParseSceneText(text, (dir.path / "s.json").string(), scene, error));
    EXPECT_NE(error.find("OBJ file " + (dir.path / obj).string()), std::string::npos) << error;
  }
}

}  // namespace

namespace {
// Whether a message may go to a terminal as it is: no control byte at all.
bool Printable(const std::string& message) {
  // Any byte below 0x20, or DEL, counts as a control byte. A line break therefore makes a message
  // unprintable.
  for (char ch : message) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

TEST(SceneFormatTest, MessagesQuoteOutsideTextCutAndEscaped) {
  // Every message stays short and printable however long or hostile the text it quotes.
  const std::string mega(1 << 20, 'a');
  // 400 nines overflow a double. Both the overflow excerpt and the unknown-parameter key show only
  // the first 60 of them.
  const std::string digits(400, '9');
  const std::string longKey(5000, 'k');
  const std::string esc = "\\u001b[2J\\u0000\\n";  // as JSON writes ESC [2J, NUL and a line break
  std::string escapes, shownEscapes;
  // 100 escapes are 600 bytes of JSON text. The value excerpt shows 10 of them, 10 × 6 = 60 bytes,
  // followed by "...".
  for (int i = 0; i < 100; ++i) escapes += "\\u001b";
  for (int i = 0; i < 10; ++i) shownEscapes += "\\u001b";
  std::string deepPath;  // 510 bytes of folders
  // Ten 50-byte folder names, each followed by "/", make 510 bytes, so PathForMessage has to
  // shorten the OBJ path.
  for (int i = 0; i < 10; ++i) deepPath += std::string(50, 'd') + "/";
  struct Case {
    std::string text, file, wanted;
  } cases[] = {
      // An unterminated string of a megabyte, and a number too large for a double.
      {R"({"objects": [{"name": ")" + mega, "scene.json", "last read: '\"" + std::string(59, 'a') + "...'"},
      {R"({"objects": [{"name": "C", "type": "cube", "size": [)" + digits + ", 1, 1]}]}", "scene.json",
       "number overflow parsing '" + std::string(60, '9') + "...'"},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {")" + digits + R"(": 1}}]})", "scene.json",
       "unknown parameter \"" + std::string(60, '9') + "...\""},
      // Control bytes in a name, a key, a value, an unknown type, and in the place of a syntax fault.
      {R"({"objects": [{"name": "a)" + esc + R"(", "type": "box"}]})", "scene.json",
       "object \"a\\x1B[2J\\x00\\n\" (objects[0]): unknown type \"box\""},
      {R"({"objects": [{"name": "a", "type": "cube", "k)" + esc + R"(": 1}]})", "scene.json",
       "unknown field \"k\\x1B[2J\\x00\\n\" for type \"cube\""},
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Seed": "x)" + esc + R"("}}]})", "scene.json",
       "expected an integer, got \"x\\u001b[2J\\u0000\\n\""},
      // A value excerpt counts the bytes it shows: control bytes take six each as JSON writes them.
      {R"({"objects": [{"name": "V", "type": "vantorel", "params": {"Seed": ")" + escapes + R"("}}]})", "scene.json",
       "expected an integer, got \"" + shownEscapes + "...\"\n"},
      {R"({"objects": [{"name": "a", "type": "cube", "k)" + esc + R"(": {"a": [1, @]}}]})", "scene.json",
       "malformed JSON"},
      {R"({"objects": [{"name": "a", "type": "cube", ")" + longKey + R"(": {"a": [1, @]}}]})", "scene.json",
       "malformed JSON"},
      {R"({"objects": [{"name": "a", "type": "cube", "k)" + esc + R"(": {"x": 1, "x": 2}}]})", "scene.json",
       "objects[0].k\\x1B[2J\\x00\\n: field \"x\" is given twice"},
      {R"({"objects": [{"name": "a", "type": "cube", ")" + longKey + R"(": 1}]})", "scene.json",
       "unknown field \"" + std::string(60, 'k') + "...\""},
      // The file's own name: escaped, and cut in the middle when long.
      {R"({"objects": [}]})", "sc\x1b" "ene.json", "sc\\x1Bene.json:1:14: malformed JSON"},
      {R"({"objects": 1})", std::string(1000, 'd') + "/scene.json", std::string(80, 'd') + "...d"},
      // An OBJ file's path as every path: its end, where the file's own name stands, is kept.
      {R"({"objects": [{"name": "P", "type": "polygon", "obj": ")" + deepPath + R"(missing.obj"}]})", "scene.json",
       "cannot read OBJ file " + PathForMessage(deepPath + "missing.obj") + ": No such file or directory"},
  };
  // The 1000-byte file name keeps its first 80 bytes, then "...", then its end up to "scene.json".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    // A newline is appended so that a wanted text ending in "\n" proves it sits at the very end of
    // the message, as the escapes case requires.
    const std::string error = Fault(c.text, c.file) + "\n";
    EXPECT_NE(error.find(c.wanted), std::string::npos) << "got: " << error << "\nwanted: " << c.wanted;
    // The appended newline is cut off again before the printable check, since it is a control byte
    // itself.
    EXPECT_TRUE(Printable(error.substr(0, error.size() - 1))) << error;
    // The whole message stays within 600 bytes whatever the size of the text it quotes.
    EXPECT_LE(error.size(), 600u) << error.substr(0, 700);
  }
}
}  // namespace
