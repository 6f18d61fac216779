// Plug-in data classes behind scene nodes: BaseData, NodeData and ObjectData with the host's default operations.
#pragma once

#include "c4d_baselist.h"
#include "c4d_baseobject.h"

class BaseDocument;
class BaseDraw;
class BaseDrawHelp;
class BaseThread;
class Description;
class HyperFile;
class AliasTrans;
class SplineObject;

// What the host's hierarchy help carries into a virtual-objects request.
class HierarchyHelp {
 public:
  BaseDocument* GetDocument() const { return doc_; }
  void SetDocument(BaseDocument* d) { doc_ = d; }

 private:
  // Not owned; null until SetDocument is called, so GetDocument may answer null.
  BaseDocument* doc_ = nullptr;
};

// The values are distinct bits (2 and 4), so they can be combined, and NONE is zero, so combining
// with it changes nothing.
enum class DESCFLAGS_DESC { NONE = 0, LOADED = 2, RECURSIONLOCK = 4 };
// Combines the flags through int because a scoped enum has no built-in bitwise operators. For
// example, LOADED | RECURSIONLOCK gives 2 | 4 = 6.
inline DESCFLAGS_DESC operator|(DESCFLAGS_DESC a, DESCFLAGS_DESC b) {
  return static_cast<DESCFLAGS_DESC>(static_cast<int>(a) | static_cast<int>(b));
}
// Answers the updated left operand, so that assignments chain like the built-in |=.
inline DESCFLAGS_DESC& operator|=(DESCFLAGS_DESC& a, DESCFLAGS_DESC b) { return a = a | b; }
enum class DESCFLAGS_ENABLE { NONE = 0 };
enum class DRAWPASS { OBJECT = 0, BOX = 1, HANDLES = 2, HIGHLIGHTS = 3, XRAY = 4 };
enum class DRAWRESULT { ERROR_ = 0, OK = 1, SKIP = 2 };

// The virtual destructor lets plug-in data be deleted through a BaseData pointer and still run the
// derived class's destructor.
class SDK_EXPORT BaseData {
 public:
  virtual ~BaseData() = default;
};

class SDK_EXPORT NodeData : public BaseData {
 public:
  virtual bool Init(GeListNode* node);
  virtual void Free(GeListNode* node);
  virtual bool Read(GeListNode* node, HyperFile* hf, Int32 level);
  virtual bool Write(GeListNode* node, HyperFile* hf);
  virtual bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, Int32 flags, AliasTrans* trn);
  virtual bool Message(GeListNode* node, Int32 type, void* data);
  virtual bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags);
  virtual bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags);
  virtual bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags);
  virtual bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                            const BaseContainer* itemdesc);
  // The node this data lives in (set by the host when it attaches the data).
  GeListNode* Get() const { return node_; }

 private:
  // Written only by the three friend classes, as NodeData has no setter of its own.
  GeListNode* node_ = nullptr;
  friend class GeListNode;
  friend class BaseObject;
  friend class BaseTag;
};

class SDK_EXPORT ObjectData : public NodeData {
 public:
  virtual DRAWRESULT Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh);
  virtual BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh);
  virtual void CheckDirty(BaseObject* op, BaseDocument* doc);
  virtual SplineObject* GetContour(BaseObject* op, BaseDocument* doc, Float lod, BaseThread* bt);
  virtual void GetDimension(BaseObject* op, Vector* mp, Vector* rad);
};

// Adds nothing to NodeData; it gives tag plug-ins a base type of their own.
class SDK_EXPORT TagData : public NodeData {};

// Allocator of a plug-in's data, handed to the registration.
using DataAllocator = NodeData*();
