// Scene objects of the stand-in host: placement, enabled state, caches, tags and copies.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "c4d_baselist.h"

class BaseTag;
class ObjectData;
class HierarchyHelp;

// Object type ids the host and its libraries define.
enum : Int32 {
  Opolygon = 5100,
  Ospline = 5101,
  Oparticle = 5109,
  Oline = 5137,
  Onull = 5140,
  Omgmatrix = 1018545,
};

// Object info flags.
enum : Int32 {
  OBJECT_MODIFIER = 1,
  OBJECT_GENERATOR = 4,
  OBJECT_INPUT = 8,
  OBJECT_ISSPLINE = 128,
  OBJECT_USECACHECOLOR = 1024,
  PLUGINFLAG_HIDEPLUGINMENU = 0x10000000,
};

// Node bits of objects.
enum : Int32 {
  BIT_CONTROLOBJECT = 0x200,  // the object only steers a generator and shows no geometry of its own
};

// The object's display colour, stored in its container.
struct ObjectColorProperties {
  Int32 usecolor = 0;  // 0 off, 1 automatic, 2 always, 3 from the layer
  Vector color;
  Bool xray = false;
};
enum : Int32 {
  ID_BASEOBJECT_COLOR = 900,
  ID_BASEOBJECT_USECOLOR = 901,
  ID_BASEOBJECT_XRAY = 902,
};

// Set on an object that a generator has taken as its input (TouchDependenceList): the host shows the
// generator's output in its place.
enum : Int32 { BIT_INPUT_USED = 1 << 4 };

// One entry of a generator's dependence list: an object, the dirty flags that matter, and its dirty count for
// them when it was added.
struct Dependence {
  BaseLink link;
  UInt32 flags = 0;
  UInt32 dirty = 0;
};

// GetClone flags.
enum : Int32 {
  COPYFLAGS_NONE = 0,
  COPYFLAGS_NO_HIERARCHY = 4,
};

class SDK_EXPORT BaseObject : public BaseList2D {
 public:
  // A new object of the type: a registered plug-in object, a built-in kind, or a plain object of that id.
  // Null when the type is a plug-in whose allocator or initialisation fails.
  static BaseObject* Alloc(Int32 type);
  static void Free(BaseObject*& op);
  ~BaseObject() override;

  // The info flags of the object's type.
  Int32 GetInfo() const;

  BaseObject* GetUp() const { return static_cast<BaseObject*>(GeListNode::GetUp()); }
  BaseObject* GetDown() const { return static_cast<BaseObject*>(GeListNode::GetDown()); }
  BaseObject* GetNext() const { return static_cast<BaseObject*>(GeListNode::GetNext()); }
  BaseObject* GetPred() const { return static_cast<BaseObject*>(GeListNode::GetPred()); }

  // Placement: local matrix relative to the parent, global matrix in the scene.
  Matrix GetMl() const { return ml_; }
  void SetMl(const Matrix& m);
  Matrix GetMg() const;
  void SetMg(const Matrix& m);
  // The global matrix of the parent, identity at the top.
  Matrix GetUpMg() const;
  // Rotation relative to the parent as heading, pitch, bank (radians); setting it keeps position and scale.
  Vector GetRelRot() const { return relRot_; }
  void SetRelRot(const Vector& hpb);

  // Enabled state (the host's generator/deformer switch).
  Bool GetDeformMode() const { return enabled_; }
  void SetDeformMode(Bool on);
  Bool IsEnabled() const { return enabled_; }
  void SetEnabled(Bool on) { SetDeformMode(on); }

  // Caches the host builds for generators and deformers; the object owns them.
  BaseObject* GetCache() const { return cache_.get(); }
  BaseObject* GetDeformCache() const { return deformCache_.get(); }
  void SetCache(BaseObject* cache);
  void SetDeformCache(BaseObject* cache);

  // Tags, in order.
  BaseTag* GetFirstTag() const { return firstTag_; }
  // The nr-th tag of the type, or null.
  BaseTag* GetTag(Int32 type, Int32 nr = 0) const;
  // Inserts the tag after pred (first when pred is null); the object owns it.
  void InsertTag(BaseTag* tag, BaseTag* pred = nullptr);
  BaseTag* MakeTag(Int32 type, BaseTag* pred = nullptr);
  void KillTag(Int32 type, Int32 nr = 0);
  Int32 GetTagCount() const;

  // The data of the object's variable tag of a type (Tpoint: Vector, Tpolygon: CPolygon, Tsegment: Segment,
  // Ttangent: Tangent; c4d_pointobject.h) and its number of entries; null and 0 when the object has none.
  const void* GetTagDataR(Int32 type) const;
  Int32 GetTagDataCount(Int32 type) const;

  // A copy outside any document that the caller frees: with children (flags 0) or alone (flags 4).
  // Caches and tags are copied too. Whole or none: null when any part cannot be copied (memory runs out, or a
  // plug-in object's data cannot be made or initialised).
  BaseObject* GetClone(Int32 flags) const;

  void GetColorProperties(ObjectColorProperties* co) const;
  void SetColorProperties(const ObjectColorProperties* co);

  // Dependence list of a generator: the objects its output was made from. The host rebuilds the generator
  // when one of them changes (CompareDependenceList false).
  void NewDependenceList();
  void AddDependence(HierarchyHelp* hh, BaseObject* op, UInt32 flags);
  // True when every object of the list still lives and none has changed for its flags since it was added.
  Bool CompareDependenceList() const;
  // Marks every object of the list as used as input (BIT_INPUT_USED).
  void TouchDependenceList();
  const std::vector<Dependence>& GetDependenceList() const { return dependences_; }

  // The spline an object stands for: itself for a spline, the generated spline of a spline generator (an object
  // whose info flags say it is a spline and whose cache is a spline), otherwise null.
  virtual class SplineObject* GetRealSpline();

  ObjectData* GetObjectData() const;
  BaseDocument* GetDocument() const override;

 protected:
  explicit BaseObject(Int32 type);
  // Copies everything of this object but its hierarchy into dest.
  virtual void CopyTo(BaseObject* dest) const;
  // A fresh object of the same class as this one.
  virtual BaseObject* NewSameKind() const { return new BaseObject(type_); }

 private:
  static void MatrixChanged(BaseObject* op);
  Matrix ml_;
  Vector relRot_;
  Bool enabled_ = true;
  std::unique_ptr<BaseObject, void (*)(BaseObject*)> cache_{nullptr, &DeleteObject};
  std::unique_ptr<BaseObject, void (*)(BaseObject*)> deformCache_{nullptr, &DeleteObject};
  BaseTag* firstTag_ = nullptr;
  std::vector<Dependence> dependences_;
  // Set on the top object of a cache: the object whose cache it is.
  BaseObject* cacheOwner_ = nullptr;
  static void DeleteObject(BaseObject* op) { BaseObject::Free(op); }
  friend class ObjectTypes;
  friend class BaseDocument;
  friend class BaseTag;
};

// Built-in object kinds: a factory per type id, with the kind's info flags. Adding a kind is one call of Add.
class SDK_EXPORT ObjectTypes {
 public:
  using Factory = std::function<BaseObject*()>;
  static void Add(Int32 type, Int32 info, Factory make);
  static bool Has(Int32 type);
  static Int32 Info(Int32 type);
  static BaseObject* Make(Int32 type);
  // For kinds that need nothing but a plain object.
  static BaseObject* Plain(Int32 type) { return new BaseObject(type); }
};
