// Scene nodes of the stand-in host: atoms with a type, list nodes in a tree, and named nodes with a parameter
// container, dirty counts and a link identity.
#pragma once

#include <vector>

#include "c4d_basecontainer.h"

class BaseDocument;
class NodeData;
class BaseObject;
class BaseTag;

// Dirty flag sets of scene nodes; GetDirty sums the counts of the flags asked for.
enum DIRTYFLAGS : UInt32 {
  DIRTYFLAGS_NONE = 0,
  DIRTYFLAGS_MATRIX = 2,
  DIRTYFLAGS_DATA = 4,
  DIRTYFLAGS_SELECT = 8,
  DIRTYFLAGS_CACHE = 16,
  DIRTYFLAGS_DESCRIPTION = 64,  // the node's parameter interface changed (its names or entries)
  DIRTYFLAGS_ALL = 0xffffffff,
};

// One level of a parameter address.
struct DescLevel {
  Int32 id = 0;
  Int32 dtype = 0;
  Int32 creator = 0;
  DescLevel() = default;
  DescLevel(Int32 i, Int32 t = 0, Int32 c = 0) : id(i), dtype(t), creator(c) {}
  // Levels match by id; data type and creator count only where both sides give one (non-zero).
  bool operator==(const DescLevel& o) const {
    return id == o.id && (dtype == 0 || o.dtype == 0 || dtype == o.dtype) &&
           (creator == 0 || o.creator == 0 || creator == o.creator);
  }
  bool operator!=(const DescLevel& o) const { return !(*this == o); }
};

// A parameter address: one or more levels.
class DescID {
 public:
  DescID() = default;
  DescID(Int32 id) : levels_{DescLevel(id)} {}
  DescID(const DescLevel& a) : levels_{a} {}
  DescID(const DescLevel& a, const DescLevel& b) : levels_{a, b} {}
  Int32 GetDepth() const { return static_cast<Int32>(levels_.size()); }
  const DescLevel& operator[](Int32 i) const { return levels_[static_cast<size_t>(i)]; }
  Int32 GetFirstId() const { return levels_.empty() ? 0 : levels_[0].id; }
  bool operator==(const DescID& o) const { return levels_ == o.levels_; }
  bool operator!=(const DescID& o) const { return !(*this == o); }
  // Appends a level (a sub-parameter, such as a vector component).
  DescID& operator+=(const DescLevel& l) {
    levels_.push_back(l);
    return *this;
  }
  // Is this id the same as cmp or an ancestor of it (cmp starts with all of this id's levels)? pos, when given,
  // receives the number of levels that matched.
  bool IsPartOf(const DescID& cmp, Int32* pos) const {
    if (levels_.empty() || levels_.size() > cmp.levels_.size()) return false;
    for (size_t i = 0; i < levels_.size(); ++i)
      if (levels_[i] != cmp.levels_[i]) return false;
    if (pos) *pos = GetDepth();
    return true;
  }

 private:
  std::vector<DescLevel> levels_;
};

// Bits of a list node that the host's managers use.
enum class NBIT : Int32 { NONE = 0, OM1_FOLD = 14 };  // OM1_FOLD: the node is unfolded in the object manager
enum class NBITCONTROL : Int32 { SET = 1, CLEAR = 2, TOGGLE = 3 };

enum class DESCFLAGS_GET { NONE = 0, PARAM_GET = 2 };
enum class DESCFLAGS_SET { NONE = 0, PARAM_SET = 2, USERINTERACTION = 4 };
inline DESCFLAGS_GET operator|(DESCFLAGS_GET a, DESCFLAGS_GET b) {
  return static_cast<DESCFLAGS_GET>(static_cast<int>(a) | static_cast<int>(b));
}
inline DESCFLAGS_GET& operator|=(DESCFLAGS_GET& a, DESCFLAGS_GET b) { return a = a | b; }
inline DESCFLAGS_SET operator|(DESCFLAGS_SET a, DESCFLAGS_SET b) {
  return static_cast<DESCFLAGS_SET>(static_cast<int>(a) | static_cast<int>(b));
}
inline DESCFLAGS_SET& operator|=(DESCFLAGS_SET& a, DESCFLAGS_SET b) { return a = a | b; }

