#include "c4d_raycollider.h"

#include <dirent.h>
#include <embree3/rtcore.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "c4d_general.h"
#include "c4d_neighbor.h"
#include "c4d_smoothingtag.h"
#include "out_of_memory.h"

namespace {

// What each worker thread of Embree's task system (TBB) takes: a stack of 4 MiB and, once it allocates, an
// allocator arena of its own, for which the C library reserves 64 MiB of address space.
constexpr size_t kWorkerStackBytes = size_t(4) << 20;
constexpr unsigned long long kWorkerAddressSpace = kWorkerStackBytes + (size_t(64) << 20);

// The threads of this process that the system counts; -1 when that cannot be read. A thread that has ended is
// counted (against the process limit and the address space) until the system lets it go, a little after
// pthread_join has returned.
int CountedThreads() {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

// How many workers an address-space limit leaves room for: they may take a quarter of what the process does not
// use yet, the rest staying for the run's own memory. As many as asked for without a limit; none when the use
// cannot be read.
unsigned WorkersTheAddressSpaceAllows(unsigned wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  unsigned long long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  const bool read = statm && std::fscanf(statm, "%llu", &pages) == 1;
  if (statm) std::fclose(statm);
  const unsigned long long used = pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
  if (!read || used >= limit.rlim_cur) return 0;
  return static_cast<unsigned>(std::min<unsigned long long>(wanted, (limit.rlim_cur - used) / 4 / kWorkerAddressSpace));
}

void* WaitAtGate(void* gate) {
  pthread_mutex_lock(static_cast<pthread_mutex_t*>(gate));
  pthread_mutex_unlock(static_cast<pthread_mutex_t*>(gate));
  return nullptr;
}

// How many worker threads beside this one can be had now, up to one for each further processor and as far as an
// address-space limit leaves room: that many are started with a worker's stack and held at once, then ended, and
// the system has let them go again before this answers. 0 when threads cannot be had (a process limit, too little
// address space) or when that cannot be told.
unsigned AvailableWorkerThreads() {
  constexpr unsigned kMost = 255;
  pthread_t threads[kMost];
  const unsigned wanted =
      WorkersTheAddressSpaceAllows(std::min(kMost, std::max(std::thread::hardware_concurrency(), 1u) - 1));
  const int before = CountedThreads();
  pthread_attr_t attributes;
  if (wanted == 0 || before < 0 || pthread_attr_init(&attributes) != 0) return 0;
  unsigned started = 0;
  if (pthread_attr_setstacksize(&attributes, kWorkerStackBytes) == 0) {
    pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&gate);
    while (started < wanted && pthread_create(&threads[started], &attributes, WaitAtGate, &gate) == 0) ++started;
    pthread_mutex_unlock(&gate);
    for (unsigned i = 0; i < started; ++i) pthread_join(threads[i], nullptr);
  }
  pthread_attr_destroy(&attributes);
  for (int i = 0; i < 1000 && CountedThreads() > before; ++i) usleep(1000);
  return CountedThreads() == before ? started : 0;
}

// One Embree device for the whole process, made on first use (thread-safe) and kept to the end of the process.
// Null when Embree cannot run here; the colliders then build their own compact hierarchy.
// Embree's task system starts its worker threads from inside its workers, where a thread that cannot be started
// ends the program. So the device gets only the workers that can be had when it is made, and starts them then:
// no later build asks for a thread, however much memory the run holds by then. Without workers the device builds
// on the calling thread alone. It is never released, as releasing it lifts its limit on threads and the task
// system would start more on the way out. It keeps no tessellation cache, which only subdivision surfaces use and
// which would take 128 MiB of address space.
// Starting the workers, the task system has every one of them meet the calling thread at a barrier before the
// device is answered, so they are all running when it is made.
struct Device {
  RTCDevice device = nullptr;
  unsigned workers = 0;  // started with it
};
const Device& SharedDevice() {
  static const Device shared = [] {
    const unsigned workers = AvailableWorkerThreads();
    char config[96];
    std::snprintf(config, sizeof config, "verbose=0,tessellation_cache_size=0,threads=%u,start_threads=%d",
                  workers + 1, workers > 0 ? 1 : 0);
    RTCDevice d = rtcNewDevice(config);
    // The device's memory counts against the host's memory budget; past its limit a build fails and the
    // collider builds its compact hierarchy instead.
    if (d)
      rtcSetDeviceMemoryMonitorFunction(
          d,
          [](void*, ssize_t bytes, bool post) -> bool {
            if (bytes <= 0) {
              ReturnMemory(-static_cast<Int64>(bytes));
              return true;
            }
            if (!post) return ChargeMemory(static_cast<Int64>(bytes));
            // Already taken: counted, and the operation cancelled when it went past the limit.
            ForceChargeMemory(static_cast<Int64>(bytes));
            return GetMemoryLimit() == 0 || GetMemoryInUse() <= GetMemoryLimit();
          },
          nullptr);
    return Device{d, d ? workers : 0};
  }();
  return shared;
}

// Enlargement of every box of the hierarchy, in frame units (the frame's diagonal is 1). Far larger than the
// single-precision rounding of boxes and rays in that frame (about 1e-7), so that no polygon whose
// double-precision test reports a hit can be skipped by the traversal.
constexpr Float kFrameMargin = 1e-5;

bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vector Min(const Vector& a, const Vector& b) {
  return Vector(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}
Vector Max(const Vector& a, const Vector& b) {
  return Vector(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// Watertight ray-triangle test: the corners are moved into a frame in which the ray runs along an axis, and the
// hit is decided by the signs of the three edge functions there. Both triangles that share an edge evaluate it from
// the same transformed corners, so their values are exact negatives of each other and a ray through the edge (or
// a corner) cannot slip between them. t is along the unit direction, u and v the weights of the second and third
// corner.
bool HitTriangle(const Vector& o, const Vector& d, const Vector& p0, const Vector& p1, const Vector& p2, Float& t,
                 Float& u, Float& v) {
  const Float dir[3] = {d.x, d.y, d.z};
  int kz = 0;
  if (std::abs(dir[1]) > std::abs(dir[kz])) kz = 1;
  if (std::abs(dir[2]) > std::abs(dir[kz])) kz = 2;
  int kx = (kz + 1) % 3, ky = (kx + 1) % 3;
  if (dir[kz] < 0.0) std::swap(kx, ky);
  const Float sx = dir[kx] / dir[kz], sy = dir[ky] / dir[kz], sz = 1.0 / dir[kz];
  auto frame = [&](const Vector& p, Float& x, Float& y, Float& z) {
    const Vector q = p - o;
    const Float c[3] = {q.x, q.y, q.z};
    x = c[kx] - sx * c[kz];
    y = c[ky] - sy * c[kz];
    z = sz * c[kz];
  };
  Float ax, ay, az, bx, by, bz, cx, cy, cz;
  frame(p0, ax, ay, az);
  frame(p1, bx, by, bz);
  frame(p2, cx, cy, cz);
  const Float e0 = cx * by - cy * bx;  // weight of p0
  const Float e1 = ax * cy - ay * cx;  // weight of p1
  const Float e2 = bx * ay - by * ax;  // weight of p2
  if ((e0 < 0.0 || e1 < 0.0 || e2 < 0.0) && (e0 > 0.0 || e1 > 0.0 || e2 > 0.0)) return false;
  const Float det = e0 + e1 + e2;
  if (det == 0.0) return false;
  t = (e0 * az + e1 * bz + e2 * cz) / det;
  u = e1 / det;
  v = e2 / det;
  return true;
}

// The part [t0, t1] of the segment from o along d of the given length that lies in the box; false when none does.
bool SegmentInBox(const Vector& o, const Vector& d, Float length, const Vector& lo, const Vector& hi, Float& t0,
                  Float& t1) {
  t0 = 0.0;
  t1 = length;
  const Float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    if (ds[k] == 0.0) {
      if (os[k] < los[k] || os[k] > his[k]) return false;
      continue;
    }
    Float a = (los[k] - os[k]) / ds[k], b = (his[k] - os[k]) / ds[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

// The nearest floats below and above a double, so that a box stored in single precision holds the double one.
float FloatBelow(Float x) {
  const auto f = static_cast<float>(x);
  return static_cast<Float>(f) > x ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}
float FloatAbove(Float x) {
  const auto f = static_cast<float>(x);
  return static_cast<Float>(f) < x ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

// The node count of a compact hierarchy over count polygons, split in halves down to leaves of at most leaf.
size_t CompactNodeCount(size_t count, size_t leaf) {
  if (count <= leaf) return 1;
  return 1 + CompactNodeCount(count / 2, leaf) + CompactNodeCount(count - count / 2, leaf);
}

// What a traversal carries to the intersect callback: Embree hands the context back unchanged, so the query
// travels behind it.
struct HierarchyContext {
  RTCIntersectContext base;
  void* query;
};

}  // namespace

struct GeRayCollider::Query {
  Vector origin;
  Vector dir;  // unit length
  Float length;
  Bool onlyTest;
  std::vector<GeRayColResult>& out;
  Bool outOfMemory = false;  // a hit could not be recorded
};

namespace {
constexpr size_t kHitsHeld = 16;
}  // namespace

GeRayCollider* GeRayCollider::Alloc() {
  return AnswerOnFailure<GeRayCollider*>(nullptr, [] { return new GeRayCollider(); });
}

void GeRayCollider::Free(GeRayCollider*& rc) {
  delete rc;
  rc = nullptr;
}

GeRayCollider::~GeRayCollider() { ReleaseHierarchy(); }

Bool GeRayCollider::Init(BaseObject* goal, Bool) {
  auto* poly = dynamic_cast<PolygonObject*>(goal);
  results_.clear();
  ReleaseHierarchy();
  const Float inf = std::numeric_limits<Float>::infinity();
  auto empty = [&]() {
    boxMin_ = Vector(inf);  // empty until a polygon that can be hit widens it
    boxMax_ = Vector(-inf);
    points_.clear();
    polys_.clear();
    hittable_.clear();
    faceNormals_.clear();
    cornerNormals_.clear();
    return false;
  };
  if (!poly) return empty();
  try {
    Load(poly);
    // Room for the hits of a ray, taken here so that a query needs no memory unless a ray meets more polygons than
    // this: a query that cannot record its hits answers no hit, which its caller cannot tell from a miss.
    results_.reserve(kHitsHeld);
    return true;
  } catch (const std::bad_alloc&) {
    // Without the memory for its copy of the polygons the collider has nothing to hit.
    ReleaseHierarchy();
    return empty();
  }
}

void GeRayCollider::Load(PolygonObject* poly) {
  const Float inf = std::numeric_limits<Float>::infinity();
  boxMin_ = Vector(inf);
  boxMax_ = Vector(-inf);
  points_ = poly->Points();
  polys_ = poly->Polygons();
  cornerNormals_.clear();
  faceNormals_.assign(polys_.size(), Vector());
  hittable_.assign(polys_.size(), 0);
  const Int32 n = static_cast<Int32>(points_.size());
  Int32 hittableCount = 0;
  for (size_t i = 0; i < polys_.size(); ++i) {
    const CPolygon& p = polys_[i];
    if (p.a < 0 || p.b < 0 || p.c < 0 || p.d < 0 || p.a >= n || p.b >= n || p.c >= n || p.d >= n) continue;
    bool finite = true;
    for (Int32 k = 0; k < 4; ++k) finite = finite && IsFinite(points_[static_cast<size_t>(p[k])]);
    if (!finite) continue;
    hittable_[i] = 1;
    ++hittableCount;
    faceNormals_[i] = Cross(points_[p.c] - points_[p.a], points_[p.d] - points_[p.b]).GetNormalized();
    for (Int32 k = 0; k < 4; ++k) {
      boxMin_ = Min(boxMin_, points_[static_cast<size_t>(p[k])]);
      boxMax_ = Max(boxMax_, points_[static_cast<size_t>(p[k])]);
    }
  }
  if (auto* smoothing = dynamic_cast<const SmoothingTag*>(poly->GetTag(Tsmoothing)))
    SmoothCornerNormals(smoothing->GetEffectiveAngleLimit());
  const bool wantsHierarchy = search_ == Search::Hierarchy || search_ == Search::CompactHierarchy ||
                              (search_ == Search::Automatic && hittableCount >= kHierarchyMinPolygons);
  if (!wantsHierarchy || !PrepareFrame()) return;  // PrepareFrame: false when there is nothing to hold
  if (search_ == Search::CompactHierarchy || !BuildHierarchy()) BuildCompactHierarchy();
}

Bool GeRayCollider::PrepareFrame() {
  hierarchyPolys_.clear();
  for (size_t i = 0; i < polys_.size(); ++i)
    if (hittable_[i]) hierarchyPolys_.push_back(static_cast<Int32>(i));
  if (hierarchyPolys_.empty()) return false;
  frameCentre_ = (boxMin_ + boxMax_) * 0.5;
  frameScale_ = (boxMax_ - boxMin_).GetLength();
  // A box of no size (nothing can be hit) or beyond double range stays with the scan.
  if (!(frameScale_ > 0.0) || !std::isfinite(frameScale_)) {
    hierarchyPolys_.clear();
    return false;
  }
  return true;
}

void GeRayCollider::SmoothCornerNormals(Float angleLimit) {
  Neighbor nb;
  if (!nb.Init(static_cast<Int32>(points_.size()), polys_.data(), static_cast<Int32>(polys_.size()))) return;
  // A neighbouring face is smoothed in when the angle between the two face normals is within the limit.
  const Float minCos = std::cos(std::clamp(angleLimit, 0.0, PI)) - 1e-12;
  cornerNormals_.assign(4 * polys_.size(), Vector());
  for (size_t i = 0; i < polys_.size(); ++i) {
    const Vector& own = faceNormals_[i];
    for (Int32 k = 0; k < 4; ++k) {
      Int32* around = nullptr;
      Int32 count = 0;
      nb.GetPointPolys(polys_[i][k], &around, &count);
      Vector sum;
      for (Int32 j = 0; j < count; ++j) {
        const Vector& other = faceNormals_[static_cast<size_t>(around[j])];
        if (!other.IsZero() && Dot(own, other) >= minCos) sum += other;
      }
      cornerNormals_[4 * i + static_cast<size_t>(k)] = sum.IsZero() ? own : sum.GetNormalized();
    }
  }
}

Int32 MakeRayColliderDevice() { return static_cast<Int32>(SharedDevice().workers); }

Bool GeRayCollider::BuildHierarchy() {
  RTCDevice device = SharedDevice().device;
  if (!device) return false;
  rtcGetDeviceError(device);  // forget errors of earlier calls
  RTCScene scene = rtcNewScene(device);
  if (!scene) return false;
  rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST);
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
  if (!geometry) {
    rtcReleaseScene(scene);
    return false;
  }
  rtcSetGeometryUserPrimitiveCount(geometry, static_cast<unsigned int>(hierarchyPolys_.size()));
  rtcSetGeometryUserData(geometry, this);
  // Each polygon's box in the frame, enlarged by the margin.
  rtcSetGeometryBoundsFunction(
      geometry,
      [](const RTCBoundsFunctionArguments* args) {
        const auto* self = static_cast<const GeRayCollider*>(args->geometryUserPtr);
        const CPolygon& p = self->polys_[static_cast<size_t>(self->hierarchyPolys_[args->primID])];
        Vector lo(std::numeric_limits<Float>::infinity()), hi(-std::numeric_limits<Float>::infinity());
        for (Int32 k = 0; k < 4; ++k) {
          const Vector q = (self->points_[static_cast<size_t>(p[k])] - self->frameCentre_) / self->frameScale_;
          lo = Min(lo, q);
          hi = Max(hi, q);
        }
        RTCBounds* b = args->bounds_o;
        b->lower_x = static_cast<float>(lo.x - kFrameMargin);
        b->lower_y = static_cast<float>(lo.y - kFrameMargin);
        b->lower_z = static_cast<float>(lo.z - kFrameMargin);
        b->upper_x = static_cast<float>(hi.x + kFrameMargin);
        b->upper_y = static_cast<float>(hi.y + kFrameMargin);
        b->upper_z = static_cast<float>(hi.z + kFrameMargin);
      },
      this);
  // A box that the ray touches: the double-precision test decides and records; the ray is left as it is, so the
  // traversal goes on and visits every box along the whole length.
  rtcSetGeometryIntersectFunction(geometry, [](const RTCIntersectFunctionNArguments* args) {
    if (!args->valid[0]) return;
    const auto* self = static_cast<const GeRayCollider*>(args->geometryUserPtr);
    auto* context = reinterpret_cast<HierarchyContext*>(args->context);
    self->TestPolygon(static_cast<size_t>(self->hierarchyPolys_[args->primID]), *static_cast<Query*>(context->query));
  });
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(scene, geometry);
  rtcReleaseGeometry(geometry);
  rtcCommitScene(scene);
  if (rtcGetDeviceError(device) != RTC_ERROR_NONE) {
    rtcReleaseScene(scene);
    return false;
  }
  scene_ = scene;
  return true;
}

void GeRayCollider::BuildCompactHierarchy() {
  nodes_.reserve(CompactNodeCount(hierarchyPolys_.size(), kCompactLeafPolygons));
  BuildCompactNode(0, hierarchyPolys_.size());
}

// The node over hierarchyPolys_[begin, end) and, below it, its subtree; answers the node's index. The entries are
// split at the median of their polygons' centres along the longest side of the centres' box, so the tree is
// balanced: its depth is the logarithm of the polygon count, and its node count known in advance. A leaf's box
// comes from its polygons, an inner node's from its children's, so each polygon's corners are read once for the
// boxes. A polygon's centre here is the middle of its diagonal a-c: enough to sort by, and two reads.
Int32 GeRayCollider::BuildCompactNode(size_t begin, size_t end) {
  const auto index = static_cast<Int32>(nodes_.size());
  nodes_.push_back(CompactNode{{0, 0, 0}, {0, 0, 0}, static_cast<Int32>(begin), static_cast<Int32>(end - begin)});
  if (end - begin <= kCompactLeafPolygons) {
    SetLeafBox(nodes_.back());
    return index;
  }
  const Float inf = std::numeric_limits<Float>::infinity();
  Vector centreLo(inf), centreHi(-inf);
  for (size_t i = begin; i < end; ++i) {
    const CPolygon& p = polys_[static_cast<size_t>(hierarchyPolys_[i])];
    const Vector centre = points_[static_cast<size_t>(p.a)] + points_[static_cast<size_t>(p.c)];
    centreLo = Min(centreLo, centre);
    centreHi = Max(centreHi, centre);
  }
  const Vector extent = centreHi - centreLo;
  const Float Vector::*along = extent.x >= extent.y && extent.x >= extent.z ? &Vector::x
                               : extent.y >= extent.z                       ? &Vector::y
                                                                            : &Vector::z;
  auto centre = [&](Int32 polygon) {  // twice the centre, which orders the same
    const CPolygon& p = polys_[static_cast<size_t>(polygon)];
    return points_[static_cast<size_t>(p.a)].*along + points_[static_cast<size_t>(p.c)].*along;
  };
  const size_t mid = begin + (end - begin) / 2;
  std::nth_element(hierarchyPolys_.begin() + static_cast<std::ptrdiff_t>(begin),
                   hierarchyPolys_.begin() + static_cast<std::ptrdiff_t>(mid),
                   hierarchyPolys_.begin() + static_cast<std::ptrdiff_t>(end),
                   [&](Int32 a, Int32 b) { return centre(a) < centre(b); });
  const Int32 first = BuildCompactNode(begin, mid);
  const Int32 second = BuildCompactNode(mid, end);
  CompactNode& node = nodes_[static_cast<size_t>(index)];
  const CompactNode &a = nodes_[static_cast<size_t>(first)], &b = nodes_[static_cast<size_t>(second)];
  for (int k = 0; k < 3; ++k) {
    node.lo[k] = std::min(a.lo[k], b.lo[k]);
    node.hi[k] = std::max(a.hi[k], b.hi[k]);
  }
  node.first = second;
  node.count = 0;
  return index;
}

// A leaf's box in the frame, rounded outwards to single precision and enlarged by the margin.
void GeRayCollider::SetLeafBox(CompactNode& leaf) const {
  const Float inf = std::numeric_limits<Float>::infinity();
  Vector lo(inf), hi(-inf);
  for (Int32 i = leaf.first; i < leaf.first + leaf.count; ++i) {
    const CPolygon& p = polys_[static_cast<size_t>(hierarchyPolys_[static_cast<size_t>(i)])];
    for (Int32 k = 0; k < 4; ++k) {
      lo = Min(lo, points_[static_cast<size_t>(p[k])]);
      hi = Max(hi, points_[static_cast<size_t>(p[k])]);
    }
  }
  lo = (lo - frameCentre_) / frameScale_;
  hi = (hi - frameCentre_) / frameScale_;
  const Float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    leaf.lo[k] = FloatBelow(los[k] - kFrameMargin);
    leaf.hi[k] = FloatAbove(his[k] + kFrameMargin);
  }
}

void GeRayCollider::ReleaseHierarchy() {
  if (scene_) rtcReleaseScene(scene_);
  scene_ = nullptr;
  hierarchyPolys_.clear();
  // Handed back, not only emptied: a collider whose next Init scans holds no memory for a tree.
  std::vector<CompactNode>().swap(nodes_);
}

void GeRayCollider::TestPolygon(size_t index, Query& q) const {
  const CPolygon& p = polys_[index];
  const Int32 corners[2][3] = {{p.a, p.b, p.c}, {p.a, p.c, p.d}};
  const Int32 cornerSlots[2][3] = {{0, 1, 2}, {0, 2, 3}};
  const int triangles = p.c == p.d ? 1 : 2;
  for (int k = 0; k < triangles; ++k) {
    Float t, u, v;
    if (!HitTriangle(q.origin, q.dir, points_[corners[k][0]], points_[corners[k][1]], points_[corners[k][2]], t, u,
                     v))
      continue;
    if (t < 0.0 || t > q.length) continue;
    GeRayColResult r;
    r.face_id = static_cast<Int32>(index);
    r.tri_face_id = k;
    r.distance = t;
    r.hitpos = q.origin + q.dir * t;
    r.f_normal = faceNormals_[index];
    r.barrycoords = Vector(1.0 - u - v, u, v);
    if (cornerNormals_.size() >= 4 * polys_.size()) {
      const Vector* cn = &cornerNormals_[4 * index];
      r.s_normal = (cn[cornerSlots[k][0]] * r.barrycoords.x + cn[cornerSlots[k][1]] * r.barrycoords.y +
                    cn[cornerSlots[k][2]] * r.barrycoords.z)
                       .GetNormalized();
      if (r.s_normal.IsZero()) r.s_normal = r.f_normal;
    } else {
      r.s_normal = r.f_normal;
    }
    r.backface = Dot(q.dir, r.f_normal) > 0.0;
    // Called from inside Embree's traversal, which no exception may cross.
    try {
      q.out.push_back(r);
    } catch (const std::bad_alloc&) {
      q.outOfMemory = true;
    }
    return;  // one hit per polygon: its two triangles share an edge
  }
}

void GeRayCollider::ScanPolygons(Query& q) const {
  for (size_t i = 0; i < polys_.size(); ++i) {
    if (!hittable_[i]) continue;
    TestPolygon(i, q);
    if (q.onlyTest && !q.out.empty()) return;
  }
}

void GeRayCollider::SearchHierarchy(Query& q) const {
  // The ray starts where it enters the frame's box, so that its single-precision origin lies near the polygons
  // however far away the real origin is.
  const Float margin = kFrameMargin * frameScale_;
  Float t0, t1;
  if (!SegmentInBox(q.origin, q.dir, q.length, boxMin_ - Vector(margin), boxMax_ + Vector(margin), t0, t1)) return;
  const Vector start = (q.origin + q.dir * t0 - frameCentre_) / frameScale_;
  HierarchyContext context;
  rtcInitIntersectContext(&context.base);
  context.query = &q;
  RTCRayHit rh{};
  rh.ray.org_x = static_cast<float>(start.x);
  rh.ray.org_y = static_cast<float>(start.y);
  rh.ray.org_z = static_cast<float>(start.z);
  rh.ray.dir_x = static_cast<float>(q.dir.x);
  rh.ray.dir_y = static_cast<float>(q.dir.y);
  rh.ray.dir_z = static_cast<float>(q.dir.z);
  rh.ray.tnear = 0.0f;
  rh.ray.tfar = static_cast<float>((t1 - t0) / frameScale_ + 2.0 * kFrameMargin);
  rh.ray.mask = ~0u;
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene_, &context.base, &rh);
}

// A ray in the frame of a compact hierarchy, ready for many box tests: its length in frame units, and the
// inverse of its direction (not used along an axis it does not move along).
struct FrameRay {
  Float o[3], inv[3], length;
  bool still[3];
  FrameRay(const Vector& origin, const Vector& dir, Float len) : o{origin.x, origin.y, origin.z}, length(len) {
    const Float d[3] = {dir.x, dir.y, dir.z};
    for (int k = 0; k < 3; ++k) {
      still[k] = d[k] == 0.0;
      inv[k] = still[k] ? 0.0 : 1.0 / d[k];
    }
  }
  // Whether some part of the segment lies in the box (as SegmentInBox, multiplying by the inverse).
  bool Touches(const float lo[3], const float hi[3]) const {
    Float t0 = 0.0, t1 = length;
    for (int k = 0; k < 3; ++k) {
      if (still[k]) {
        if (o[k] < lo[k] || o[k] > hi[k]) return false;
        continue;
      }
      Float a = (lo[k] - o[k]) * inv[k], b = (hi[k] - o[k]) * inv[k];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      if (t0 > t1) return false;
    }
    return true;
  }
};

void GeRayCollider::SearchCompactHierarchy(Query& q) const {
  const FrameRay ray((q.origin - frameCentre_) / frameScale_, q.dir, q.length / frameScale_);
  Int32 stack[kCompactStackDepth];
  int depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const Int32 index = stack[--depth];
    const CompactNode& node = nodes_[static_cast<size_t>(index)];
    if (!ray.Touches(node.lo, node.hi)) continue;
    if (node.count > 0) {
      for (Int32 i = node.first; i < node.first + node.count; ++i)
        TestPolygon(static_cast<size_t>(hierarchyPolys_[static_cast<size_t>(i)]), q);
      continue;
    }
    stack[depth++] = node.first;  // the second child
    stack[depth++] = index + 1;   // the first child, next
  }
}

Bool GeRayCollider::Intersect(const Vector& origin, const Vector& direction, Float length, Bool onlyTest) {
  results_.clear();
  const Vector d = direction.GetNormalized();
  const bool nothingToHit = !(boxMin_.x <= boxMax_.x);  // no polygon that can be hit
  if (nothingToHit || d.IsZero() || !IsFinite(d) || !IsFinite(origin) || std::isnan(length)) return false;
  // A small margin keeps hits exactly on the box surface.
  const Float margin = 1e-9 * (1.0 + (boxMax_ - boxMin_).GetLength());
  Float t0, t1;
  if (!SegmentInBox(origin, d, length, boxMin_ - Vector(margin), boxMax_ + Vector(margin), t0, t1)) return false;
  Query q{origin, d, length, onlyTest, results_};
  if (scene_)
    SearchHierarchy(q);
  else if (!nodes_.empty())
    SearchCompactHierarchy(q);
  else
    ScanPolygons(q);
  // Hits that could not all be recorded are no answer.
  if (q.outOfMemory) {
    results_.clear();
    return false;
  }
  // Nearest first, equal distances by polygon index; a polygon met twice by the traversal counts once.
  std::sort(results_.begin(), results_.end(), [](const GeRayColResult& a, const GeRayColResult& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.face_id < b.face_id);
  });
  results_.erase(std::unique(results_.begin(), results_.end(),
                             [](const GeRayColResult& a, const GeRayColResult& b) { return a.face_id == b.face_id; }),
                 results_.end());
  if (onlyTest && results_.size() > 1) {
    const auto lowest = std::min_element(results_.begin(), results_.end(), [](const auto& a, const auto& b) {
      return a.face_id < b.face_id;
    });
    results_ = {*lowest};
  }
  if (farthestFirst_) std::reverse(results_.begin(), results_.end());
  return !results_.empty();
}

Bool GeRayCollider::GetIntersection(Int32 index, GeRayColResult* res) const {
  if (index < 0 || index >= GetIntersectionCount() || !res) return false;
  *res = results_[static_cast<size_t>(index)];
  return true;
}
