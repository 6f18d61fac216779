#include "c4d_basedocument.h"

// Active objects are kept as links, so that a deleted object simply drops out of the selection.
void BaseDocument::SetActiveObject(BaseObject* op, Int32 mode) {
  if (mode == 0) active_.clear();
  if (op && op->GetDocument() == this) active_.push_back(BaseLink(op));
}

std::vector<BaseObject*> BaseDocument::GetActiveObjects() const {
  std::vector<BaseObject*> ops;
  for (const BaseLink& l : active_)
    if (auto* op = dynamic_cast<BaseObject*>(l.GetLink(this))) ops.push_back(op);
  return ops;
}

BaseObject* BaseDocument::GetActiveObject() const {
  const std::vector<BaseObject*> ops = GetActiveObjects();
  return ops.empty() ? nullptr : ops.front();
}
