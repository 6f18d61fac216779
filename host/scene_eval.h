// The host's evaluation of a document, frame by frame: time, the caches of primitives and the clone data of
// Matrix objects, then each generator's dirty check, output requests and drawing. What the host holds after a
// frame is taken down as plain values for the writers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "c4d.h"

// An output object as the host received it.
struct OutputShape {
  enum class Kind { None, Spline, Null, Other };
  Kind kind = Kind::None;
  Int32 type = 0;
  Matrix mg;                     // where it stood in the scene
  std::vector<Vector> points;    // spline: in its own space
  std::vector<Int32> segments;   // spline: point count per segment
  Bool closed = false;
  Vector color;                  // the object's colour record: its colour and its use-colour mode
  Int32 useColor = 0;
  std::vector<OutputShape> children;  // Null: in child order
};

// One mark that a generator's Draw made, in world space.
struct GuideMark {
  enum class Kind { Handle, Line };
  Kind kind = Kind::Handle;
  Vector a, b;
  Vector color;
};

struct GeneratorFrame {
  std::string name;
  Matrix mg;
  OutputShape output;
  Bool rebuilt = false;  // the host asked for new output this frame
  std::vector<GuideMark> guides;
};

// Geometry of the scene for pictures, in world space.
struct SceneLines {
  std::vector<std::vector<Vector>> polygons;  // each a closed outline
  std::vector<std::vector<Vector>> splines;   // each an open polyline (closed ones repeat their first point)
};

struct FrameResult {
  Int32 frame = 0;
  std::vector<GeneratorFrame> generators;
  SceneLines scene;
};

class SceneEvaluator {
 public:
  explicit SceneEvaluator(BaseDocument* doc) : doc_(doc) {}
  // Evaluates the document at the frame and takes down what the host holds afterwards.
  FrameResult Evaluate(Int32 frame);

  // The steps of one evaluation, in the order Evaluate runs them.
  void SetFrame(Int32 frame);
  void BuildCaches();
  void EvaluateGenerators(std::vector<GeneratorFrame>* out);
  // Every draw pass of each generator into a recording viewport; what it drew becomes the frame's guides.
  void DrawGenerators(std::vector<GeneratorFrame>* out);

 private:
  struct Record {
    Bool evaluated = false;
    UInt32 dataDirty = 0;
  };
  void EvaluateGenerator(BaseObject* op, GeneratorFrame* out);
  BaseDocument* doc_;
  std::map<const BaseObject*, Record> records_;
};

// Objects of the document in depth-first pre-order.
std::vector<BaseObject*> DocumentObjects(BaseDocument* doc);
// Takes down an output object and its children.
OutputShape DescribeOutput(const BaseObject* op);
// Polygons and splines of the scene (not the generators' outputs) for pictures.
SceneLines CollectSceneLines(BaseDocument* doc);
