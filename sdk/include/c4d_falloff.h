// Field sampling: the host's field library, reached through C4D_Falloff.
#pragma once

#include "c4d_basecontainer.h"

class BaseDocument;
class BaseObject;

constexpr Int32 ID_FIELD_LIBRARY = 1019541;

class SDK_EXPORT C4D_Falloff {
 public:
  // A new sampler, or null when the host's field library is missing.
  static C4D_Falloff* Alloc();
  static void Free(C4D_Falloff*& falloff);
  // Whether the host offers its field library (tests switch it off).
  static void SetLibraryAvailable(Bool available);
  static Bool IsLibraryAvailable();

  virtual ~C4D_Falloff() = default;
  // Prepares the sampler from an object's container; false when it cannot.
  virtual Bool InitFalloff(const BaseContainer* bc, BaseDocument* doc, BaseObject* op);
  // The sampler's dirty value: it changes whenever the sampled fields change.
  virtual Int32 GetDirty(BaseDocument* doc, const BaseContainer* bc) const;

 protected:
  C4D_Falloff() = default;
  Bool prepared_ = false;
};
