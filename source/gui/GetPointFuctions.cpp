// The source-geometry collector: copies of the geometry of scene objects, each with the global matrix of the
// object it comes from, and the kind of each copy.
#include "GetPointFuctions.h"

#include "c4d_inexclude.h"
#include "c4d_mograph.h"
#include "c4d_particles.h"
#include "c4d_particlesystem.h"
#include "VantorelParams.h"

namespace {

// The rows of the admission table: what kind of geometry the walk has found.
enum class Found { Polygon, Spline, CachedLine, PlainLine };

// Does the filter admit the geometry? Updates the filter as admission fixes it.
bool Admit(Int32& filter, Found found) {
  switch (found) {
    case Found::Polygon:
      if (filter == SourceModeFilter::Auto) filter = SourceModeFilter::Polygons;
      return filter == SourceModeFilter::Polygons || filter == SourceModeFilter::All;
    case Found::Spline:
      if (filter == SourceModeFilter::Auto) filter = SourceModeFilter::Splines;
      return filter == SourceModeFilter::Splines || filter == SourceModeFilter::All;
    case Found::CachedLine:
      if (filter == SourceModeFilter::Auto) filter = SourceModeFilter::Splines;
      return filter == SourceModeFilter::Splines || filter == SourceModeFilter::All ||
             filter == SourceModeFilter::Lines;
    case Found::PlainLine:
      if (filter == SourceModeFilter::Auto || filter == SourceModeFilter::Splines) filter = SourceModeFilter::Lines;
      return filter == SourceModeFilter::Lines || filter == SourceModeFilter::All;
  }
  return false;
}

bool AdmitsSplines(Int32 filter) {
  return filter == SourceModeFilter::Auto || filter == SourceModeFilter::Splines || filter == SourceModeFilter::All;
}

bool AdmitsParticles(Int32 filter) {
  return filter == SourceModeFilter::Auto || filter == SourceModeFilter::All || filter == SourceModeFilter::Particles;
}

// Children are walked unless the object consumes them (input flag) or asks not to be entered.
bool MayDescend(const BaseObject* node) {
  return !(node->GetInfo() & OBJECT_INPUT) && !node->GetDataInstance()->GetBool(SOURCE_NO_DESCEND);
}

Bool ClosedState(const BaseObject* op) { return op->GetDataInstance()->GetBool(SPLINEOBJECT_CLOSED); }

void MarkClosed(BaseObject* op, Bool closed) { op->GetDataInstance()->SetBool(SOURCESETTINGS_SPLINE_CLOSED, closed); }

// Takes ownership of piece and appends it with its kind. The kind goes in only once the piece is in, so that the
// two lists stay the same length; a piece that cannot be stored is freed.
bool AppendPiece(BaseObject* piece, Int32 kind, Int32 settingsKind, BaseArray<BaseObject*>& clones,
                 BaseArray<Int32>& kinds, BaseContainer* settings) {
  if (!piece) return false;
  if (!clones.Append(piece)) {
    BaseObject::Free(piece);
    return false;
  }
  if (!kinds.Append(kind)) {
    clones.Erase(clones.GetCount() - 1);
    BaseObject::Free(piece);
    return false;
  }
  if (settings) settings->SetInt32(SOURCESETTINGS_KIND, settingsKind);
  return true;
}

// A copy of src without hierarchy, placed at mg.
bool AppendCopy(const BaseObject* src, const Matrix& mg, Int32 kind, Int32 settingsKind,
                BaseArray<BaseObject*>& clones, BaseArray<Int32>& kinds, BaseContainer* settings) {
  BaseObject* copy = src->GetClone(COPYFLAGS_NO_HIERARCHY);
  if (!copy) return false;
  copy->SetMg(mg);
  return AppendPiece(copy, kind, settingsKind, clones, kinds, settings);
}

// The line form of a spline at the detail the collector uses, or null.
LineObject* LineFormOf(BaseObject* op, BaseDocument* doc) {
  auto* spline = dynamic_cast<SplineObject*>(op);
  return spline ? spline->GetLineObject(doc, 1.0) : nullptr;
}

struct Walk {
  Int32& filter;
  BaseArray<BaseObject*>& clones;
  BaseArray<Int32>& kinds;
  BaseContainer* settings;
  Int32 splineMode;
  // Whether every piece the walk admitted was stored: false once one was lost for lack of memory.
  bool whole = true;

