// The smoothing tag: asks for smooth shading of a polygon object. Neighbouring faces whose normals differ by no
// more than the angle limit are shaded as one smooth surface; a sharper crease stays a hard edge.
#pragma once

#include "c4d_basetag.h"

enum : Int32 { Tsmoothing = 5612 };

// Smoothing tag parameters.
enum : Int32 {
  SMOOTHINGTAG_USE_ANGLE_LIMIT = 1000,  // Bool: without the limit every neighbouring face is smoothed in
  SMOOTHINGTAG_ANGLE_LIMIT = 1001,      // Float, radians
};

class SDK_EXPORT SmoothingTag : public BaseTag {
 public:
  static SmoothingTag* Alloc();
  // The largest angle between two face normals that is still smoothed; pi when the limit is off.
  Float GetEffectiveAngleLimit() const;

 protected:
  SmoothingTag();
  BaseTag* NewSameKind() const override { return new SmoothingTag(); }
  friend struct SmoothingTagKind;
};
