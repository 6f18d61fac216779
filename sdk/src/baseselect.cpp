/*
 * Keeps a selection of non-negative indices as a vector of flags that grows on demand. Select
 * extends the vector, while Deselect and the queries treat any index past its end as unselected.
 * Two selections holding the same set therefore compare equal even when their lengths differ.
 */
#include "c4d_baseselect.h"

#include <algorithm>

#include "c4d_general.h"
#include "out_of_memory.h"

Bool BaseSelect::Select(Int32 num) {
  if (num < 0) return false;
  if (static_cast<size_t>(num) >= bits_.size()) {
    try {
      // Example: with 3 flags, Select(5) resizes to 6 and leaves 3 and 4 unselected. If the resize
      // fails, the call answers false and the selection stays as it was.
      bits_.resize(static_cast<size_t>(num) + 1, false);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  bits_[static_cast<size_t>(num)] = true;
  return true;
}

Bool BaseSelect::Deselect(Int32 num) {
  if (num < 0) return false;
  if (static_cast<size_t>(num) < bits_.size()) bits_[static_cast<size_t>(num)] = false;
  return true;
}

Bool BaseSelect::Toggle(Int32 num) { return IsSelected(num) ? Deselect(num) : Select(num); }

// Replaces every earlier flag; a negative count gives an empty selection.
void BaseSelect::SelectAll(Int32 count) { bits_.assign(static_cast<size_t>(std::max(count, 0)), true); }

Bool BaseSelect::IsSelected(Int32 num) const {
  return num >= 0 && static_cast<size_t>(num) < bits_.size() && bits_[static_cast<size_t>(num)];
}

Int32 BaseSelect::GetCount() const { return static_cast<Int32>(std::count(bits_.begin(), bits_.end(), true)); }

UChar* BaseSelect::ToArray(Int32 count) const {
  if (count < 0) return nullptr;
  auto* out = static_cast<UChar*>(NewMemClear(count));
  if (!out) return nullptr;
  for (Int32 i = 0; i < count; ++i) out[i] = IsSelected(i) ? 1 : 0;
  return out;
}

bool BaseSelect::operator==(const BaseSelect& o) const {
  // Compares up to the longer length through IsSelected, so flags past the shorter vector's end
  // count as unselected.
  const size_t n = std::max(bits_.size(), o.bits_.size());
  for (size_t i = 0; i < n; ++i)
    if (IsSelected(static_cast<Int32>(i)) != o.IsSelected(static_cast<Int32>(i))) return false;
  return true;
}
