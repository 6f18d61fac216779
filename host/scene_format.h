// Scene files of the stand-in host: a JSON description of a document and its object tree. Reading checks the
// whole file (syntax, types, names, links, referenced OBJ files) before anything is built, and names the file
// and the place of the first fault it finds.
#pragma once

#include <string>
#include <vector>

#include "c4d_pointobject.h"
#include "generator_params.h"

struct SceneTag {
  std::string name;   // empty when the tag has none
  std::string type;   // "polygonSelection" or "smoothing"
  std::string place;  // where it stands in the file, for messages
  std::vector<Int32> polygons;  // polygon selection: selected polygon indices
  Float angle = 0.0;            // smoothing: angle limit in radians
  Bool limitAngle = true;       // smoothing: whether the limit applies
};

// One layer of a field list.
struct SceneFieldLayer {
  std::string type;  // "constant", "linear", "spherical" or "object"
  std::string place;
  Float strength = 1.0;
  Bool enabled = true;
  Float value = 1.0;          // constant: the value everywhere
  Vector origin;              // linear: where the value is 0 (world space)
  Vector axis{0.0, 0.0, 1.0}; // linear: the direction in which it grows
  Float length = 100.0;       // linear: the distance over which it grows to 1
  Vector center;              // spherical: the centre (world space)
  Float radius = 100.0;       // spherical, object: the distance at which the value falls to 0
  std::string object;         // object: the object at the centre
};

struct SceneParam {
  Int32 id = 0;
  ParamKind kind = ParamKind::Int32;
  std::string key;  // as written in the file
  Int64 i = 0;
  Float f = 0.0;
  Bool b = false;
  Vector v;
  std::vector<std::string> names;  // links: empty for no link, else one name; lists: the names in order
  std::vector<SceneFieldLayer> layers;
};

struct SceneClone {
  Matrix matrix;
  Bool enabled = true;
  Vector color{1.0, 1.0, 1.0};
};

struct SceneObject {
  std::string name;
  std::string type;   // "null", "polygon", "cube", "sphere", "plane", "spline", "matrix", "vantorel"
  std::string place;  // e.g. objects[0].children[2]
  Matrix ml;
  Bool enabled = true;
  // polygon and spline
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
  std::string objFile;  // polygon: the OBJ file its surface was read from, empty when none
  std::vector<Int32> segments;  // spline segment counts; primitive segment counts
  Bool closed = false;
  // primitives
  Bool editable = false;  // the host turns the primitive into a polygon object
  Vector size{200.0, 200.0, 200.0};
  Float radius = 100.0;
  Float width = 400.0, height = 400.0;
  // matrix
  std::vector<SceneClone> clones;
  Vector displayColor{1.0, 1.0, 1.0};  // colour of the drawn clone matrices
  Vector displaySize{0.1, 0.1, 0.1};   // size of the drawn clone matrices
  // vantorel
  std::vector<SceneParam> params;
  std::vector<SceneTag> tags;
  std::vector<SceneObject> children;
};

struct SceneDescription {
  std::string file;
  Int32 fps = 30;
  Int32 minFrame = 0;
  Int32 maxFrame = 0;
  std::vector<SceneObject> objects;
};

// The largest scene file the host reads, and the most bytes that the OBJ files of one scene may hold together
// (a file named by two objects counts twice): larger files are refused before they are read.
constexpr Int64 kMaxSceneBytes = Int64(64) << 20;
constexpr Int64 kMaxObjBytes = Int64(256) << 20;

enum class FileRead { Ok, Missing, NotRegular, TooLarge, Failed };
// Reads a whole regular file of at most `most` bytes into text. Anything else is not opened for reading (a
// directory, a FIFO, a device: NotRegular, why names the kind) or not read (TooLarge, why holds the size); for
// Missing and Failed why holds the system's reason.
FileRead ReadWholeFile(const std::string& path, Int64 most, std::string& text, std::string& why);

// Reads and checks a scene file. On a fault answers false with one message "FILE: PLACE: WHAT" in error.
bool ReadSceneFile(const std::string& path, SceneDescription& scene, std::string& error);
// The same for scene text; file names the text in messages, and relative OBJ paths are taken from its directory.
bool ParseSceneText(const std::string& text, const std::string& file, SceneDescription& scene, std::string& error);
