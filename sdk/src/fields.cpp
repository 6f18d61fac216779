#include "c4d_fields.h"

#include <memory>
#include <new>

#include "c4d_general.h"
#include "out_of_memory.h"

namespace {
const bool registered = (CustomDataTypes::Add(ID_FIELDLIST_DATATYPE, [] { return std::make_unique<FieldList>(); }),
                         true);

void Collect(const FieldLayer* layer, std::vector<const FieldLayer*>& out) {
  for (; layer; layer = layer->GetNext()) {
    out.push_back(layer);
    Collect(layer->GetDown(), out);
  }
}

// A new layer's parameters: those of every kind, and its kind's own.
void SetDefaults(Int32 kind, BaseContainer* bc) {
  bc->SetBool(FIELDLAYER_ENABLE, true);
  bc->SetFloat(FIELDLAYER_STRENGTH, 1.0);
  switch (kind) {
    case FLconstant: bc->SetFloat(FIELDLAYER_VALUE, 1.0); break;
    case FLlinear:
      bc->SetVector(FIELDLAYER_ORIGIN, Vector());
      bc->SetVector(FIELDLAYER_AXIS, Vector(0, 0, 1));
      bc->SetFloat(FIELDLAYER_LENGTH, 100.0);
      break;
    case FLspherical:
      bc->SetVector(FIELDLAYER_CENTER, Vector());
      bc->SetFloat(FIELDLAYER_RADIUS, 100.0);
      break;
    case FLobject:
      bc->SetLink(FIELDLAYER_LINK, nullptr);
      bc->SetFloat(FIELDLAYER_RADIUS, 100.0);
      break;
    default: break;
  }
}
}  // namespace

// Out of memory: null, and nothing of the layer stays behind.
FieldLayer* FieldLayer::Alloc(Int32 kind) {
  return AnswerOnFailure<FieldLayer*>(nullptr, [kind] {
    std::unique_ptr<FieldLayer> layer(new FieldLayer(kind));
    SetDefaults(kind, layer->GetDataInstance());
    return layer.release();
  });
}

void FieldLayer::Free(FieldLayer*& layer) {
  delete layer;
  layer = nullptr;
}

FieldLayerLink FieldLayer::GetLinkedObject(const BaseDocument* doc) const {
  return FieldLayerLink{GetDataInstance()->GetLink(FIELDLAYER_LINK, doc)};
}

FieldLayer* FieldLayer::GetClone() const {
  // Out of memory: no copy, and nothing of it stays behind. A layer without one of its children is no copy.
  try {
    std::unique_ptr<FieldLayer> copy(new FieldLayer(GetType()));
    CopyBaseTo(copy.get());
    for (const FieldLayer* child = GetDown(); child; child = child->GetNext()) {
      FieldLayer* childCopy = child->GetClone();
      if (!childCopy) return nullptr;
      childCopy->InsertUnderLast(copy.get());
    }
    return copy.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

FieldList* FieldList::Alloc() {
  void* storage = NewMemClear(sizeof(FieldList));
  if (!storage) return nullptr;
  try {
    return new (storage) FieldList();
  } catch (const std::bad_alloc&) {
    DeleteMem(storage);
    return nullptr;
  }
}

void FieldList::Free(FieldList*& list) {
  if (list) {
    list->~FieldList();
    DeleteMem(list);
  }
  list = nullptr;
}

// A list without its head cannot be made: the constructors fail as the standard library's do.
FieldList::FieldList() : root_(GeListHead::Alloc()) {
  if (!root_) throw std::bad_alloc();
}

FieldList::FieldList(const FieldList& other) : CustomDataType(other), root_(GeListHead::Alloc()) {
  if (!root_) throw std::bad_alloc();
  // A layer that cannot be copied fails the whole copy; the head takes the layers copied so far with it.
  try {
    for (auto* layer = static_cast<const FieldLayer*>(other.root_->GetFirst()); layer; layer = layer->GetNext()) {
      FieldLayer* copy = layer->GetClone();
      if (!copy) throw std::bad_alloc();
      InsertLayer(copy);
    }
  } catch (...) {
    GeListHead::Free(root_);
    throw;
  }
}

FieldList::~FieldList() { GeListHead::Free(root_); }

Int32 FieldList::GetCount() const { return static_cast<Int32>(GetLayers().size()); }

void FieldList::InsertLayer(FieldLayer* layer, FieldLayer* parent) {
  if (!layer) return;
  if (parent) layer->InsertUnderLast(parent);
  else root_->InsertLast(layer);
}

std::vector<const FieldLayer*> FieldList::GetLayers() const {
  std::vector<const FieldLayer*> layers;
  Collect(static_cast<const FieldLayer*>(root_->GetFirst()), layers);
  return layers;
}
