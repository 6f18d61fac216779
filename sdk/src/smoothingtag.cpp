/*
 * Registers the smoothing tag and gives each new tag an enabled 80-degree angle limit. It reports
 * the limit in effect, in radians.
 */
#include "c4d_smoothingtag.h"

struct SmoothingTagKind {
  static BaseTag* Make() { return new SmoothingTag(); }
};

namespace {
const bool registered = (TagTypes::Add(Tsmoothing, [] { return SmoothingTagKind::Make(); }), true);
}  // namespace

SmoothingTag::SmoothingTag() : BaseTag(Tsmoothing) {
  GetDataInstance()->SetBool(SMOOTHINGTAG_USE_ANGLE_LIMIT, true);
  GetDataInstance()->SetFloat(SMOOTHINGTAG_ANGLE_LIMIT, DegToRad(80.0));
}

SmoothingTag* SmoothingTag::Alloc() { return static_cast<SmoothingTag*>(BaseTag::Alloc(Tsmoothing)); }

Float SmoothingTag::GetEffectiveAngleLimit() const {
  // With the limit switched off, PI (180 degrees) is returned, so no angle between face normals
  // exceeds it.
  if (!GetDataInstance()->GetBool(SMOOTHINGTAG_USE_ANGLE_LIMIT)) return PI;
  return GetDataInstance()->GetFloat(SMOOTHINGTAG_ANGLE_LIMIT);
}
