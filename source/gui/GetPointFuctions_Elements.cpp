// Element point gathering: collected copies of scene geometry turned into point arrays by kind.
#include "GetPointFuctions_Elements.h"

#include <utility>

#include "GetPointFuctions.h"
#include "GetPointFuctions_Polygon.h"
#include "GetPointFuctions_SourceList.h"
#include "GetPointFuctions_Spline.h"
#include "c4d_mograph.h"
#include "c4d_particles.h"
#include "c4d_particlesystem.h"

namespace {

// The copies one collection made, freed when this goes.
struct Collected {
  // Filled in step by CollectSourceGeometry, one kind per copy at the same index; the destructor
  // frees every copy, also when the collection is skipped as unusable.
  BaseArray<BaseObject*> clones;
  BaseArray<Int32> kinds;
  ~Collected() {
    for (BaseObject*& op : clones) BaseObject::Free(op);
  }
  // The two lists are read by the same index, so when their counts differ the whole collection is
  // skipped rather than pairing a copy with the wrong kind.
  bool Usable() const { return clones.GetCount() == kinds.GetCount(); }
};

// Where gathered arrays go: each kept apart into the result, or every point into one merged array.
struct Gathered {
  PointArrayList& result;
  Bool separateArrays;
  // Grows across all Take calls of one gathering and is moved into the result only by Finish.
  PointArray merged;

  void Take(const PointArray& array) {
    if (separateArrays) {
      AppendPointArray(result, array);
      return;
    }
    for (const Vector& p : array) merged.Append(p);
  }
  // Call once, after the last Take: without separateArrays exactly one array is appended, even
  // when no point was taken.
  void Finish() {
    if (!separateArrays) AppendPointArray(result, std::move(merged));
  }
};

// Reads the living particles through the emitter's particle tag; their positions are mapped by
// toFrame alone, as world positions. A copy that is not a ParticleObject or has no particle tag
// gives no array; otherwise one array, possibly empty.
PointArrayList EmitterParticles(BaseObject* clone, const Matrix& toFrame) {
  PointArrayList result;
  auto* emitter = dynamic_cast<ParticleObject*>(clone);
  BaseTag* tag = clone->GetTag(Tparticle, 0);
  if (!emitter || !tag) return result;
  PointArray points;
  const Int32 count = emitter->GetParticleCount();
  for (Int32 j = 0; j < count; ++j) {
    const Particle* particle = emitter->GetParticleR(tag, j);
    if (particle && (particle->bits & PARTICLEFLAGS_ALIVE)) points.Append(toFrame * particle->off);
  }
  AppendPointArray(result, std::move(points));
  return result;
}

// Needs the document to reach its particle system; onlyThis true takes the shown group and the
// groups below it, never its following siblings.
PointArrayList GroupParticles(BaseObject* clone, BaseDocument* doc, const Matrix& toFrame) {
  PointArrayList result;
  if (!doc) return result;
  ParticleSystem* system = GetParticleSystem(doc);
  ParticleGroup* group = system ? ShownParticleGroup(clone, doc, system) : nullptr;
  if (!group) return result;
  PointArray points;
  CollectTPGroupParticlePositions(group, system, points, true);
  for (Vector& p : points) p = toFrame * p;
  AppendPointArray(result, std::move(points));
  return result;
}

PointArrayList MatrixClones(BaseObject* clone, const Matrix& toFrame) {
  PointArrayList result;
  BaseTag* tag = clone->GetTag(ID_MOTAGDATA, 0);
  if (!tag) return result;
  GetMoDataMessage request;
  // A failed request can still hand over data; it is freed when the request marks it as owned by
  // the caller.
  if (!tag->Message(MSG_GET_MODATA, &request) || !request.modata) {
    if (request.user_owned) MoData::Free(request.modata);
    return result;
  }
  MoData* data = request.modata;
  // Clone matrices are local to the Matrix object, so its global matrix comes first: a Matrix
  // object at world x 100, an identity frame and a clone offset of 10 in x give a point at x 110.
  const Matrix placed = toFrame * clone->GetMg();
  PointArray points;
  BaseObject* cache = clone->GetCache();
  BaseObject* deformed = cache ? cache->GetDeformCache() : nullptr;
  if (deformed) {
    // The deformed form holds four points per clone; the first of each four stands for the clone.
    const auto* p = static_cast<const Vector*>(deformed->GetTagDataR(Tpoint));
    // Integer division drops leftover points: ten points give two clones, points 0 and 4.
    const Int32 groups = p ? deformed->GetTagDataCount(Tpoint) / 4 : 0;
    for (Int32 j = 0; j < groups; ++j) points.Append(placed * p[4 * j]);
  } else {
    const Int32 count = data->GetCount();
    const Matrix* matrices = data->GetMatrixArray();
    const Int32* flags = data->GetFlagArray();
    // Data without a flag array disables no clone.
    for (Int32 j = 0; matrices && j < count; ++j)
      if (!flags || (flags[j] & MOGENFLAG_CLONE_ON)) points.Append(placed * matrices[j].off);
  }
  AppendPointArray(result, std::move(points));
  if (request.user_owned) MoData::Free(request.modata);
  return result;
}

}  // namespace

