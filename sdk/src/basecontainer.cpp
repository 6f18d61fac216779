/*
 * Implements links that resolve by serial number, the tagged value GeData, and BaseContainer, a
 * list of id and value pairs kept in insertion order. A BaseLink stores only a node's serial and
 * looks the node up again on every read, so a deleted node resolves to null. GeData keeps a type
 * tag beside one field per kind, and deep-copies the nested container and custom data it owns.
 * BaseContainer finds entries by a linear search on the id. Its typed getters answer the default
 * when the id is missing, and some also do so when the stored type differs.
 */
#include "c4d_basecontainer.h"

#include "c4d_baselist.h"
#include "c4d_baseobject.h"

// A null node stores serial 0, which ForceGetLink reads as no link.
BaseLink::BaseLink(const BaseList2D* node) : serial_(node ? node->GetSerial() : 0) {}

BaseList2D* BaseLink::ForceGetLink() const { return serial_ ? BaseList2D::FromSerial(serial_) : nullptr; }

// A node that still exists resolves only when it belongs to the given document; a null doc always
// gives null.
BaseList2D* BaseLink::GetLink(const BaseDocument* doc) const {
  BaseList2D* node = ForceGetLink();
  if (!node || !doc || node->GetDocument() != doc) return nullptr;
  return node;
}

GeData::GeData(const BaseContainer& v) { SetContainer(v); }

// The nested container and custom data are cloned, so a copy never shares them with the source.
GeData::GeData(const GeData& o)
    : type_(o.type_), i_(o.i_), f_(o.f_), v_(o.v_), m_(o.m_), s_(o.s_), t_(o.t_), link_(o.link_) {
  if (o.bc_) bc_ = std::make_unique<BaseContainer>(*o.bc_);
  if (o.custom_) custom_ = o.custom_->Clone();
}

// The full copy is built in a temporary before anything of this is overwritten, so a copy that
// throws leaves the target unchanged.
GeData& GeData::operator=(const GeData& o) {
  if (this != &o) {
    GeData tmp(o);
    *this = std::move(tmp);
  }
  return *this;
}

GeData::~GeData() = default;

// Only the integer, float, container and custom slots are cleared; the vector, matrix, string,
// time and link fields keep old values, and the comparisons below read only the field that type_
// selects.
void GeData::Reset(Int32 type) {
  type_ = type;
  i_ = 0;
  f_ = 0.0;
  bc_.reset();
  custom_.reset();
}

void GeData::SetNil() { Reset(DA_NIL); }

// Bool, Int32 and Int64 share i_; a float is truncated toward zero, so 2.9 gives 2 and -2.9 gives
// -2; every other type gives 0.
Int64 GeData::GetInt64() const {
  switch (type_) {
    case DA_BOOL:
    case DA_LONG:
    case DA_LLONG: return i_;
    case DA_REAL: return static_cast<Int64>(f_);
    default: return 0;
  }
}

// Integer kinds convert from i_; any type that is not numeric gives 0.0.
Float GeData::GetFloat() const {
  switch (type_) {
    case DA_REAL: return f_;
    case DA_BOOL:
    case DA_LONG:
    case DA_LLONG: return static_cast<Float>(i_);
    default: return 0.0;
  }
}

const BaseContainer* GeData::GetContainer() const { return type_ == DA_CONTAINER ? bc_.get() : nullptr; }
BaseContainer* GeData::GetContainer() { return type_ == DA_CONTAINER ? bc_.get() : nullptr; }

// Null unless the stored custom data reports exactly typeId.
CustomDataType* GeData::GetCustomDataType(Int32 typeId) const {
  return custom_ && custom_->GetTypeId() == typeId ? custom_.get() : nullptr;
}

void GeData::SetContainer(const BaseContainer& v) {
  Reset(DA_CONTAINER);
  bc_ = std::make_unique<BaseContainer>(v);
}

// The type tag becomes the custom type's own id, which is how GetCustomDataType and operator==
// tell custom kinds apart.
void GeData::SetCustomDataType(const CustomDataType& v) {
  Reset(v.GetTypeId());
  custom_ = v.Clone();
}

// Custom data compare equal only when both sides hold the same object, so a GeData and its copy,
// which clones, compare unequal; containers compare by content and need both present.
bool GeData::operator==(const GeData& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case DA_NIL: return true;
    case DA_BOOL:
    case DA_LONG:
    case DA_LLONG: return i_ == o.i_;
    case DA_REAL: return f_ == o.f_;
    case DA_VECTOR: return v_ == o.v_;
    case DA_MATRIX: return m_ == o.m_;
    case DA_STRING:
    case DA_FILENAME: return s_ == o.s_;
    case DA_TIME: return t_ == o.t_;
    case DA_ALIASLINK: return link_ == o.link_;
    case DA_CONTAINER: return bc_ && o.bc_ && *bc_ == *o.bc_;
    default: return custom_.get() == o.custom_.get();
  }
}

