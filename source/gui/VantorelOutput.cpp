// Spline output: hands the traced paths to the host as one spline, or in explode mode as a Null of splines.
#include <limits>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "lib_geom.h"
#include "VantorelNoThrow.h"
#include "VantorelOwned.h"

namespace {
using namespace vantorel;

constexpr UInt32 kDependenceFlags = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA;
constexpr Int32 kOrientationMatrix = 7;
constexpr Int32 kKeepSingleSegment = 1;
constexpr Int32 kKeepAllSegments = 2;
constexpr Vector kParkingStep(0.0, 0.1, 0.0);

enum ColorizeMode : Int32 { kColorizeNone = 0, kColorizeRandom = 1, kColorizeGreyscale = 2, kColorizeFromMatrix = 3 };

void FreeObject(BaseObject* op) { BaseObject::Free(op); }

// An empty spline, told that it is complete.
SplineObject* EmptySpline() {
  SplineObject* spline = SplineObject::Alloc(0, SPLINETYPE_LINEAR);
  if (spline) spline->Message(MSG_UPDATE);
  return spline;
}

// Writes the path's points from dest on, in reverse order when asked.
void CopyPoints(const Path& path, Bool reverse, Vector* dest) {
  const Int count = path.GetCount();
  for (Int i = 0; i < count; ++i) dest[i] = reverse ? path[count - 1 - i] : path[i];
}

// The closed flag and, when interpolation is enabled, the interpolation settings of the generator.
void CopySplineSettings(const BaseContainer* bc, SplineObject* spline) {
  BaseContainer* dest = spline->GetDataInstance();
  dest->SetBool(SplineClosed, bc->GetBool(CloseSpline));
  if (!bc->GetBool(EnableInterpolation)) return;
  dest->SetInt32(SplineType, bc->GetInt32(SplineType));
  dest->SetInt32(IntermediatePoints, bc->GetInt32(IntermediatePoints));
  dest->SetInt32(IntermediateNumber, bc->GetInt32(IntermediateNumber));
  dest->SetFloat(IntermediateAngle, bc->GetFloat(IntermediateAngle));
  dest->SetFloat(IntermediateMaxLength, bc->GetFloat(IntermediateMaxLength));
}

void CopyColor(const BaseObject* from, BaseObject* to) {
  ObjectColorProperties color;
  from->GetColorProperties(&color);
  to->SetColorProperties(&color);
}

// The clone colours of the linked Matrix object, for From Matrix colouring. Frees the clone data when the
// host hands it over to us.
class MatrixColors {
 public:
  MatrixColors(const BaseContainer* bc, BaseDocument* doc) {
    BaseObject* matrix = bc->GetObjectLink(EmitterMatrixLink, doc);
    if (!matrix || matrix->GetType() != Omgmatrix || bc->GetInt32(Orientation) != kOrientationMatrix) return;
    BaseTag* tag = matrix->GetTag(ID_MOTAGDATA);
    if (!tag || !matrix->GetDeformMode()) return;
    const Bool answered = tag->Message(MSG_GET_MODATA, &request_);
    if (!answered || !request_.modata) return;
    colors_ = request_.modata->GetColorArray();
    count_ = colors_ ? request_.modata->GetCount() : 0;
  }
  ~MatrixColors() {
    if (request_.user_owned && request_.modata) MoData::Free(request_.modata);
  }
  MatrixColors(const MatrixColors&) = delete;
  MatrixColors& operator=(const MatrixColors&) = delete;

  // The colour of clone j, black beyond the clones.
  Vector Get(Int j) const { return j >= 0 && j < count_ ? colors_[j] : Vector(); }

 private:
  GetMoDataMessage request_;
  const Vector* colors_ = nullptr;
  Int32 count_ = 0;
};

// One output request that builds: unless the output is handed over whole (Delivered(), and neither the build nor
// the output was cut short), the generator forgets the build, whichever way the request is left. An output made
// in part may still be handed over, but the next check asks for it again: a needless rebuild costs time, a
// missed one shows a wrong picture.
class OutputRequest {
 public:
  explicit OutputRequest(QPXVantorel& gen) : gen_(gen) { gen_.buildCutShort = false; }
  ~OutputRequest() {
    if (!delivered_ || gen_.buildCutShort) gen_.ForgetLastBuild();
  }
  OutputRequest(const OutputRequest&) = delete;
  OutputRequest& operator=(const OutputRequest&) = delete;
  template <typename T>
  T* Delivered(T* output) {
    delivered_ = output != nullptr;
    return output;
  }

