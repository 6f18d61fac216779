// The host's in/exclude list: an ordered list of links to scene nodes, each with a set of flags.
#pragma once

#include <memory>
#include <vector>

#include "c4d_basecontainer.h"

class SDK_EXPORT InExcludeData : public CustomDataType {
 public:
  Int32 GetTypeId() const override { return 1009290; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<InExcludeData>(*this); }

  Int32 GetObjectCount() const { return static_cast<Int32>(entries_.size()); }
  // The node of entry i, or null when i is out of range or the node is gone or lives outside doc.
  BaseList2D* ObjectFromIndex(const BaseDocument* doc, Int32 i) const;
  // The flags of entry i, 0 when i is out of range.
  Int32 GetFlags(Int32 i) const;
  // Appends a node; false for a null node or one already listed.
  Bool InsertObject(const BaseList2D* node, Int32 flags);

 private:
  struct Entry {
    BaseLink link;
    Int32 flags = 0;
  };
  std::vector<Entry> entries_;
};
