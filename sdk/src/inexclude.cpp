#include "c4d_inexclude.h"

BaseList2D* InExcludeData::ObjectFromIndex(const BaseDocument* doc, Int32 i) const {
  if (i < 0 || i >= GetObjectCount()) return nullptr;
  return entries_[static_cast<size_t>(i)].link.GetLink(doc);
}

Int32 InExcludeData::GetFlags(Int32 i) const {
  if (i < 0 || i >= GetObjectCount()) return 0;
  return entries_[static_cast<size_t>(i)].flags;
}

Bool InExcludeData::InsertObject(const BaseList2D* node, Int32 flags) {
  if (!node) return false;
  const BaseLink link(node);
  for (const Entry& e : entries_)
    if (e.link == link) return false;
  entries_.push_back(Entry{link, flags});
  return true;
}
