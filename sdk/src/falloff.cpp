/*
 * Samples a field list for an object. PreSample reads the enabled layers into flat records,
 * evaluates each object layer's target so that its position is current, and precomputes values for
 * a block of positions. Sample answers from that block when index and point match, and otherwise
 * evaluates afresh. GetDirty hashes the layers and their targets so a caller can tell when to
 * sample again. A global flag makes Alloc, InitFalloff and PreSample fail.
 */
#include "c4d_falloff.h"

#include <algorithm>
#include <cstring>

#include "c4d_baseobject.h"
#include "c4d_nodedata.h"
#include "c4d_pointobject.h"

namespace {
bool g_fieldLibrary = true;
// How deep object layers may nest evaluations of objects that sample fields themselves.
constexpr int kMaxNestedEvaluations = 8;
// Counts nested evaluations on this thread, so an object layer whose target samples fields itself
// stops after eight levels.
thread_local int t_evaluationDepth = 0;

// Evaluates an object as the scene evaluation would: a generator builds its objects, a spline generator its
// contour; the result becomes the object's cache.
void EvaluateObject(BaseObject* obj, BaseDocument* doc) {
  ObjectData* data = obj->GetObjectData();
  if (!data || t_evaluationDepth >= kMaxNestedEvaluations) return;
  ++t_evaluationDepth;
  const Int32 info = obj->GetInfo();
  BaseObject* result = nullptr;
  if (info & OBJECT_GENERATOR) {
    HierarchyHelp hh;
    hh.SetDocument(doc);
    result = data->GetVirtualObjects(obj, &hh);
  }
  if (info & OBJECT_ISSPLINE) {
    BaseObject* contour = data->GetContour(obj, doc, 0.0, nullptr);
    // An object that is both a generator and a spline keeps the generator's result and frees the
    // contour.
    if (!result) result = contour;
    else BaseObject::Free(contour);
  }
  if (result && result != obj->GetCache()) obj->SetCache(result);
  --t_evaluationDepth;
}

const FieldList* FieldListOf(const GeData& d) {
  return static_cast<const FieldList*>(d.GetCustomDataType(ID_FIELDLIST_DATATYPE));
}

// FNV-1a over the bytes of values.
class Hash {
 public:
  template <typename T>
  void Add(const T& v) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    for (unsigned char b : bytes) h_ = (h_ ^ b) * 16777619u;
  }
  void Add(const Vector& v) { Add(v.x); Add(v.y); Add(v.z); }
  UInt32 Get() const { return h_; }

 private:
  UInt32 h_ = 2166136261u;
};
}  // namespace

void C4D_Falloff::SetLibraryAvailable(Bool available) { g_fieldLibrary = available; }
Bool C4D_Falloff::IsLibraryAvailable() { return g_fieldLibrary; }

C4D_Falloff* C4D_Falloff::Alloc() {
  if (!g_fieldLibrary) return nullptr;
  return new C4D_Falloff();
}

void C4D_Falloff::Free(C4D_Falloff*& falloff) {
  delete falloff;
  falloff = nullptr;
}

Bool C4D_Falloff::InitFalloff(const BaseContainer*, BaseDocument*, BaseObject*) {
  prepared_ = g_fieldLibrary;
  return prepared_;
}

Float C4D_Falloff::Evaluate(const std::vector<PreparedLayer>& layers, const Vector& p) {
  Float result = 0.0;
  // Runs from the last layer to the first, each one pulling the result toward its value by its
  // strength. Example: a last layer of 1.0 at strength 1 gives 1. A first layer of 0.0 at strength
  // 0.5 then gives 1 + (0 − 1)·0.5 = 0.5.
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    const PreparedLayer& l = *it;
    Float v = 0.0;
    switch (l.kind) {
      case FLconstant: v = l.value; break;
      case FLlinear: {
        const Vector axis = l.axis.GetNormalized();
        if (axis.IsZero()) continue;
        const Float d = Dot(p - l.origin, axis);
        // Distance along the axis over length, clamped: with length 100, a point 25 units past the
        // origin gives 0.25. A zero or negative length becomes a step at the origin plane.
        v = l.length > 0.0 ? Clamp(0.0, 1.0, d / l.length) : (d >= 0.0 ? 1.0 : 0.0);
        break;
      }
      case FLspherical:
      case FLobject: {
        if (!l.placed) continue;
        const Float d = (p - l.center).GetLength();
        // Falls linearly from 1 at the center to 0 at the radius: radius 100 and distance 40 give
        // 0.6. A radius of zero or less gives 1 only at the center itself.
        v = l.radius > 0.0 ? Clamp(0.0, 1.0, 1.0 - d / l.radius) : (d == 0.0 ? 1.0 : 0.0);
        break;
      }
      default: continue;
    }
    result += (v - result) * l.strength;
  }
  return result;
}