 private:
  QPXVantorel& gen_;
  bool delivered_ = false;
};
}  // namespace

PathList QPXVantorel::ProducePaths(BaseObject* op, BaseDocument* doc) { return BuildPaths(op, doc); }

SplineObject* QPXVantorel::GetContour(BaseObject* op, BaseDocument* doc, Float lod, BaseThread* bt) {
  return vantorel::AnswerOrFailure(static_cast<SplineObject*>(nullptr), [&]() -> SplineObject* {
    (void)lod;
    (void)bt;
    if (!op) return nullptr;
    // Without a document there is nothing to build from: the neutral output is an empty spline.
    if (!doc) return EmptySpline();
    const BaseContainer* bc = op->GetDataInstance();
    if (bc->GetBool(ExplodeSegments)) return nullptr;  // the virtual-objects request makes the output
    if (!op->GetDeformMode()) return EmptySpline();

    OutputRequest request(*this);
    PathList paths = ProducePaths(op, doc);
    BaseObject* result = BuildSplineFromPaths(op, paths, bc, doc);
    if (auto* spline = dynamic_cast<SplineObject*>(result)) return request.Delivered(spline);
    // Explode mode was switched on while the paths were built: the contour has nothing to answer.
    FreeObject(result);
    return nullptr;
  });
}

BaseObject* QPXVantorel::GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) {
  return vantorel::AnswerOrFailure(static_cast<BaseObject*>(nullptr), [&]() -> BaseObject* {
    if (!op) return nullptr;
    BaseDocument* doc = op->GetDocument();
    if (!doc) return BaseObject::Alloc(Onull);
    const BaseContainer* bc = op->GetDataInstance();

    // The objects whose changes the host must rebuild the generator for, and which it shows in their place.
    op->NewDependenceList();
    if (bc->GetInt32(SourceGeo) == 0) {
      for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
        op->AddDependence(hh, child, kDependenceFlags);
    }
    if (BaseObject* matrix = bc->GetObjectLink(EmitterMatrixLink, doc)) op->AddDependence(hh, matrix, kDependenceFlags);
    op->TouchDependenceList();

    if (!bc->GetBool(ExplodeSegments)) return nullptr;
    // The check has consumed a change already, but the scan still sees it until a build stores the generator's
    // dirty count, so a stale cache is never handed back.
    const Bool changed = ScanForChanges(op, doc);
    if (!changed && op->GetCache()) return op->GetCache();

    OutputRequest request(*this);
    PathList paths = ProducePaths(op, doc);
    return request.Delivered(BuildSplineFromPaths(op, paths, bc, doc));
  });
}

