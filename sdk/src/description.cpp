/*
 * Builds and queries a description, an ordered list of parameter entries keyed by DescID, each
 * with settings and a parent group. SetParameter adds or updates entries and logs every accepted
 * call. FindEntry and GetChildIds search by first id, and the Browse calls walk the entries in
 * insertion order through an opaque cursor. GetNodeDescription asks the node's plug-in data first,
 * then a filler registered for its type.
 */
#include "c4d_description.h"

#include <map>
#include <utility>

#include "c4d_general.h"
#include "out_of_memory.h"

BaseContainer GetCustomDataTypeDefault(Int32 type) {
  BaseContainer bc(type);
  switch (type) {
    case DTYPE_LONG:
    case DTYPE_REAL:
    case DTYPE_TIME:
    case DTYPE_VECTOR:
    case DTYPE_BOOL: bc.SetBool(DESC_ANIMATE, true); break;
    default: break;
  }
  return bc;
}

Description* Description::Alloc() {
  return AnswerOnFailure<Description*>(nullptr, [] { return new Description(); });
}

void Description::Free(Description*& d) {
  delete d;
  d = nullptr;
}

Bool Description::LoadDescription(Int32 type) {
  const ObjectPluginInfo* plugin = FindObjectPlugin(type);
  if (!plugin || plugin->description.IsEmpty()) return false;
  resource_ = plugin->description;
  return true;
}

Bool Description::SetParameter(const DescID& id, const BaseContainer& settings, const DescID& parent) {
  if (id.GetDepth() == 0) return false;
  // Zero refuses every call, and a positive value counts down the calls still accepted: with 2,
  // the third call fails. A negative value never limits.
  if (failAfter_ == 0) return false;
  if (failAfter_ > 0) --failAfter_;
  try {
    // Every accepted call is logged here, even one that only updates an existing entry. A failed
    // log answers false before entries_ changes.
    submissions_.push_back(DescriptionEntry{id, settings, parent});
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (auto& e : entries_) {
    if (e.id == id) {
      e.settings = settings;
      e.parent = parent;
      return true;
    }
  }
  entries_.push_back(DescriptionEntry{id, settings, parent});
  return true;
}

// Matches only the first level of the id, so the earliest entry whose id starts with it wins.
const DescriptionEntry* Description::FindEntry(Int32 id) const {
  for (const auto& e : entries_)
    if (e.id.GetFirstId() == id) return &e;
  return nullptr;
}

const BaseContainer* Description::GetParameterI(const DescID& id) const {
  for (const auto& e : entries_)
    if (e.id == id) return &e.settings;
  return nullptr;
}

std::vector<Int32> Description::GetChildIds(Int32 parentId) const {
  std::vector<Int32> ids;
  for (const auto& e : entries_)
    if (e.parent.GetDepth() > 0 && e.parent.GetFirstId() == parentId) ids.push_back(e.id.GetFirstId());
  return ids;
}

Bool GetNodeDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) {
  if (!node || !description) return false;
  if (node->GetNodeData()) return node->GetNodeData()->GetDDescription(node, description, flags);
  const DescriptionTypes::Fill* fill = DescriptionTypes::Find(node->GetType());
  return fill && (*fill)(description);
}

namespace {
std::map<Int32, DescriptionTypes::Fill>& Fillers() {
  static std::map<Int32, DescriptionTypes::Fill> fillers;
  return fillers;
}
// One walk over a description's entries: the index of the next entry.
struct DescriptionWalk {
  size_t next = 0;
};
}  // namespace

void DescriptionTypes::Add(Int32 type, Fill fill) { Fillers()[type] = std::move(fill); }

const DescriptionTypes::Fill* DescriptionTypes::Find(Int32 type) {
  auto it = Fillers().find(type);
  return it == Fillers().end() ? nullptr : &it->second;
}

void* Description::BrowseInit() { return new DescriptionWalk(); }

Bool Description::BrowseGetNext(void* walk, const BaseContainer** settings, DescID& id, DescID& groupid) const {
  auto* w = static_cast<DescriptionWalk*>(walk);
  // A null cursor, or one already past the end, answers false and leaves the outputs untouched.
  if (!w || w->next >= entries_.size()) return false;
  const DescriptionEntry& e = entries_[w->next++];
  if (settings) *settings = &e.settings;
  id = e.id;
  groupid = e.parent;
  return true;
}

void Description::BrowseFree(void*& walk) {
  delete static_cast<DescriptionWalk*>(walk);
  walk = nullptr;
}
