// Selection tags: a named selection of an object's polygons (or points), kept with the object.
#pragma once

#include "c4d_basetag.h"
#include "c4d_baseselect.h"

enum : Int32 {
  Tpointselection = 5674,
  Tpolygonselection = 5673,
};

class SDK_EXPORT SelectionTag : public BaseTag {
 public:
  // A new selection tag of the kind (Tpolygonselection or Tpointselection), or null for another type.
  static SelectionTag* Alloc(Int32 type);
  // The tag's selection; the tag owns it.
  BaseSelect* GetBaseSelect() { return &select_; }
  const BaseSelect* GetBaseSelect() const { return &select_; }

 protected:
  explicit SelectionTag(Int32 type) : BaseTag(type) {}
  void CopyTo(BaseTag* dest) const override;
  BaseTag* NewSameKind() const override { return new SelectionTag(type_); }

 private:
  BaseSelect select_;
  friend struct SelectionTagKinds;
};
