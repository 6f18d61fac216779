// The value of a bitmap button parameter: which node and which parameter the button stands for. A node hands it
// out from GetDParameter; the interface then asks the node for the image with MSG_DESCRIPTION_GETBITMAP.
#pragma once

#include <memory>

#include "c4d_baselist.h"

constexpr Int32 CUSTOMDATATYPE_BITMAPBUTTON = 1001053;

struct BitmapButtonStruct : public CustomDataType {
  BitmapButtonStruct() = default;
  BitmapButtonStruct(GeListNode* n, const DescID& d, Int32 dirtyCount) : node(n), desc(d), dirty(dirtyCount) {}
  Int32 GetTypeId() const override { return CUSTOMDATATYPE_BITMAPBUTTON; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<BitmapButtonStruct>(*this); }

  GeListNode* node = nullptr;
  DescID desc;
  Int32 dirty = 0;  // raise to make the interface fetch the image again
};
