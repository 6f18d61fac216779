/*
 * Evaluates a built document one frame at a time and gathers what the pictures draw. Evaluate sets
 * the time, rebuilds the caches of enabled primitives, and has each object that carries object
 * data produce its output. It then records each such object's draw calls as guides and collects
 * scene polygons and splines in world space. SceneEvaluator keeps one record per object: whether
 * it has been evaluated and the data dirty count at that time, so that unchanged objects keep
 * their caches between frames.
 */
#include "scene_eval.h"

#include <algorithm>

#include "c4d_basedraw.h"
#include "c4d_primitives.h"
#include "c4d_smoothingtag.h"

namespace {
// Lists objects in pre-order: each object, then its whole subtree, then its next sibling.
void Walk(BaseObject* op, std::vector<BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    out.push_back(op);
    Walk(op->GetDown(), out);
  }
}

// Adds every `stride`th polygon of the mesh (the first, the stride + 1st, ...); none for a stride of 0.
void AddPolygons(const PolygonObject* poly, Int64 stride, SceneLines& lines) {
  if (stride < 1) return;
  const Matrix mg = poly->GetMg();
  const auto& pts = poly->Points();
  const auto& polys = poly->Polygons();
  const Int32 n = static_cast<Int32>(pts.size());
  for (size_t i = 0; i < polys.size(); i += static_cast<size_t>(stride)) {
    const CPolygon& p = polys[i];
    const Int32 corners[4] = {p.a, p.b, p.c, p.d};
    Vector outline[4];
    Int32 count = 0;
    for (Int32 k = 0; k < (p.IsTriangle() ? 3 : 4); ++k) {
      // Stops at the first corner outside the point array, so a polygon with a bad index keeps
      // only the corners before it.
      if (corners[k] < 0 || corners[k] >= n) break;
      outline[count++] = mg * pts[corners[k]];
    }
    // Outlines with fewer than three valid corners are dropped.
    if (count >= 3) lines.polygons.Add(std::span<const Vector>(outline, count));
  }
}

void AddSpline(SplineObject* sp, SceneLines& lines) {
  const Matrix mg = sp->GetMg();
  const auto& pts = sp->Points();
  std::vector<Segment> segments = sp->Segments();
  // A spline with points but no segments is treated as one segment that covers all of its points.
  if (segments.empty() && !pts.empty()) segments.push_back(Segment{static_cast<Int32>(pts.size()), sp->IsClosed()});
  size_t at = 0;
  std::vector<Vector> line;
  for (const Segment& s : segments) {
    line.clear();
    // Points are taken in sequence across segments. Segment counts larger than the points left
    // simply stop at the last point.
    for (Int32 k = 0; k < s.cnt && at < pts.size(); ++k) line.push_back(mg * pts[at++]);
    // Closing repeats the first point. Lines of two points or fewer stay open.
    if ((s.closed || sp->IsClosed()) && line.size() > 2) line.push_back(line.front());
    if (!line.empty()) lines.splines.Add(line);
  }
}
}  // namespace

std::vector<BaseObject*> DocumentObjects(BaseDocument* doc) {
  std::vector<BaseObject*> out;
  if (doc) Walk(doc->GetFirstObject(), out);
  return out;
}

OutputShape DescribeOutput(const BaseObject* op) {
  OutputShape s;
  if (!op) return s;
  s.type = op->GetType();
  s.mg = op->GetMg();
  if (auto* sp = dynamic_cast<const SplineObject*>(op)) {
    s.kind = OutputShape::Kind::Spline;
    s.points = sp->Points();
    for (Int32 i = 0; i < sp->GetSegmentCount(); ++i) s.segments.push_back(sp->GetSegmentR()[i].cnt);
    s.closed = sp->IsClosed();
    ObjectColorProperties colour;
    sp->GetColorProperties(&colour);
    s.color = colour.color;
    s.useColor = colour.usecolor;
  } else {
    s.kind = op->GetType() == Onull ? OutputShape::Kind::Null : OutputShape::Kind::Other;
  }
  // Children are described recursively in sibling order, so the shape mirrors the output
  // hierarchy.
  for (const BaseObject* c = op->GetDown(); c; c = c->GetNext()) s.children.push_back(DescribeOutput(c));
  return s;
}