// The loop steps to the first child and clears onlyThis, and each level recurses into its next
// sibling: for group A with next B and child C, A's particles come first, then the walk of B
// (unless onlyThis), then C and C's siblings.
void CollectTPGroupParticlePositions(ParticleGroup* group, ParticleSystem* system, BaseArray<Vector>& positions,
                                     Bool onlyThis) {
  // Without a system nothing is appended, whatever the group.
  if (!system) return;
  for (ParticleGroup* g = group; g; g = g->GetDown(), onlyThis = false) {
    for (const ParticleNode* node = g->GetFirstNode(); node; node = node->GetNext()) {
      const Int32 id = node->GetParticleId();
      if (system->Alive(id)) positions.Append(system->Position(id));
    }
    if (!onlyThis) CollectTPGroupParticlePositions(g->GetNext(), system, positions, false);
  }
}

PointArrayList GetElementPointsOfClone(BaseObject* clone, Int32 kind, BaseDocument* doc, Int32 elementMode,
                                       Bool separateArrays, const Matrix& frameMatrix) {
  PointArrayList result;
  if (!clone) return result;
  // The particle and Matrix helpers take this inverse, while the polygon, spline and line readers
  // take frameMatrix itself.
  const Matrix toFrame = ~frameMatrix;
  switch (kind) {
    case SourceElementKind::Particles:
      // Particle copies are told apart by object type; any other type under this kind gives
      // nothing.
      if (clone->GetType() == Oparticle) return EmitterParticles(clone, toFrame);
      if (clone->GetType() == Oparticlegroup || clone->GetType() == Oparticlegeometry)
        return GroupParticles(clone, doc, toFrame);
      return result;
    case SourceElementKind::MatrixClones:
      if (clone->GetType() == Omgmatrix) return MatrixClones(clone, toFrame);
      // The deformed form of a Matrix object: its points, then the points of the element mode.
      GetPolygonObjectElementPositions(clone, PolygonPointMode::AllPoints, frameMatrix, result);
      GetPolygonObjectElementPositions(clone, elementMode, frameMatrix, result);
      return result;
    case SourceElementKind::Spline:
      GetSplineElementPositions(clone, result, separateArrays, frameMatrix, elementMode);
      return result;
    case SourceElementKind::Line:
      // The line reader also receives the copy's own global matrix, next to the frame.
      GetLineElementPositions(clone, result, frameMatrix, clone->GetMg(), separateArrays, elementMode);
      return result;
    case SourceElementKind::Polygon:
      GetPolygonObjectElementPositions(clone, elementMode, frameMatrix, result);
      return result;
    default:
      return result;
  }
}

PointArrayList GetElementPointsOfObject(BaseObject* source, BaseObject* frameObject, BaseDocument* doc,
                                        Bool separateArrays, BaseContainer settings) {
  PointArrayList result;
  const Int32 splineMode = settings.GetInt32(SourceSettingsTag::TagSplineMode);
  Collected collected;
  // The return value is not checked; a lost copy shows only as unequal list counts, which Usable
  // catches. Null settings means no kind code is written anywhere.
  CollectSourceGeometry(source, SourceModeFilter::Auto, collected.clones, collected.kinds, nullptr, splineMode);
  Gathered gathered{result, separateArrays, {}};
  if (collected.Usable()) {
    // Without a frame object the identity matrix leaves the points in world space.
    const Matrix frameMatrix = frameObject ? frameObject->GetMg() : Matrix();
    for (Int i = 0; i < collected.clones.GetCount(); ++i) {
      // Element mode 0 for every kind: polygon copies add no array.
      const PointArrayList arrays =
          GetElementPointsOfClone(collected.clones[i], collected.kinds[i], doc, 0, separateArrays, frameMatrix);
      for (const PointArray& array : arrays) gathered.Take(array);
    }
  }
  gathered.Finish();
  return result;
}

