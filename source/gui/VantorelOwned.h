// Ownership of one host object while the module builds or fills it: the object goes back through its kind's
// Free when the owner goes, unless it was handed on (release()) to the scene, a list or the caller first. So an
// object under construction is not lost when a step on the way fails and the host boundary takes over.
#pragma once

#include <memory>

#include "c4d.h"

namespace vantorel {

// The Free of each kind, whichever base declares it.
inline void FreeHostObject(BaseObject* op) noexcept { BaseObject::Free(op); }
inline void FreeHostObject(BaseTag* tag) noexcept { BaseTag::Free(tag); }
inline void FreeHostObject(BaseBitmap* bmp) noexcept { BaseBitmap::Free(bmp); }
inline void FreeHostObject(Description* description) noexcept { Description::Free(description); }
inline void FreeHostObject(FieldList* list) noexcept { FieldList::Free(list); }
inline void FreeHostObject(SplineHelp* helper) noexcept { SplineHelp::Free(helper); }

struct HostObjectFree {
  template <typename T>
  void operator()(T* object) const noexcept {
    FreeHostObject(object);
  }
};

template <typename T>
using Owned = std::unique_ptr<T, HostObjectFree>;

}  // namespace vantorel
