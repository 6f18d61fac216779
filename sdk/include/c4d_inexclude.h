// In/exclude lists: a parameter value holding an ordered list of scene nodes, each with its own flags.
#pragma once

#include <memory>
#include <vector>

#include "c4d_basecontainer.h"

constexpr Int32 CUSTOMDATATYPE_INEXCLUDE_LIST = 1009290;

class SDK_EXPORT InExcludeData : public CustomDataType {
 public:
  Int32 GetTypeId() const override { return CUSTOMDATATYPE_INEXCLUDE_LIST; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<InExcludeData>(*this); }

  Int32 GetObjectCount() const { return static_cast<Int32>(entries_.size()); }
  // The node of entry i while it lives (in doc, unless doc is null), else null; null for an index out of range.
  BaseList2D* ObjectFromIndex(const BaseDocument* doc, Int32 i) const;
  // The flags of entry i (the list's check boxes), 0 for an index out of range.
  Int32 GetFlags(Int32 i) const;
  // Appends the node; false for a null node or one already listed.
  Bool InsertObject(const BaseList2D* node, Int32 flags);
  Bool DeleteObject(Int32 i);

 private:
  struct Entry {
    BaseLink link;
    Int32 flags = 0;
  };
  std::vector<Entry> entries_;
};
