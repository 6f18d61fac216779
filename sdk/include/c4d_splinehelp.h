// Spline position sampling: the host's sampler that answers positions along the segments of a spline or line
// object by offset.
#pragma once

#include <vector>

#include "c4d_baseobject.h"

// How InitSplineWith prepares the sampler.
enum class SPLINEHELPFLAGS : Int32 {
  NONE = 0,
  USERDEFORMERS = 1,      // take the form the user's deformers gave the spline (the object given is that form)
  GLOBALSPACE = 2,        // answer positions in world space (else in the object's local space)
  CONTINUECURVE = 8,      // offsets past the ends continue the curve (the stand-in clamps them)
  RETAINLINEOBJECT = 32,  // keep the line form for later calls (the stand-in always keeps it)
};
inline SPLINEHELPFLAGS operator|(SPLINEHELPFLAGS a, SPLINEHELPFLAGS b) {
  return static_cast<SPLINEHELPFLAGS>(static_cast<Int32>(a) | static_cast<Int32>(b));
}
inline bool operator&(SPLINEHELPFLAGS a, SPLINEHELPFLAGS b) { return (static_cast<Int32>(a) & static_cast<Int32>(b)) != 0; }

class SDK_EXPORT SplineHelp {
 public:
  // A new sampler in host memory; null when that memory cannot be had.
  static SplineHelp* Alloc();
  static void Free(SplineHelp*& sh);

  // Prepares the sampler for a spline (sampled along its line form) or a line object (along its points). Each
  // segment of the object's segment table is one run of straight pieces (no table: all points form one segment,
  // closed as the object's closed setting says); a closed segment runs back to its first point. False for an
  // object that is neither or has no points; the sampler then answers the zero vector.
  Bool InitSplineWith(const BaseObject* op, SPLINEHELPFLAGS flags);
  Int32 GetSegmentCount() const { return static_cast<Int32>(segments_.size()); }
  // The point at offset (0 start, 1 end) of a segment: by the length along the segment when realoffset is true,
  // else by the parameter, every straight piece taking an equal share. Offsets outside 0 to 1 are clamped; smooth
  // is accepted for the host's interface and changes nothing here. The zero vector for a segment outside the
  // object or a sampler that is not prepared.
  Vector GetPosition(Float offset, Int32 segment = 0, Bool realoffset = false, Bool smooth = true) const;

 private:
  // InitSplineWith's work; throws std::bad_alloc, which InitSplineWith turns into its answer.
  Bool Load(const BaseObject* op, SPLINEHELPFLAGS flags);
  SplineHelp() = default;
  // The corners of one segment's straight pieces (a closed segment repeats its first point at the end) and the
  // running length at each corner.
  struct Run {
    std::vector<Vector> corners;
    std::vector<Float> lengths;
  };
  std::vector<Run> segments_;
};