PointArrayList GetElementPointsOfList(const InExcludeData* list, BaseObject* owner, BaseDocument* doc,
                                      Bool separateArrays, PointArrayList* shownPoints, BaseArray<Bool>* shownChecked) {
  PointArrayList result;
  // Runs before the null checks below, so it is reached even when list or owner is null.
  UpdateSourceTagNames(owner, list);
  // Both reports are emptied before any early return, so a caller never sees stale entries.
  if (shownPoints) shownPoints->Reset();
  if (shownChecked) shownChecked->Reset();
  const bool reportShown = shownPoints && shownChecked;
  if (!list || !owner) return result;

  for (Int32 i = 0; i < list->GetObjectCount(); ++i) {
    const BaseContainer* data = list->GetData(i);
    const Bool checked = data && data->GetBool(SOURCELIST_ENTRY_CHECKED);
    auto* op = dynamic_cast<BaseObject*>(list->ObjectFromIndex(doc, i));
    const Int32 flags = list->GetFlags(i);
    // Entries without the used flag, objects that are disabled, missing or the owner itself are
    // skipped before any tag is searched.
    if (!op || !(flags & SOURCELIST_FLAG_USED) || op == owner || !op->GetDeformMode()) continue;

    // The first settings tag on the owner whose link names this object governs it; an entry with
    // no such tag is skipped.
    BaseTag* tag = nullptr;
    for (BaseTag* t = owner->GetFirstTag(); t && !tag; t = t->GetNext())
      if (t->GetType() == SourceSettingsTag::Type &&
          t->GetDataInstance()->GetLink(SourceSettingsTag::TagSourceLink, doc) == op)
        tag = t;
    if (!tag) continue;

    BaseContainer* settings = tag->GetDataInstance();
    const Int32 splineMode = settings->GetInt32(SourceSettingsTag::TagSplineMode);
    const Int32 polygonMode = settings->GetInt32(SourceSettingsTag::TagPolygonMode);
    Collected collected;
    // Passing the tag's container lets the collection write the kind code of what it found into
    // the tag.
    CollectSourceGeometry(op, SourceModeFilter::Auto, collected.clones, collected.kinds, settings, splineMode);
    // A fresh Gathered per entry: without separateArrays each gathered entry adds its own single
    // array rather than one for the whole list.
    Gathered gathered{result, separateArrays, {}};
    if (collected.Usable()) {
      const Matrix frameMatrix = owner->GetMg();
      for (Int c = 0; c < collected.clones.GetCount(); ++c) {
        const Int32 kind = collected.kinds[c];
        // Polygon copies use the tag's polygon mode, splines and lines its spline mode, every
        // other kind 0; for example a Polygon copy with TagPolygonMode 3 gives its face centres.
        const Int32 mode = kind == SourceElementKind::Polygon ? polygonMode
                           : kind == SourceElementKind::Spline || kind == SourceElementKind::Line ? splineMode
                                                                                                   : 0;
        const PointArrayList arrays =
            GetElementPointsOfClone(collected.clones[c], kind, doc, mode, separateArrays, frameMatrix);
        for (const PointArray& array : arrays) {
          gathered.Take(array);
          // The two reports keep one entry per shown array: a state goes in only with its array.
          if (reportShown && (flags & SOURCELIST_FLAG_SHOWN) && AppendPointArray(*shownPoints, array) &&
              !shownChecked->Append(checked))
            shownPoints->Erase(shownPoints->GetCount() - 1);
        }
      }
    }
    // Closes this entry's gathering, also when its collection was unusable, so the entry still
    // adds its empty merged array.
    gathered.Finish();
  }
  return result;
}
