#include "c4d_baseobject.h"

#include <map>
#include <memory>
#include <new>

#include "c4d_basedocument.h"
#include "c4d_basetag.h"
#include "c4d_general.h"
#include "c4d_nodedata.h"

namespace {
struct Kind {
  Int32 info;
  ObjectTypes::Factory make;
};
std::map<Int32, Kind>& Kinds() {
  static std::map<Int32, Kind> kinds;
  return kinds;
}
}  // namespace

void RegisterBuiltinObjectKinds();

void ObjectTypes::Add(Int32 type, Int32 info, Factory make) { Kinds()[type] = Kind{info, std::move(make)}; }
bool ObjectTypes::Has(Int32 type) {
  RegisterBuiltinObjectKinds();
  return Kinds().count(type) != 0;
}
Int32 ObjectTypes::Info(Int32 type) {
  RegisterBuiltinObjectKinds();
  auto it = Kinds().find(type);
  return it == Kinds().end() ? 0 : it->second.info;
}
BaseObject* ObjectTypes::Make(Int32 type) {
  RegisterBuiltinObjectKinds();
  auto it = Kinds().find(type);
  return it == Kinds().end() ? nullptr : it->second.make();
}

BaseObject::BaseObject(Int32 type) : BaseList2D(type) {}

BaseObject::~BaseObject() {
  FreeNodeData();
  while (BaseTag* t = firstTag_) {
    t->Remove();
    delete t;
  }
}

BaseObject* BaseObject::Alloc(Int32 type) {
  if (const ObjectPluginInfo* plugin = FindObjectPlugin(type)) {
    // The object first: once it holds the plug-in's data, a step that fails frees both.
    std::unique_ptr<BaseObject> op(new BaseObject(type));
    NodeData* data = plugin->allocator ? plugin->allocator() : nullptr;
    if (!data) return nullptr;
    op->SetNodeData(data);
    data->node_ = op.get();
    op->SetName(plugin->name);
    if (!data->Init(op.get())) return nullptr;
    return op.release();
  }
  if (BaseObject* op = ObjectTypes::Make(type)) return op;
  return new BaseObject(type);
}

void BaseObject::Free(BaseObject*& op) {
  delete op;
  op = nullptr;
}

Int32 BaseObject::GetInfo() const {
  if (const ObjectPluginInfo* plugin = FindObjectPlugin(type_)) return plugin->info;
  return ObjectTypes::Info(type_);
}

ObjectData* BaseObject::GetObjectData() const { return dynamic_cast<ObjectData*>(GetNodeData()); }

BaseDocument* BaseObject::GetDocument() const {
  // A cache belongs to the document of the object that owns it.
  const BaseObject* top = this;
  while (top->GetUp()) top = top->GetUp();
  if (top->cacheOwner_) return top->cacheOwner_->GetDocument();
  return GeListNode::GetDocument();
}

void BaseObject::SetMl(const Matrix& m) {
  ml_ = m;
  SetDirty(DIRTYFLAGS_MATRIX);
}

Matrix BaseObject::GetUpMg() const {
  if (BaseObject* up = GetUp()) return up->GetMg();
  if (cacheOwner_) return cacheOwner_->GetMg();
  return Matrix();
}

Matrix BaseObject::GetMg() const { return GetUpMg() * ml_; }

void BaseObject::SetMg(const Matrix& m) { SetMl(~GetUpMg() * m); }

void BaseObject::SetDeformMode(Bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  SetDirty(DIRTYFLAGS_DATA);
}

void BaseObject::SetCache(BaseObject* cache) {
  // Handing back the cache it already has keeps it (the generator found nothing to rebuild).
  if (cache && cache == cache_.get()) return;
  SetDirty(DIRTYFLAGS_CACHE);
  if (cache) {
    cache->Remove();
    cache->cacheOwner_ = this;
  }
  cache_.reset(cache);
}

void BaseObject::SetDeformCache(BaseObject* cache) {
  if (cache && cache == deformCache_.get()) return;
  SetDirty(DIRTYFLAGS_CACHE);
  if (cache) {
    cache->Remove();
    cache->cacheOwner_ = this;
  }
  deformCache_.reset(cache);
}

BaseTag* BaseObject::GetTag(Int32 type, Int32 nr) const {
  for (BaseTag* t = firstTag_; t; t = t->next_)
    if (t->GetType() == type && nr-- == 0) return t;
  return nullptr;
}

Int32 BaseObject::GetTagCount() const {
  Int32 n = 0;
  for (BaseTag* t = firstTag_; t; t = t->next_) ++n;
  return n;
}

void BaseObject::InsertTag(BaseTag* tag, BaseTag* pred) {
  if (!tag) return;
  tag->Remove();
  tag->object_ = this;
  if (!pred) {
    tag->next_ = firstTag_;
    if (firstTag_) firstTag_->pred_ = tag;
    firstTag_ = tag;
  } else {
    tag->pred_ = pred;
    tag->next_ = pred->next_;
    if (pred->next_) pred->next_->pred_ = tag;
    pred->next_ = tag;
  }
}

