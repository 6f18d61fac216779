// The host's in/exclude list: an ordered list of links to scene nodes, each with a set of flags.
#pragma once

#include <vector>

#include "c4d_basecontainer.h"

constexpr Int32 ID_INEXCLUDE_DATATYPE = 1009290;

class SDK_EXPORT InExcludeData : public CustomDataType {
 public:
  Int32 GetTypeId() const override { return ID_INEXCLUDE_DATATYPE; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<InExcludeData>(*this); }

  Int32 GetObjectCount() const { return static_cast<Int32>(entries_.size()); }
  // The node of entry i, or null when i is out of range or the node is gone or lives outside doc.
  BaseList2D* ObjectFromIndex(const BaseDocument* doc, Int32 i) const;
  // The flags of entry i, 0 when i is out of range.
  Int32 GetFlags(Int32 i) const;
  void SetFlags(Int32 i, Int32 flags);
  // Appends a node (a node already listed is not added twice); false for a null node.
  Bool InsertObject(const BaseList2D* node, Int32 flags);
  Bool DeleteObject(Int32 i);

 private:
  struct Entry {
    BaseLink link;
    Int32 flags = 0;
  };
  std::vector<Entry> entries_;
};