SceneLines CollectSceneLines(BaseDocument* doc, Int64 maxPolygons) {
  SceneLines lines;
  std::vector<const PolygonObject*> meshes;
  for (BaseObject* op : DocumentObjects(doc)) {
    // Disabled objects contribute neither polygons nor splines.
    if (!op->GetDeformMode()) continue;
    if (auto* poly = dynamic_cast<PolygonObject*>(op)) meshes.push_back(poly);
    else if (auto* sp = dynamic_cast<SplineObject*>(op)) AddSpline(sp, lines);
    else if (IsPrimitiveType(op->GetType())) {
      // A primitive counts through its cache, and only when that cache is a polygon object.
      if (auto* cache = dynamic_cast<PolygonObject*>(op->GetCache())) meshes.push_back(cache);
    }
  }
  // The budget is shared out from the smallest mesh up: one that needs no more than an even share of what is
  // left keeps every polygon, a larger one every Nth polygon so that it stays within its share.
  std::vector<size_t> order(meshes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto count = [&](size_t i) { return static_cast<Int64>(meshes[i]->Polygons().size()); };
  // The stable sort keeps document order among meshes of equal size.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return count(a) < count(b); });
  std::vector<Int64> strides(meshes.size(), 1);
  Int64 budget = std::max<Int64>(maxPolygons, 0);
  for (size_t k = 0; k < order.size(); ++k) {
    const size_t i = order[k];
    // Example with a budget of 1000 and meshes of 100, 500 and 2000 polygons. The mesh of 100
    // keeps all (share 333, 900 left). The mesh of 500 gets a share of 450 and a stride of 2,
    // drawing 250 with 650 left. The mesh of 2000 gets a stride of 4 and draws 500.
    const Int64 n = count(i), share = budget / static_cast<Int64>(order.size() - k);
    // Counts every polygon of every mesh, drawn or not.
    lines.scenePolygons += n;
    if (n <= share) {
      budget -= n;
      continue;
    }
    if (share < 1) {
      // A stride of 0 makes AddPolygons draw nothing from this mesh.
      strides[i] = 0;
      continue;
    }
    const Int64 stride = (n + share - 1) / share;
    strides[i] = stride;
    // Subtracts what AddPolygons will actually draw, ceil(n / stride), so that unused share passes
    // on to the larger meshes.
    budget -= (n + stride - 1) / stride;
    lines.strideLow = lines.strideLow == 0 ? stride : std::min(lines.strideLow, stride);
    lines.strideHigh = std::max(lines.strideHigh, stride);
  }
  for (size_t i = 0; i < meshes.size(); ++i) AddPolygons(meshes[i], strides[i], lines);
  return lines;
}

void SceneEvaluator::SetFrame(Int32 frame) { doc_->SetTime(BaseTime(frame, doc_->GetFps())); }

void SceneEvaluator::BuildCaches() {
  for (BaseObject* op : DocumentObjects(doc_)) {
    if (!IsPrimitiveType(op->GetType())) continue;
    // Records are kept by object pointer, and a record is created the first time an object is
    // seen.
    Record& r = records_[op];
    if (!op->GetDeformMode()) {
      // A disabled generator holds no cache.
      if (op->GetCache()) {
        op->SetCache(nullptr);
        op->SetDirty(DIRTYFLAGS_CACHE);
      }
      // Resetting the record forces a rebuild once the primitive is enabled again.
      r.evaluated = false;
      continue;
    }
    const UInt32 dirty = op->GetDirty(DIRTYFLAGS_DATA);
    // The mesh is reused while the data dirty count is unchanged and the cache is still present.
    if (r.evaluated && r.dataDirty == dirty && op->GetCache()) continue;
    PolygonObject* mesh = BuildPrimitiveMesh(op);
    // The primitive's smoothing applies to the surface it generates.
    if (mesh) {
      BaseTag* last = nullptr;
      for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) {
        if (t->GetType() != Tsmoothing) continue;
        BaseTag* copy = t->GetClone();
        mesh->InsertTag(copy, last);
        last = copy;
      }
    }
    op->SetCache(mesh);
    op->SetDirty(DIRTYFLAGS_CACHE);
    r.evaluated = true;
    // Stores the count after the rebuild for comparison on the next frame.
    r.dataDirty = op->GetDirty(DIRTYFLAGS_DATA);
  }
}