Bool C4D_Falloff::PreSample(BaseDocument* doc, BaseObject* op, const FieldInput& input, Int32) {
  sampled_ = false;
  layers_.clear();
  positions_.clear();
  values_.clear();
  if (!prepared_ || !g_fieldLibrary || !op) return false;
  GeData data;
  if (!op->GetParameter(DescID(ID_FALLOFF_FIELDS), data)) return false;
  const FieldList* list = FieldListOf(data);
  if (!list) return false;

  for (const FieldLayer* layer : list->GetLayers()) {
    if (!layer->IsEnabled()) continue;
    const BaseContainer* bc = layer->GetDataInstance();
    PreparedLayer l;
    l.kind = layer->GetType();
    l.strength = layer->GetStrength();
    l.value = bc->GetFloat(FIELDLAYER_VALUE);
    l.origin = bc->GetVector(FIELDLAYER_ORIGIN);
    l.axis = bc->GetVector(FIELDLAYER_AXIS);
    l.length = bc->GetFloat(FIELDLAYER_LENGTH);
    l.center = bc->GetVector(FIELDLAYER_CENTER);
    l.radius = bc->GetFloat(FIELDLAYER_RADIUS);
    // Only object layers start unplaced. They become placed when the link finds an object, whose
    // global position replaces the stored center; otherwise Evaluate skips them.
    l.placed = l.kind != FLobject;
    if (l.kind == FLobject) {
      if (auto* target = dynamic_cast<BaseObject*>(layer->GetLinkedObject(doc)._object)) {
        EvaluateObject(target, doc);
        l.center = target->GetMg().off;
        l.placed = true;
      }
    }
    layers_.push_back(l);
  }

  if (input._position) {
    for (Int i = 0; i < input._blockCount; ++i) {
      positions_.push_back(input._transform * input._position[i]);
      values_.push_back(Evaluate(layers_, positions_.back()));
    }
  }
  sampled_ = true;
  return true;
}

Bool C4D_Falloff::Sample(const Vector& p, Float* result, Bool, Float, FieldOutputRecord*, Int32 index) {
  if (!sampled_ || !result) return false;
  // The stored value is used only when the index is in range and the point equals the transformed
  // stored position exactly.
  if (index >= 0 && static_cast<size_t>(index) < positions_.size() && positions_[static_cast<size_t>(index)] == p)
    *result = values_[static_cast<size_t>(index)];
  else
    *result = Evaluate(layers_, p);
  return true;
}

Int32 C4D_Falloff::GetDirty(BaseDocument* doc, const BaseContainer* bc) const {
  if (!bc) return 0;
  const GeData* data = bc->GetDataPointer(ID_FALLOFF_FIELDS);
  const FieldList* list = data ? FieldListOf(*data) : nullptr;
  if (!list) return 0;
  Hash h;
  for (const FieldLayer* layer : list->GetLayers()) {
    h.Add(layer->GetType());
    const BaseContainer* lbc = layer->GetDataInstance();
    // Each parameter's type, float, vector and link serial are hashed whatever the value's type,
    // so a change to any of them changes the result.
    for (Int32 id : lbc->GetIds()) {
      const GeData* v = lbc->GetDataPointer(id);
      h.Add(id);
      h.Add(v->GetType());
      h.Add(v->GetFloat());
      h.Add(v->GetVector());
      if (const BaseLink* link = v->GetBaseLink()) h.Add(link->GetSerial());
    }
    // The target's matrix and data dirty count and its global position are hashed too, so moving
    // the target changes the result even when the layer's own parameters did not change.
    if (auto* target = dynamic_cast<BaseObject*>(layer->GetLinkedObject(doc)._object)) {
      h.Add(target->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA));
      h.Add(target->GetMg().off);
    }
  }
  return static_cast<Int32>(h.Get());
}
