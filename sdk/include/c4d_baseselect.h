// A selection of element indices (points, edges or polygons).
#pragma once

#include <vector>

#include "c4d_types.h"

class SDK_EXPORT BaseSelect {
 public:
  static BaseSelect* Alloc() { return new BaseSelect(); }
  static void Free(BaseSelect*& bs) {
    delete bs;
    bs = nullptr;
  }

  // False for a negative index.
  Bool Select(Int32 num);
  Bool Deselect(Int32 num);
  Bool Toggle(Int32 num);
  void SelectAll(Int32 count);  // selects 0 .. count - 1 and nothing else
  void DeselectAll() { bits_.clear(); }
  Bool IsSelected(Int32 num) const;
  // The number of selected elements.
  Int32 GetCount() const;
  // One byte per element for the first count elements: 1 selected, 0 not. The array comes from the host's
  // allocator and the caller frees it with DeleteMem; null when count is negative or memory runs out.
  UChar* ToArray(Int32 count) const;
  void CopyTo(BaseSelect* dest) const { dest->bits_ = bits_; }
  bool operator==(const BaseSelect& o) const;

 private:
  std::vector<bool> bits_;
};