void SceneEvaluator::EvaluateGenerator(BaseObject* op, GeneratorFrame* out) {
  ObjectData* data = op->GetObjectData();
  // The objects that the last output was made from are compared before the dirty check runs.
  const bool dependenciesChanged = !op->CompareDependenceList();
  data->CheckDirty(op, doc_);
  Record& r = records_[op];
  // Rebuilds on the first evaluation, on a data change, or when the objects the last output came
  // from have changed.
  const bool dirty = !r.evaluated || op->GetDirty(DIRTYFLAGS_DATA) != r.dataDirty || dependenciesChanged;
  if (dirty) {
    HierarchyHelp hh;
    hh.SetDocument(doc_);
    // A disabled generator is asked for no virtual objects: what it shows is its contour, which it answers
    // empty.
    BaseObject* virtualObjects = op->GetDeformMode() ? data->GetVirtualObjects(op, &hh) : nullptr;
    // The contour is always requested, even when virtual objects will replace it.
    SplineObject* contour = data->GetContour(op, doc_, 1.0, nullptr);
    // The object keeps one output as its cache: the virtual objects when there are any, else the contour. A
    // virtual-objects answer that is the existing cache stays as it is.
    if (virtualObjects) {
      if (virtualObjects != op->GetCache()) op->SetCache(virtualObjects);
      if (contour) {
        BaseObject* unused = contour;
        BaseObject::Free(unused);
      }
    } else {
      op->SetCache(contour);
    }
    r.evaluated = true;
    r.dataDirty = op->GetDirty(DIRTYFLAGS_DATA);
  }
  if (!out) return;
  out->name = op->GetName().GetStd();
  out->mg = op->GetMg();
  out->rebuilt = dirty;
  // Describes whatever cache the object holds now, which may be the one kept from an earlier
  // frame. A null cache gives a default shape.
  out->output = DescribeOutput(op->GetCache());
}

void SceneEvaluator::EvaluateGenerators(std::vector<GeneratorFrame>* out) {
  for (BaseObject* op : DocumentObjects(doc_)) {
    if (!op->GetObjectData()) continue;
    GeneratorFrame frame;
    // Each object that carries object data is evaluated even when out is null, so caches stay
    // current.
    EvaluateGenerator(op, out ? &frame : nullptr);
    if (out) out->push_back(std::move(frame));
  }
}

void SceneEvaluator::DrawGenerators(std::vector<GeneratorFrame>* out) {
  size_t k = 0;
  for (BaseObject* op : DocumentObjects(doc_)) {
    if (!op->GetObjectData()) continue;
    BaseDraw view;
    DrawObjectPasses(op, &view);
    // The k-th frame is paired with the k-th object that carries object data. This pairing relies
    // on the same walk and filter that EvaluateGenerators uses.
    if (!out || k >= out->size()) continue;
    GeneratorFrame& frame = (*out)[k++];
    for (const DrawCall& c : view.GetCalls()) {
      // A handle is stored as a mark whose two ends are the same point. Draw calls of other kinds
      // are dropped.
      if (c.kind == DrawCall::Kind::Handle) frame.guides.push_back({GuideMark::Kind::Handle, c.worldA, c.worldA, c.color});
      else if (c.kind == DrawCall::Kind::Line) frame.guides.push_back({GuideMark::Kind::Line, c.worldA, c.worldB, c.color});
    }
  }
}

FrameResult SceneEvaluator::Evaluate(Int32 frame) {
  FrameResult result;
  result.frame = frame;
  SetFrame(frame);
  // Caches are built before generators are evaluated and scene lines are collected, so both see
  // this frame's primitive meshes.
  BuildCaches();
  EvaluateGenerators(&result.generators);
  DrawGenerators(&result.generators);
  result.scene = CollectSceneLines(doc_);
  // When the scene lines equal the last frame's, the result takes the stored copy; otherwise the
  // stored copy is replaced.
  if (result.scene == lastScene_) result.scene = lastScene_;
  else lastScene_ = result.scene;
  return result;
}
