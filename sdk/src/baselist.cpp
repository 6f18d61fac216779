/*
 * Implements the node tree, the serial registry, parameter access and dirty counters. Each
 * BaseList2D registers under a fresh serial when built and leaves the registry when destroyed,
 * which is what makes links resolve to null after deletion. Nodes form doubly linked sibling lists
 * whose parent tracks the first and last child, and GetDocument climbs to the top node to read its
 * document. Parameter reads and writes go first to the node data and fall back to the data
 * container.
 */
#include "c4d_baselist.h"

#include <unordered_map>

#include "c4d_basedocument.h"
#include "c4d_general.h"
#include "c4d_nodedata.h"

namespace {
// Live named nodes by serial, so that links resolve only while their node exists.
std::unordered_map<Int64, BaseList2D*>& Registry() {
  static std::unordered_map<Int64, BaseList2D*> nodes;
  return nodes;
}
Int64 g_nextSerial = 1;
}  // namespace

bool C4DAtom::GetParameter(const DescID& id, GeData& t_data, DESCFLAGS_GET flags) {
  auto* node = dynamic_cast<GeListNode*>(this);
  if (node && node->GetNodeData()) {
    DESCFLAGS_GET f = flags;
    // Node data handles the read only when it answers true and sets the flag bit of value 2;
    // otherwise the container is read.
    if (node->GetNodeData()->GetDParameter(node, id, t_data, f) && (static_cast<int>(f) & 2)) return true;
  }
  auto* bl = dynamic_cast<BaseList2D*>(this);
  if (!bl) return false;
  const GeData* d = bl->GetDataInstance()->GetDataPointer(id.GetFirstId());
  if (!d) return false;
  t_data = *d;
  return true;
}

bool C4DAtom::SetParameter(const DescID& id, const GeData& t_data, DESCFLAGS_SET flags) {
  auto* node = dynamic_cast<GeListNode*>(this);
  if (node && node->GetNodeData()) {
    DESCFLAGS_SET f = flags;
    // Same rule as the read; a write handled by node data still marks the node's data dirty.
    if (node->GetNodeData()->SetDParameter(node, id, t_data, f) && (static_cast<int>(f) & 2)) {
      if (auto* bl = dynamic_cast<BaseList2D*>(this)) bl->SetDirty(DIRTYFLAGS_DATA);
      return true;
    }
  }
  auto* bl = dynamic_cast<BaseList2D*>(this);
  if (!bl) return false;
  // Only the first DescID level is used, and the write always succeeds for a named node.
  bl->GetDataInstance()->SetData(id.GetFirstId(), t_data);
  bl->SetDirty(DIRTYFLAGS_DATA);
  return true;
}

// Each child is unlinked and deleted from the front, and its own destructor does the same, so the
// whole subtree goes before this node unlinks itself.
GeListNode::~GeListNode() {
  while (GeListNode* c = child_) {
    c->Remove();
    delete c;
  }
  Remove();
  FreeNodeData();
}

// The pointer is cleared before Free runs, so the node reports no node data during and after its
// release.
void GeListNode::FreeNodeData() {
  if (!nodeData_) return;
  NodeData* d = nodeData_;
  nodeData_ = nullptr;
  d->Free(this);
  d->~NodeData();
  DeleteMem(d);
}

// Repairs the parent's first or last child pointer when this node sat at an end; an unlinked node
// is left unchanged.
void GeListNode::Remove() {
  if (pred_) pred_->next_ = next_;
  else if (parent_ && parent_->child_ == this) parent_->child_ = next_;
  if (next_) next_->pred_ = pred_;
  else if (parent_ && parent_->lastChild_ == this) parent_->lastChild_ = pred_;
  parent_ = next_ = pred_ = nullptr;
}

// Prepends: the node becomes the parent's first child, and also its last when the parent had none.
void GeListNode::InsertUnder(GeListNode* parent) {
  Remove();
  parent_ = parent;
  next_ = parent->child_;
  if (next_) next_->pred_ = this;
  else parent->lastChild_ = this;
  parent->child_ = this;
}

void GeListNode::InsertUnderLast(GeListNode* parent) {
  GeListNode* last = parent->GetDownLast();
  if (!last) InsertUnder(parent);
  else InsertAfter(last);
}

void GeListNode::InsertBefore(GeListNode* other) {
  if (other == this) return;
  Remove();
  parent_ = other->parent_;
  pred_ = other->pred_;
  next_ = other;
  if (pred_) pred_->next_ = this;
  else if (parent_) parent_->child_ = this;
  other->pred_ = this;
}

void GeListNode::InsertAfter(GeListNode* other) {
  if (other == this) return;
  Remove();
  parent_ = other->parent_;
  pred_ = other;
  next_ = other->next_;
  if (next_) next_->pred_ = this;
  else if (parent_) parent_->lastChild_ = this;
  other->next_ = this;
}

BaseDocument* GeListNode::GetDocument() const {
  const GeListNode* n = this;
  while (n->parent_) n = n->parent_;
  return n->headDocument_;
}

// True only when the bit changed, so setting a bit that is already set answers false.
Bool GeListNode::ChangeNBit(NBIT bit, NBITCONTROL control) {
  const UInt64 mask = UInt64(1) << static_cast<Int32>(bit);
  const UInt64 before = nbits_;
  switch (control) {
    case NBITCONTROL::SET: nbits_ |= mask; break;
    case NBITCONTROL::CLEAR: nbits_ &= ~mask; break;
    case NBITCONTROL::TOGGLE: nbits_ ^= mask; break;
  }
  return nbits_ != before;
}

// A node without node data accepts every message.
bool GeListNode::Message(Int32 type, void* data) {
  if (nodeData_) return nodeData_->Message(this, type, data);
  return true;
}

// Serials only grow, so a new node never takes the serial of a deleted one during a run.
BaseList2D::BaseList2D(Int32 type) : GeListNode(type), serial_(g_nextSerial++) { Registry()[serial_] = this; }

BaseList2D::~BaseList2D() { Registry().erase(serial_); }

BaseList2D* BaseList2D::FromSerial(Int64 serial) {
  auto it = Registry().find(serial);
  return it == Registry().end() ? nullptr : it->second;
}

// Sums the counters for each flag given, so counts 2 for matrix and 3 for data give 5 for both
// flags.
UInt32 BaseList2D::GetDirty(UInt32 flags) const {
  UInt32 sum = 0;
  if (flags & DIRTYFLAGS_MATRIX) sum += dirtyMatrix_;
  if (flags & DIRTYFLAGS_DATA) sum += dirtyData_;
  if (flags & DIRTYFLAGS_SELECT) sum += dirtySelect_;
  if (flags & DIRTYFLAGS_CACHE) sum += dirtyCache_;
  if (flags & DIRTYFLAGS_DESCRIPTION) sum += dirtyDescription_;
  return sum;
}

void BaseList2D::SetDirty(UInt32 flags) {
  if (flags & DIRTYFLAGS_MATRIX) ++dirtyMatrix_;
  if (flags & DIRTYFLAGS_DATA) ++dirtyData_;
  if (flags & DIRTYFLAGS_SELECT) ++dirtySelect_;
  if (flags & DIRTYFLAGS_CACHE) ++dirtyCache_;
  if (flags & DIRTYFLAGS_DESCRIPTION) ++dirtyDescription_;
}

// Only name, data and bits are copied; the serial, dirty counters and tree position of dest stay.
void BaseList2D::CopyBaseTo(BaseList2D* dest) const {
  dest->name_ = name_;
  dest->data_ = data_;
  dest->bits_ = bits_;
}