  // AppendCopy and AppendPiece into the walk's lists, noting a piece that was lost.
  void Copy(const BaseObject* src, const Matrix& mg, Int32 kind, Int32 settingsKind) {
    whole = AppendCopy(src, mg, kind, settingsKind, clones, kinds, settings) && whole;
  }
  void Piece(BaseObject* piece, Int32 kind, Int32 settingsKind) {
    whole = AppendPiece(piece, kind, settingsKind, clones, kinds, settings) && whole;
  }
  // Answers whether the walk of this node went into the node's own children.
  bool Run(BaseObject* node, Bool nodeOnly);
  bool RealSpline(BaseObject* node, SplineObject* real, Bool nodeOnly);
  void Cache(BaseObject* node, BaseObject* cache, SplineObject* real);
  void Plain(BaseObject* node);
};

bool Walk::Run(BaseObject* node, Bool nodeOnly) {
  // Following siblings after a generated cache are taken in this loop rather than by recursion, so a long chain of
  // siblings does not deepen the stack.
  while (node) {
    BaseObject* cache = node->GetCache();
    SplineObject* real = node->GetRealSpline();
    if (splineMode == 1 && real && AdmitsSplines(filter)) return RealSpline(node, real, nodeOnly);
    if (!cache) {
      Plain(node);
      if (nodeOnly) return false;
      if (MayDescend(node)) Run(node->GetDown(), false);
      for (BaseObject* s = node->GetNext(); s; s = s->GetNext()) {
        // A sibling whose own walk already went into its children is not entered a second time.
        const bool entered = Run(s, true);
        if (!entered && MayDescend(s)) Run(s->GetDown(), false);
      }
      return false;
    }
    Cache(node, cache, real);
    if (nodeOnly) return false;
    if (MayDescend(node)) Run(node->GetDown(), false);
    node = node->GetNext();
    nodeOnly = false;
  }
  return false;
}

bool Walk::RealSpline(BaseObject* node, SplineObject* real, Bool nodeOnly) {
  if (filter != SourceModeFilter::All) filter = SourceModeFilter::Splines;
  BaseObject* src = real;
  const Bool closed = ClosedState(real);
  if (HasActiveDeformer(node)) {
    if (BaseObject* cache = node->GetCache())
      src = cache->GetDeformCache() ? cache->GetDeformCache() : cache;
    else if (node->GetDeformCache())
      src = node->GetDeformCache();
  }
  MarkClosed(src, closed);
  Copy(src, node->GetMg(), SourceElementKind::Spline, SourceElementKind::Spline);
  bool entered = false;
  if (MayDescend(node)) {
    Run(node->GetDown(), false);
    entered = true;
  }
  if (!nodeOnly)
    for (BaseObject* s = node->GetNext(); s; s = s->GetNext()) Run(s, true);
  return entered;
}

void Walk::Cache(BaseObject* node, BaseObject* cache, SplineObject* real) {
  const Bool closed = splineMode == 2 && real ? ClosedState(real) : false;
  if (BaseObject* dc = cache->GetDeformCache()) {
    const Int32 type = dc->GetType();
    if (type == Ospline || type == Oline) {
      if (Admit(filter, type == Ospline ? Found::Spline : Found::CachedLine)) {
        MarkClosed(dc, (type == Ospline ? ClosedState(dc) : ClosedState(cache)) || closed);
        Copy(dc, dc->GetMg(), SourceElementKind::Spline, SourceElementKind::Spline);
      }
    } else if (type == Opolygon) {
      if (Admit(filter, Found::Polygon))
        Copy(dc, dc->GetMg(), SourceElementKind::Polygon, SourceElementKind::Polygon);
    }
  } else {
    switch (cache->GetType()) {
      case Ospline:
        if (Admit(filter, Found::Spline)) {
          MarkClosed(cache, ClosedState(cache));
          LineObject* lineForm = splineMode == 2 ? LineFormOf(cache, node->GetDocument()) : nullptr;
          if (lineForm) {
            // The line form stands in for the cache from here on; it is ours already, and has no children.
            lineForm->SetMg(cache->GetMg());
            Piece(lineForm, SourceElementKind::Spline, SourceElementKind::Spline);
            return;
          }
          Copy(cache, cache->GetMg(), SourceElementKind::Spline, SourceElementKind::Spline);
        }
        break;
      case Oline:
        if (Admit(filter, Found::CachedLine)) {
          MarkClosed(cache, closed);
          Copy(cache, cache->GetMg(), SourceElementKind::Line, SourceElementKind::Spline);
        }
        break;
      case Opolygon:
        if (Admit(filter, Found::Polygon))
          Copy(cache, cache->GetMg(), SourceElementKind::Polygon, SourceElementKind::Polygon);
        break;
      default:
        // A cache of another kind (a Null holding a generator's pieces): its whole hierarchy is walked.
        Run(cache, false);
        return;
    }
  }
  if (MayDescend(cache)) Run(cache->GetDown(), false);
}

void Walk::Plain(BaseObject* node) {
  switch (node->GetType()) {
    case Opolygon: {
      BaseObject* src = node->GetDeformCache() ? node->GetDeformCache() : node;
      if (Admit(filter, Found::Polygon))
        Copy(src, src->GetMg(), SourceElementKind::Polygon, SourceElementKind::Polygon);
      break;
    }
    case Ospline:
      if (Admit(filter, Found::Spline)) {
        if (splineMode == 1) {
          Copy(node, node->GetMg(), SourceElementKind::Spline, SourceElementKind::Spline);
        } else if (splineMode == 2) {
          if (LineObject* lineForm = LineFormOf(node, node->GetDocument())) {
            lineForm->SetMg(node->GetMg());
            Piece(lineForm, SourceElementKind::Spline, SourceElementKind::Spline);
          }
        }
      }
      break;
    case Oline:
      if (Admit(filter, Found::PlainLine))
        Copy(node, node->GetMg(), SourceElementKind::Line, SourceElementKind::Spline);
      break;
    default:
      break;
  }
}

// A MoGraph Matrix object is taken whole, children included, placed at the Matrix object's matrix: its deformed
// cache when it has one, else the object itself. Only an object whose data tag hands out clone data counts.
// False when the copy was lost for lack of memory.
bool CollectMatrixObject(BaseObject* source, BaseArray<BaseObject*>& clones, BaseArray<Int32>& kinds,
                         BaseContainer* settings) {
  BaseTag* dataTag = source->GetTag(ID_MOTAGDATA);
  if (!dataTag) return true;
  GetMoDataMessage request;
  const bool answered = dataTag->Message(MSG_GET_MODATA, &request) && request.modata;
  if (request.user_owned) MoData::Free(request.modata);
  if (!answered) return true;
  BaseObject* cache = source->GetCache();
  const BaseObject* src = cache && cache->GetDeformCache() ? cache->GetDeformCache() : source;
  BaseObject* copy = src->GetClone(COPYFLAGS_NONE);
  if (!copy) return false;
  copy->SetMg(source->GetMg());
  return AppendPiece(copy, SourceElementKind::MatrixClones, SourceElementKind::MatrixClones, clones, kinds, settings);
}

}  // namespace