BaseTag* BaseObject::MakeTag(Int32 type, BaseTag* pred) {
  BaseTag* tag = BaseTag::Alloc(type);
  if (tag) InsertTag(tag, pred);
  return tag;
}

void BaseObject::KillTag(Int32 type, Int32 nr) {
  if (BaseTag* t = GetTag(type, nr)) {
    t->Remove();
    delete t;
  }
}

void BaseObject::CopyTo(BaseObject* dest) const {
  CopyBaseTo(dest);
  dest->ml_ = ml_;
  dest->relRot_ = relRot_;
  dest->enabled_ = enabled_;
  if (cache_) dest->SetCache(cache_->GetClone(COPYFLAGS_NONE));
  if (deformCache_) dest->SetDeformCache(deformCache_->GetClone(COPYFLAGS_NONE));
  BaseTag* last = nullptr;
  for (BaseTag* t = firstTag_; t; t = t->GetNext()) {
    BaseTag* c = t->GetClone();
    if (!c) continue;
    dest->InsertTag(c, last);
    last = c;
  }
}

namespace {
// How many copies are being made inside one another on this thread (children, caches): only the outermost
// answers an out-of-memory failure, so that a copy is whole or none.
thread_local int g_cloneDepth = 0;
}  // namespace

BaseObject* BaseObject::GetClone(Int32 flags) const try {
  ++g_cloneDepth;
  const struct Leave { ~Leave() { --g_cloneDepth; } } leave;
  std::unique_ptr<BaseObject> made(NewSameKind());
  if (!made) throw std::bad_alloc();  // a kind that could not be made for want of memory
  BaseObject* dest = made.get();
  // A copy of a plug-in object gets fresh plug-in data, made and initialised as for a new object before the
  // container is copied over: the plug-in's members are not copied. A copy is whole or none: a plug-in object
  // whose data cannot be made or started, or a child that cannot be copied, fails the whole copy.
  NodeData* data = nullptr;
  if (const ObjectPluginInfo* plugin = FindObjectPlugin(type_); plugin && GetNodeData()) {
    data = plugin->allocator ? plugin->allocator() : nullptr;
    if (!data) return nullptr;
    dest->SetNodeData(data);
    data->node_ = dest;
    if (!data->Init(dest)) return nullptr;
  }
  CopyTo(dest);
  if (data && !data->CopyTo(data, const_cast<BaseObject*>(this), dest, flags, nullptr)) return nullptr;
  if (!(flags & COPYFLAGS_NO_HIERARCHY)) {
    for (BaseObject* c = GetDown(); c; c = c->GetNext()) {
      BaseObject* copy = c->GetClone(flags);
      if (!copy) return nullptr;
      copy->InsertUnderLast(dest);
    }
  }
  return made.release();
} catch (const std::bad_alloc&) {
  // Out of memory: no copy, and nothing of it stays behind.
  if (g_cloneDepth > 0) throw;
  return nullptr;
}

// ---- tags ---------------------------------------------------------------------------------------------------
namespace {
std::map<Int32, TagTypes::Factory>& TagKinds() {
  static std::map<Int32, TagTypes::Factory> kinds;
  return kinds;
}
}  // namespace

void TagTypes::Add(Int32 type, Factory make) { TagKinds()[type] = std::move(make); }
bool TagTypes::Has(Int32 type) {
  RegisterBuiltinObjectKinds();
  return TagKinds().count(type) != 0;
}
BaseTag* TagTypes::Make(Int32 type) {
  RegisterBuiltinObjectKinds();
  auto it = TagKinds().find(type);
  return it == TagKinds().end() ? nullptr : it->second();
}

BaseTag* BaseTag::Alloc(Int32 type) {
  // A registered kind decides itself, and may refuse (null) when its memory cannot be had.
  if (TagTypes::Has(type)) return TagTypes::Make(type);
  return new BaseTag(type);
}

void BaseTag::Free(BaseTag*& tag) {
  delete tag;
  tag = nullptr;
}

BaseTag::~BaseTag() {
  FreeNodeData();
  Remove();
}

void BaseTag::Remove() {
  if (!object_) return;
  if (pred_) pred_->next_ = next_;
  else object_->firstTag_ = next_;
  if (next_) next_->pred_ = pred_;
  object_ = nullptr;
  next_ = pred_ = nullptr;
}

void BaseTag::CopyTo(BaseTag* dest) const { CopyBaseTo(dest); }

BaseTag* BaseTag::GetClone(Int32 flags) const try {
  (void)flags;  // a tag has no hierarchy to leave out
  std::unique_ptr<BaseTag> dest(NewSameKind());
  if (!dest) throw std::bad_alloc();  // a kind that could not be made for want of memory
  CopyTo(dest.get());
  return dest.release();
} catch (const std::bad_alloc&) {
  // Out of memory: no copy, and nothing of it stays behind; inside an object's copy, that copy fails whole.
  if (g_cloneDepth > 0) throw;
  return nullptr;
}

BaseDocument* BaseTag::GetDocument() const { return object_ ? object_->GetDocument() : nullptr; }
