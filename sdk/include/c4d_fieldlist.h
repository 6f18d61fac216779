// Field lists: the parameter value that names the fields a sampler (C4D_Falloff) evaluates.
#pragma once

#include <memory>

#include "c4d_basecontainer.h"

constexpr Int32 CUSTOMDATATYPE_FIELDLIST = 440000246;

class SDK_EXPORT FieldList : public CustomDataType {
 public:
  Int32 GetTypeId() const override { return CUSTOMDATATYPE_FIELDLIST; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<FieldList>(*this); }
  // The number of field layers in the list.
  Int32 GetCount() const { return layerCount_; }
  void SetCount(Int32 layers) { layerCount_ = layers < 0 ? 0 : layers; }

 private:
  Int32 layerCount_ = 0;
};
