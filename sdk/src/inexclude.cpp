/*
 * Registers the in/exclude custom data type and keeps its list of linked nodes, each with flags,
 * addressed by index. Out-of-range indices answer null, 0 or false.
 */
#include "c4d_inexclude.h"

#include "c4d_baselist.h"

namespace {
// The comma expression runs the registration during static initialisation; the bool only gives it
// a place to run.
const bool registered = (CustomDataTypes::Add(ID_INEXCLUDE_DATATYPE, [] { return std::make_unique<InExcludeData>(); }),
                         true);
}

BaseList2D* InExcludeData::ObjectFromIndex(const BaseDocument* doc, Int32 i) const {
  if (i < 0 || i >= GetObjectCount()) return nullptr;
  return entries_[static_cast<size_t>(i)].link.GetLink(doc);
}

Int32 InExcludeData::GetFlags(Int32 i) const {
  return i < 0 || i >= GetObjectCount() ? 0 : entries_[static_cast<size_t>(i)].flags;
}

void InExcludeData::SetFlags(Int32 i, Int32 flags) {
  if (i >= 0 && i < GetObjectCount()) entries_[static_cast<size_t>(i)].flags = flags;
}

Bool InExcludeData::InsertObject(const BaseList2D* node, Int32 flags) {
  if (!node) return false;
  for (const Entry& e : entries_)
    if (e.link.GetSerial() == node->GetSerial()) return true;
  entries_.push_back(Entry{BaseLink(node), flags});
  return true;
}

Bool InExcludeData::DeleteObject(Int32 i) {
  if (i < 0 || i >= GetObjectCount()) return false;
  entries_.erase(entries_.begin() + i);
  return true;
}