class SDK_EXPORT C4DAtom {
 public:
  virtual ~C4DAtom() = default;
  Int32 GetType() const { return type_; }
  // Is this node of the type, or of a type the host derives it from.
  virtual bool IsInstanceOf(Int32 type) const { return type_ == type; }
  // Reads a parameter: the node's plug-in may answer it, otherwise the container holds it.
  virtual bool GetParameter(const DescID& id, GeData& t_data, DESCFLAGS_GET flags = DESCFLAGS_GET::NONE);
  virtual bool SetParameter(const DescID& id, const GeData& t_data, DESCFLAGS_SET flags = DESCFLAGS_SET::NONE);

 protected:
  explicit C4DAtom(Int32 type) : type_(type) {}
  Int32 type_;
};

class SDK_EXPORT GeListNode : public C4DAtom {
 public:
  ~GeListNode() override;
  GeListNode* GetNext() const { return next_; }
  GeListNode* GetPred() const { return pred_; }
  // The parent node; null at the top of a tree, also for the top-level objects of a document, whose list head
  // is no node of the scene.
  GeListNode* GetUp() const { return parent_ && !parent_->headDocument_ ? parent_ : nullptr; }
  GeListNode* GetDown() const { return child_; }
  GeListNode* GetDownLast() const { return lastChild_; }
  // Takes the node out of its tree; the caller owns it afterwards.
  void Remove();
  void InsertUnder(GeListNode* parent);      // as first child
  void InsertUnderLast(GeListNode* parent);  // as last child
  // Hanging a node before or after itself leaves it where it is.
  void InsertBefore(GeListNode* other);
  void InsertAfter(GeListNode* other);
  // The document the node lives in, or null.
  virtual BaseDocument* GetDocument() const;
  // The plug-in data behind the node, or null for built-in node types.
  NodeData* GetNodeData() const { return nodeData_; }
  template <typename T>
  T* GetNodeData() const { return static_cast<T*>(nodeData_); }
  // Sends a message to the node; answers what the node's plug-in answers (true for built-in nodes).
  virtual bool Message(Int32 type, void* data = nullptr);
  // Node bits: ChangeNBit answers whether the bit changed.
  Bool GetNBit(NBIT bit) const { return (nbits_ >> static_cast<Int32>(bit)) & 1u; }
  Bool ChangeNBit(NBIT bit, NBITCONTROL control);

 protected:
  explicit GeListNode(Int32 type) : C4DAtom(type) {}
  void SetNodeData(NodeData* d) { nodeData_ = d; }
  void FreeNodeData();
  // The node that lists this one's children in a document (set on list heads).
  BaseDocument* headDocument_ = nullptr;

 private:
  GeListNode* parent_ = nullptr;
  GeListNode* child_ = nullptr;
  GeListNode* lastChild_ = nullptr;  // kept so that hanging a node last takes no walk along the children
  GeListNode* next_ = nullptr;
  GeListNode* pred_ = nullptr;
  NodeData* nodeData_ = nullptr;
  UInt64 nbits_ = 0;
  friend class BaseDocument;
};

class SDK_EXPORT BaseList2D : public GeListNode {
 public:
  ~BaseList2D() override;
  String GetName() const { return name_; }
  void SetName(const String& n) { name_ = n; }
  // The parameter container. Writing into it directly raises no dirty count (SetParameter does).
  BaseContainer* GetDataInstance() { return &data_; }
  const BaseContainer* GetDataInstance() const { return &data_; }
  BaseContainer GetData() const { return data_; }
  void SetData(const BaseContainer& bc) { data_ = bc; }
  // Sum of the dirty counts of the flags asked for.
  UInt32 GetDirty(UInt32 flags) const;
  // Raises the dirty counts of the given flags.
  virtual void SetDirty(UInt32 flags);
  Int64 GetSerial() const { return serial_; }
  // The live node with that serial, or null.
  static BaseList2D* FromSerial(Int64 serial);
  bool GetBit(Int32 bit) const { return (bits_ & bit) != 0; }
  void SetBit(Int32 bit) { bits_ |= bit; }
  void DelBit(Int32 bit) { bits_ &= ~bit; }

 protected:
  explicit BaseList2D(Int32 type);
  // Copies name and container into dest (not the dirty counts or identity).
  void CopyBaseTo(BaseList2D* dest) const;

 private:
  String name_;
  BaseContainer data_;
  UInt32 dirtyMatrix_ = 0, dirtyData_ = 0, dirtySelect_ = 0, dirtyCache_ = 0, dirtyDescription_ = 0;
  Int64 serial_ = 0;
  Int32 bits_ = 0;
};
