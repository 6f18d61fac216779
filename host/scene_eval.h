// The host's evaluation of a document, frame by frame: time, the caches of primitives and the clone data of
// Matrix objects, then each generator's dirty check, output requests and drawing. What the host holds after a
// frame is taken down as plain values for the writers.
#pragma once

#include <map>
#include <memory>
#include <span>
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

// Polylines kept flat in one array of points: outline i holds the points from ends[i - 1] (0 for the first) up
// to ends[i]. Copies share what they hold until one of them adds to it.
class Outlines {
 public:
  void Add(std::span<const Vector> outline) {
    if (!store_) store_ = std::make_shared<Store>();
    else if (store_.use_count() > 1) store_ = std::make_shared<Store>(*store_);
    store_->points.insert(store_->points.end(), outline.begin(), outline.end());
    store_->ends.push_back(store_->points.size());
  }
  size_t size() const { return store_ ? store_->ends.size() : 0; }
  bool empty() const { return size() == 0; }
  std::span<const Vector> operator[](size_t i) const {
    const size_t from = i == 0 ? 0 : store_->ends[i - 1];
    return {store_->points.data() + from, store_->ends[i] - from};
  }
  // Every point of every outline.
  std::span<const Vector> Points() const {
    return store_ ? std::span<const Vector>(store_->points) : std::span<const Vector>();
  }
  bool operator==(const Outlines& o) const {
    if (store_ == o.store_) return true;
    if (size() != o.size()) return false;
    return empty() || (store_->ends == o.store_->ends && store_->points == o.store_->points);
  }

 private:
  struct Store {
    std::vector<Vector> points;
    std::vector<size_t> ends;
  };
  std::shared_ptr<Store> store_;
};

// The most scene polygons a picture draws: about one for every 4 x 4 pixels of its drawing area. A scene with
// more is thinned when it is collected, so that what a frame keeps for its picture does not grow with the scene.
constexpr Int64 kMaxScenePolygons = 40000;

// Geometry of the scene for pictures, in world space.
struct SceneLines {
  Outlines polygons;  // closed outlines of the scene polygons that are drawn
  Outlines splines;   // open polylines (closed splines repeat their first point)
  Int64 scenePolygons = 0;  // polygons in the scene, drawn or not
  // How the polygons were thinned: of each thinned mesh every Nth polygon is drawn, N between these two (0 when
  // no mesh was thinned). Meshes beyond the budget's count (more meshes than polygons it allows) draw none.
  Int64 strideLow = 0, strideHigh = 0;

  bool operator==(const SceneLines& o) const = default;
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
  // The scene lines of the last frame: a frame whose scene looks the same shares them, so that a run of many
  // frames keeps one copy of a scene that does not change.
  SceneLines lastScene_;
};

// Objects of the document in depth-first pre-order.
std::vector<BaseObject*> DocumentObjects(BaseDocument* doc);
// Takes down an output object and its children.
OutputShape DescribeOutput(const BaseObject* op);
// Polygons and splines of the scene (not the generators' outputs) for pictures: every polygon of meshes up to
// `maxPolygons` in all, else an even share of that budget per mesh, kept as every Nth polygon of each mesh that
// has more than its share (meshes with fewer keep all of theirs and leave the rest to the others).
SceneLines CollectSceneLines(BaseDocument* doc, Int64 maxPolygons = kMaxScenePolygons);
