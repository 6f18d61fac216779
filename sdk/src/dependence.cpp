/*
 * Records each object a generator read together with its dirty count at that moment, so
 * CompareDependenceList can tell whether any of them changed or vanished. NewDependenceList clears
 * the input-used bit that TouchDependenceList sets, and then empties the list.
 */
#include "c4d_baseobject.h"

void BaseObject::NewDependenceList() {
  for (const Dependence& d : dependences_)
    if (BaseList2D* node = d.link.ForceGetLink()) node->DelBit(BIT_INPUT_USED);
  dependences_.clear();
}

void BaseObject::AddDependence(HierarchyHelp*, BaseObject* op, UInt32 flags) {
  if (!op) return;
  dependences_.push_back(Dependence{BaseLink(op), flags, op->GetDirty(flags)});
}

Bool BaseObject::CompareDependenceList() const {
  for (const Dependence& d : dependences_) {
    const BaseList2D* node = d.link.ForceGetLink();
    if (!node || node->GetDirty(d.flags) != d.dirty) return false;
  }
  return true;
}

void BaseObject::TouchDependenceList() {
  for (const Dependence& d : dependences_)
    if (BaseList2D* node = d.link.ForceGetLink()) node->SetBit(BIT_INPUT_USED);
}
