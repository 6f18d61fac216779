// Field lists: the layers that together give a value at every point of space. The field sampler
// (c4d_falloff.h) evaluates them.
#pragma once

#include <memory>

#include "c4d_basecontainer.h"

constexpr Int32 ID_FIELDLIST_DATATYPE = 440000246;

class SDK_EXPORT FieldList : public CustomDataType {
 public:
  Int32 GetTypeId() const override { return ID_FIELDLIST_DATATYPE; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<FieldList>(*this); }
  // The number of layers.
  Int32 GetCount() const { return layerCount_; }

 private:
  Int32 layerCount_ = 0;
};
