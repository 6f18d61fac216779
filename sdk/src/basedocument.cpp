/*
 * Implements the document: an invisible root object holds the top-level objects, and scene hooks
 * are owned in a map by id. The frame rate is kept both in a field and in the general settings
 * container, and SetFps updates both. Time, frame rate and range parameters are served from
 * fields; other ids fall through to the base node's container.
 */
#include "c4d_basedocument.h"

#include "c4d_general.h"
#include "out_of_memory.h"

// The invisible head under which the document's top-level objects hang.
class BaseDocument::ObjectRoot : public BaseObject {
 public:
  // The root's document pointer is what GetDocument finds after climbing the parents from any
  // inserted object.
  explicit ObjectRoot(BaseDocument* doc) : BaseObject(0) { headDocument_ = doc; }
};

// The frame rate is written into the general settings at once, so readers of that container see it
// before any SetFps call.
BaseDocument::BaseDocument() : BaseList2D(110059), root_(new ObjectRoot(this)) {
  GetSettingsInstance(DOCUMENTSETTINGS_GENERAL)->SetInt32(DOCUMENT_FPS, fps_);
}

BaseDocument* BaseDocument::Alloc() {
  return AnswerOnFailure<BaseDocument*>(nullptr, [] { return new BaseDocument(); });
}

void BaseDocument::Free(BaseDocument*& doc) {
  delete doc;
  doc = nullptr;
}

// Deleting the root deletes the whole object tree through the node destructor; hooks are owned by
// the document.
BaseDocument::~BaseDocument() {
  delete root_;
  for (auto& h : hooks_) delete h.second;
}

BaseObject* BaseDocument::GetFirstObject() const { return root_->GetDown(); }

// pred takes precedence over parent; without pred the object becomes the first child of parent, or
// of the root when parent is null.
void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred) {
  if (!op) return;
  if (pred) op->InsertAfter(pred);
  else op->InsertUnder(parent ? static_cast<GeListNode*>(parent) : root_);
}

namespace {
// Depth-first: each object is checked before its children and its children before its next
// sibling, so the first match in that order wins.
BaseObject* Search(BaseObject* op, const String& name) {
  for (; op; op = op->GetNext()) {
    if (op->GetName() == name) return op;
    if (BaseObject* f = Search(op->GetDown(), name)) return f;
  }
  return nullptr;
}
}  // namespace

BaseObject* BaseDocument::SearchObject(const String& name) const { return Search(GetFirstObject(), name); }

void BaseDocument::SetTime(const BaseTime& t) {
  time_ = t;
  SetDirty(DIRTYFLAGS_DATA);
}

void BaseDocument::SetFps(Int32 fps) {
  fps_ = fps;
  GetSettingsInstance(DOCUMENTSETTINGS_GENERAL)->SetInt32(DOCUMENT_FPS, fps);
}

BaseContainer* BaseDocument::GetSettingsInstance(Int32 kind) { return &settings_[kind]; }

bool BaseDocument::GetParameter(const DescID& id, GeData& t_data, DESCFLAGS_GET) {
  switch (id.GetFirstId()) {
    case DOCUMENT_TIME: t_data = GeData(time_); return true;
    case DOCUMENT_FPS: t_data = GeData(fps_); return true;
    case DOCUMENT_MINTIME: t_data = GeData(minTime_); return true;
    case DOCUMENT_MAXTIME: t_data = GeData(maxTime_); return true;
    default: return BaseList2D::GetParameter(id, t_data);
  }
}

bool BaseDocument::SetParameter(const DescID& id, const GeData& t_data, DESCFLAGS_SET) {
  switch (id.GetFirstId()) {
    case DOCUMENT_TIME: SetTime(t_data.GetTime()); return true;
    case DOCUMENT_FPS: SetFps(t_data.GetInt32()); return true;
    // Unlike the time and frame rate, the range bounds are stored directly and mark nothing dirty.
    case DOCUMENT_MINTIME: minTime_ = t_data.GetTime(); return true;
    case DOCUMENT_MAXTIME: maxTime_ = t_data.GetTime(); return true;
    default: return BaseList2D::SetParameter(id, t_data);
  }
}

BaseList2D* BaseDocument::FindSceneHook(Int32 id) const {
  auto it = hooks_.find(id);
  return it == hooks_.end() ? nullptr : it->second;
}

// Storing a hook under a used id deletes the previous hook.
void BaseDocument::AddSceneHook(Int32 id, BaseList2D* hook) {
  if (BaseList2D* old = FindSceneHook(id)) delete old;
  hooks_[id] = hook;
}
