// Field lists: the layers that together give a value at every point of space. The field sampler
// (c4d_falloff.h) evaluates them.
#pragma once

#include <vector>

#include "c4d_basecontainer.h"
#include "c4d_baselist.h"
#include "c4d_listhead.h"

constexpr Int32 ID_FIELDLIST_DATATYPE = 440000246;
constexpr Int32 ID_FIELDLIST_LIBRARY = 440000224;

// Layer kinds of the stand-in host.
enum : Int32 {
  FLconstant = 440001001,   // one value everywhere
  FLlinear = 440001002,     // 0 to 1 along an axis
  FLspherical = 440001003,  // 1 at a centre, falling linearly to 0 at a radius
  FLobject = 440001004,     // a spherical falloff around a linked object, which the sampler evaluates first
};

// Layer parameters.
enum : Int32 {
  FIELDLAYER_ENABLE = 100,    // Bool, default true
  FIELDLAYER_STRENGTH = 101,  // Float, default 1.0: how much the layer covers the layers below it
  FIELDLAYER_LINK = 102,      // link: the object of an FLobject layer
  FIELDLAYER_VALUE = 1000,    // Float, FLconstant: the value (default 1.0)
  FIELDLAYER_ORIGIN = 1001,   // Vector, FLlinear: where the value is 0 (world space)
  FIELDLAYER_AXIS = 1002,     // Vector, FLlinear: direction in which the value grows (default +Z)
  FIELDLAYER_LENGTH = 1003,   // Float, FLlinear: distance over which it grows to 1 (default 100)
  FIELDLAYER_CENTER = 1004,   // Vector, FLspherical: the centre (world space)
  FIELDLAYER_RADIUS = 1005,   // Float, FLspherical and FLobject: distance at which the value reaches 0 (default 100)
};

// What a layer refers to; the node is null when the layer links nothing or its node is gone.
struct FieldLayerLink {
  BaseList2D* _object = nullptr;
};

class SDK_EXPORT FieldLayer : public BaseList2D {
 public:
  // A new layer of a kind with its default parameters; null when the memory for it cannot be had.
  static FieldLayer* Alloc(Int32 kind);
  static void Free(FieldLayer*& layer);

  FieldLayer* GetNext() const { return static_cast<FieldLayer*>(GeListNode::GetNext()); }
  FieldLayer* GetDown() const { return static_cast<FieldLayer*>(GeListNode::GetDown()); }
  Bool IsEnabled() const { return GetDataInstance()->GetBool(FIELDLAYER_ENABLE); }
  Float GetStrength() const { return GetDataInstance()->GetFloat(FIELDLAYER_STRENGTH); }
  FieldLayerLink GetLinkedObject(const BaseDocument* doc) const;
  // A copy of the layer with its child layers.
  FieldLayer* GetClone() const;

 private:
  explicit FieldLayer(Int32 kind) : BaseList2D(kind) {}
};

class SDK_EXPORT FieldList : public CustomDataType {
 public:
  // A new list without layers, in host memory; null when that memory cannot be had.
  static FieldList* Alloc();
  static void Free(FieldList*& list);

  FieldList();
  FieldList(const FieldList& other);
  FieldList& operator=(const FieldList&) = delete;
  ~FieldList() override;

  Int32 GetTypeId() const override { return ID_FIELDLIST_DATATYPE; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<FieldList>(*this); }

  // The head under which the layers hang, top layer first; layers may hold child layers.
  GeListHead* GetLayersRoot() const { return root_; }
  // The number of layers, nested ones included.
  Int32 GetCount() const;
  // Hangs a layer last under parent (the top level when null); the list owns it. This takes the same time however
  // many layers there are.
  void InsertLayer(FieldLayer* layer, FieldLayer* parent = nullptr);
  // Every layer, depth first: a layer, then its children, then the layers after it.
  std::vector<const FieldLayer*> GetLayers() const;

 private:
  GeListHead* root_;
};
