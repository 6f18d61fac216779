/*
 * Registers factories for polygon- and point-selection tags and allocates only those two types
 * through the tag registry. It copies the stored selection along with the base tag state.
 */
#include "c4d_selectiontag.h"

struct SelectionTagKinds {
  static BaseTag* Make(Int32 type) { return new SelectionTag(type); }
};

namespace {
const bool registered = (TagTypes::Add(Tpolygonselection, [] { return SelectionTagKinds::Make(Tpolygonselection); }),
                         TagTypes::Add(Tpointselection, [] { return SelectionTagKinds::Make(Tpointselection); }), true);
}  // namespace

SelectionTag* SelectionTag::Alloc(Int32 type) {
  // Any other type yields null, so the cast below is only reached for the two types registered
  // here.
  if (type != Tpolygonselection && type != Tpointselection) return nullptr;
  return static_cast<SelectionTag*>(BaseTag::Alloc(type));
}

void SelectionTag::CopyTo(BaseTag* dest) const {
  BaseTag::CopyTo(dest);
  // When dest is not a SelectionTag, only the base state is copied.
  if (auto* s = dynamic_cast<SelectionTag*>(dest)) select_.CopyTo(&s->select_);
}
