#include "c4d_baseselect.h"

#include <algorithm>

Bool BaseSelect::Select(Int32 num) {
  if (num < 0) return false;
  if (static_cast<size_t>(num) >= bits_.size()) bits_.resize(static_cast<size_t>(num) + 1, false);
  bits_[static_cast<size_t>(num)] = true;
  return true;
}

Bool BaseSelect::IsSelected(Int32 num) const {
  return num >= 0 && static_cast<size_t>(num) < bits_.size() && bits_[static_cast<size_t>(num)];
}

Int32 BaseSelect::GetCount() const {
  Int32 n = 0;
  for (bool b : bits_) n += b ? 1 : 0;
  return n;
}

bool BaseSelect::operator==(const BaseSelect& o) const {
  const size_t n = std::max(bits_.size(), o.bits_.size());
  for (size_t i = 0; i < n; ++i)
    if (IsSelected(static_cast<Int32>(i)) != o.IsSelected(static_cast<Int32>(i))) return false;
  return true;
}