ParticleGroup* ShownParticleGroup(BaseObject* source, BaseDocument* doc, ParticleSystem* system) {
  if (source->GetType() == Oparticlegroup) return dynamic_cast<ParticleGroup*>(source);
  if (BaseList2D* linked = source->GetDataInstance()->GetLink(PARTICLEGEOMETRY_GROUP, doc))
    return dynamic_cast<ParticleGroup*>(linked);
  BaseArray<ParticleGroup*> groups;
  if (system->GetParticleGroups(nullptr, groups, 0, false) < 1 || groups.IsEmpty()) return nullptr;
  return groups[0];
}

Bool HasActiveDeformer(BaseObject* op) {
  if (!op) return false;
  auto acts = [](const BaseObject* o) { return (o->GetInfo() & OBJECT_MODIFIER) && o->IsEnabled(); };
  for (BaseObject* q = op; q->GetUp(); q = q->GetUp()) {
    for (BaseObject* s = q->GetPred(); s; s = s->GetPred())
      if (acts(s)) return true;
    for (BaseObject* s = q->GetNext(); s; s = s->GetNext())
      if (acts(s)) return true;
  }
  for (BaseObject* c = op->GetDown(); c; c = c->GetNext())
    if (acts(c)) return true;
  return false;
}

Bool CollectHierarchyGeometry(BaseObject* node, Int32& filter, BaseArray<BaseObject*>& clones,
                              BaseArray<Int32>& kinds, BaseContainer* settings, Int32 splineMode, Bool nodeOnly) {
  Walk walk{filter, clones, kinds, settings, splineMode};
  walk.Run(node, nodeOnly);
  return walk.whole;
}