// The first entry with the id wins; later entries with the same id, which InsData can add, are
// hidden from every lookup.
const GeData* BaseContainer::GetDataPointer(Int32 id) const {
  for (const auto& e : entries_)
    if (e.first == id) return &e.second;
  return nullptr;
}

GeData* BaseContainer::GetDataPointer(Int32 id) {
  for (auto& e : entries_)
    if (e.first == id) return &e.second;
  return nullptr;
}

GeData BaseContainer::GetData(Int32 id) const {
  const GeData* d = GetDataPointer(id);
  return d ? *d : GeData();
}

// Appends without checking for the id, so a second InsData with the same id adds a duplicate.
GeData& BaseContainer::InsData(Int32 id, const GeData& v) {
  entries_.emplace_back(id, v);
  return entries_.back().second;
}

// An existing entry is overwritten in place and keeps its position; only a new id goes to the end.
void BaseContainer::SetData(Int32 id, const GeData& v) {
  if (GeData* d = GetDataPointer(id)) {
    *d = v;
    return;
  }
  InsData(id, v);
}

// Removes only the first entry with the id; true when one was found.
bool BaseContainer::RemoveData(Int32 id) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == id) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

// Ids in insertion order, duplicates included.
std::vector<Int32> BaseContainer::GetIds() const {
  std::vector<Int32> ids;
  for (const auto& e : entries_) ids.push_back(e.first);
  return ids;
}

Bool BaseContainer::GetBool(Int32 id, Bool def) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetBool() : def;
}
Int32 BaseContainer::GetInt32(Int32 id, Int32 def) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetInt32() : def;
}
Int64 BaseContainer::GetInt64(Int32 id, Int64 def) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetInt64() : def;
}
Float BaseContainer::GetFloat(Int32 id, Float def) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetFloat() : def;
}
// Vectors, matrices, strings and times must match the stored type exactly; for example, an Int32
// under the id gives def, not a conversion.
Vector BaseContainer::GetVector(Int32 id, const Vector& def) const {
  const GeData* d = GetDataPointer(id);
  return d && d->GetType() == DA_VECTOR ? d->GetVector() : def;
}
Matrix BaseContainer::GetMatrix(Int32 id, const Matrix& def) const {
  const GeData* d = GetDataPointer(id);
  return d && d->GetType() == DA_MATRIX ? d->GetMatrix() : def;
}
String BaseContainer::GetString(Int32 id, const String& def) const {
  const GeData* d = GetDataPointer(id);
  return d && d->GetType() == DA_STRING ? d->GetString() : def;
}
// No type check here, and a missing id gives an empty Filename; conversion is left to GeData.
Filename BaseContainer::GetFilename(Int32 id) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetFilename() : Filename();
}
BaseTime BaseContainer::GetTime(Int32 id, const BaseTime& def) const {
  const GeData* d = GetDataPointer(id);
  return d && d->GetType() == DA_TIME ? d->GetTime() : def;
}
BaseList2D* BaseContainer::GetLink(Int32 id, const BaseDocument* doc) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetLink(doc) : nullptr;
}
// Returns a copy, empty when the id is missing or holds no container; use GetContainerInstance to
// edit in place.
BaseContainer BaseContainer::GetContainer(Int32 id) const {
  const GeData* d = GetDataPointer(id);
  const BaseContainer* bc = d ? d->GetContainer() : nullptr;
  return bc ? *bc : BaseContainer();
}
BaseContainer* BaseContainer::GetContainerInstance(Int32 id) {
  GeData* d = GetDataPointer(id);
  return d ? d->GetContainer() : nullptr;
}
const BaseContainer* BaseContainer::GetContainerInstance(Int32 id) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetContainer() : nullptr;
}
BaseObject* BaseContainer::GetObjectLink(Int32 id, const BaseDocument* doc) const {
  return dynamic_cast<BaseObject*>(GetLink(id, doc));
}

// Only the first level of the DescID is used; an empty id is rejected.
Bool BaseContainer::SetParameter(const DescID& id, const GeData& v) {
  if (id.GetDepth() < 1) return false;
  SetData(id.GetFirstId(), v);
  return true;
}

CustomDataType* BaseContainer::GetCustomDataType(Int32 id, Int32 typeId) const {
  const GeData* d = GetDataPointer(id);
  return d ? d->GetCustomDataType(typeId) : nullptr;
}
