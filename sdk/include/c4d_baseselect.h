// A selection of element indices (points, edges or polygons).
#pragma once

#include <vector>

#include "c4d_types.h"

class SDK_EXPORT BaseSelect {
 public:
  // False for a negative index.
  Bool Select(Int32 num);
  Bool IsSelected(Int32 num) const;
  // The number of selected elements.
  Int32 GetCount() const;
  void DeselectAll() { bits_.clear(); }
  void CopyTo(BaseSelect* dest) const { dest->bits_ = bits_; }
  bool operator==(const BaseSelect& o) const;

 private:
  std::vector<bool> bits_;
};
