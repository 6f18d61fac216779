#include "c4d_selectiontag.h"

SelectionTag* SelectionTag::Alloc(Int32 type) {
  if (type != Tpolygonselection && type != Tpointselection) return nullptr;
  return new SelectionTag(type);
}

void SelectionTag::CopyTo(BaseTag* dest) const {
  BaseTag::CopyTo(dest);
  if (auto* d = dynamic_cast<SelectionTag*>(dest)) select_.CopyTo(&d->select_);
}

static const bool registered = (TagTypes::Add(Tpolygonselection, [] { return SelectionTag::Alloc(Tpolygonselection); }),
                                TagTypes::Add(Tpointselection, [] { return SelectionTag::Alloc(Tpointselection); }), true);