BaseObject* QPXVantorel::BuildSplineFromPaths(BaseObject* op, PathList& pathList, const BaseContainer* bc,
                                              BaseDocument* doc) {
  if (!op || !bc) return nullptr;
  const Bool reverse = bc->GetBool(ReverseSpline);

  if (!bc->GetBool(ExplodeSegments)) {
    const Int32 onTermination = bc->GetInt32(OnTermination);
    const Vector parking = bc->GetVector(ParkingPosition);

    // Count segments and points; with Keep All Segments an empty path becomes a short segment at the parking
    // position.
    Int64 total = 0;
    Int32 segments = 0;
    for (Path& path : pathList) {
      if (path.IsEmpty()) {
        if (onTermination != kKeepAllSegments) continue;
        if (!path.Append(parking) || !path.Append(parking + kParkingStep)) {
          // No memory for the stand-in segment: the path stays empty and the output is cut short.
          path.Flush();
          buildCutShort = true;
          continue;
        }
      }
      ++segments;
      total += path.GetCount();
    }
    if (total > std::numeric_limits<Int32>::max()) return nullptr;  // more points than a spline can hold

    // The spline is ours until it is complete: a step that fails on the way frees it.
    Owned<SplineObject> spline(SplineObject::Alloc(static_cast<Int32>(total), SPLINETYPE_LINEAR));
    if (!spline) return nullptr;
    if (!spline->ResizeObject(static_cast<Int32>(total), segments)) return nullptr;
    if (total == 0 && onTermination == kKeepSingleSegment) {
      // Nothing was traced: a single point at the parking position stands for the output.
      spline.reset();
      Owned<SplineObject> single(SplineObject::Alloc(1, SPLINETYPE_LINEAR));
      if (!single) return nullptr;
      single->GetPointW()[0] = parking;
      single->Message(MSG_UPDATE);
      return single.release();
    }

    Vector* points = spline->GetPointW();
    Segment* segmentCounts = spline->GetSegmentW();
    Int64 at = 0;
    Int32 segment = 0;
    for (const Path& path : pathList) {
      if (path.IsEmpty()) continue;
      CopyPoints(path, reverse, points + at);
      at += path.GetCount();
      segmentCounts[segment++].cnt = static_cast<Int32>(path.GetCount());
    }

    CopyColor(op, spline.get());
    CopySplineSettings(bc, spline.get());
    spline->Message(MSG_UPDATE);
    return spline.release();
  }

  // Explode mode: a Null with one spline per path that has points. The Null and each spline not yet under it
  // are ours until the group is complete.
  const MatrixColors matrixColors(bc, doc);
  Owned<BaseObject> group(BaseObject::Alloc(Onull));
  if (!group || pathList.IsEmpty()) return group.release();

  const Int32 colorize = bc->GetInt32(Colorize);
  // The colour sequence runs on from path to path; only paths that make a spline draw from it.
  Int64 colorState = static_cast<Int32>(static_cast<UInt32>(bc->GetInt32(ColorizeSeed)) +
                                        static_cast<UInt32>(bc->GetInt32(Seed)));
  const BaseTag* tagToCopy = dynamic_cast<const BaseTag*>(bc->GetLink(TagToSegments, doc));
  // The clone that path j came from, as the build recorded it for its emitter; a path that the build recorded no
  // clone for (paths put in place without a build) takes the clone with its own index.
  const auto cloneOfPath = [this](Int j) -> Int { return j < emitterClones.GetCount() ? emitterClones[j] : j; };

  for (Int j = 0; j < pathList.GetCount(); ++j) {
    const Path& path = pathList[j];
    if (path.IsEmpty()) continue;
    if (path.GetCount() > std::numeric_limits<Int32>::max()) continue;
    const Int32 count = static_cast<Int32>(path.GetCount());
    // A spline, or a copy of the tag, that memory cannot be had for is left out, and the output is cut short.
    Owned<SplineObject> spline(SplineObject::Alloc(count, SPLINETYPE_LINEAR));
    if (!spline || !spline->ResizeObject(count, 0)) {
      buildCutShort = true;
      continue;
    }
    CopyPoints(path, reverse, spline->GetPointW());

    if (tagToCopy) {
      if (BaseTag* copy = tagToCopy->GetClone(0)) spline->InsertTag(copy);
      else buildCutShort = true;
    }

    if (colorize == kColorizeNone) {
      CopyColor(op, spline.get());
    } else {
      ObjectColorProperties color;
      color.usecolor = 2;  // always
      color.xray = false;
      switch (colorize) {
        case kColorizeRandom: {
          const Float d1 = RandomNext01(colorState);
          const Float d2 = RandomNext01(colorState);
          const Float d3 = RandomNext01(colorState);
          color.color = Vector(d3, d2, d1);
          break;
        }
        case kColorizeGreyscale: {
          const Float v = RandomNext01(colorState);
          color.color = Vector(v, v, v);
          break;
        }
        case kColorizeFromMatrix: color.color = matrixColors.Get(cloneOfPath(j)); break;
        default: color.color = Vector(); break;
      }
      spline->SetColorProperties(&color);
    }

    CopySplineSettings(bc, spline.get());
    spline->Message(MSG_UPDATE);
    spline.release()->InsertUnder(group.get());
  }
  return group.release();
}