Bool CollectSourceGeometry(BaseObject* source, Int32 filter, BaseArray<BaseObject*>& clones, BaseArray<Int32>& kinds,
                           BaseContainer* settings, Int32 splineMode) {
  if (!source || !source->IsEnabled()) return true;
  const Int32 type = source->GetType();
  const BaseObject* cache = source->GetCache();
  // Particles shown as objects are taken from the objects of the cache by the walk.
  const bool withObjects = (type == Oparticle || type == Oparticlegeometry) && cache && cache->GetDown();

  if (type == Oparticle && !withObjects && AdmitsParticles(filter)) {
    if (!source->GetTag(Tparticle)) return true;
    return AppendCopy(source, source->GetMg(), SourceElementKind::Particles, SourceElementKind::Particles, clones,
                      kinds, settings);
  }
  if ((type == Oparticlegroup || (type == Oparticlegeometry && !withObjects)) && AdmitsParticles(filter)) {
    BaseDocument* doc = source->GetDocument();
    ParticleSystem* system = GetParticleSystem(doc);
    ParticleGroup* group = system ? ShownParticleGroup(source, doc, system) : nullptr;
    // The group copy keeps its own placement.
    if (!group) return true;
    return AppendPiece(group->GetClone(COPYFLAGS_NO_HIERARCHY), SourceElementKind::Particles,
                       SourceElementKind::Particles, clones, kinds, settings);
  }
  if (type == Omgmatrix && (filter == SourceModeFilter::Auto || filter == SourceModeFilter::Matrices ||
                            filter == SourceModeFilter::All)) {
    return CollectMatrixObject(source, clones, kinds, settings);
  }
  return CollectHierarchyGeometry(source, filter, clones, kinds, settings, splineMode, true);
}

Bool CollectSourceObjects(Int32 sourceGeo, BaseObject* op, BaseDocument* doc, const BaseContainer& bc,
                          BaseArray<BaseObject*>& clones, BaseArray<Int32>& kinds, BaseObject* terminator,
                          BaseObject* tagObject, Int32& selectionIndex) {
  Bool whole = true;
  auto collect = [&](BaseObject* source) {
    const Int before = clones.GetCount();
    whole = CollectSourceGeometry(source, SourceModeFilter::Polygons, clones, kinds, nullptr, 1) && whole;
    // Only a copy that this source made can carry the selection.
    if (source == tagObject && clones.GetCount() > before) selectionIndex = static_cast<Int32>(clones.GetCount() - 1);
  };
  if (sourceGeo == 1) {
    auto* list = static_cast<InExcludeData*>(bc.GetCustomDataType(vantorel::SourceObjects, ID_INEXCLUDE_DATATYPE));
    if (!list) return true;
    for (Int32 i = 0; i < list->GetObjectCount(); ++i) {
      auto* source = dynamic_cast<BaseObject*>(list->ObjectFromIndex(doc, i));
      if (!source || !source->IsEnabled() || source == op || source == terminator) continue;
      collect(source);
    }
    return whole;
  }
  if (!op) return true;
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext()) {
    if (!child->IsEnabled() || child == terminator) continue;
    collect(child);
  }
  return whole;
}
