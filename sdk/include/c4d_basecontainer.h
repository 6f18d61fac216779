// Parameter values (GeData) and the keyed parameter container (BaseContainer) of the stand-in host.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "c4d_basetime.h"
#include "c4d_string.h"
#include "c4d_types.h"

class BaseList2D;
class BaseObject;
class BaseDocument;
class BaseObject;
class BaseContainer;
class DescID;

// Type ids of the values a GeData can hold.
enum : Int32 {
  DA_NIL = 0,
  DA_CONTAINER = 1,
  DA_BOOL = 400006001,  // kept apart from Int32 so that the stored setter type can be checked
  DA_LLONG = 5,
  DA_LONG = 15,
  DA_REAL = 19,
  DA_TIME = 22,
  DA_VECTOR = 23,
  DA_MATRIX = 25,
  DA_STRING = 130,
  DA_FILENAME = 131,
  DA_ALIASLINK = 133,
};

// Base of the host's custom data types (field lists, in/exclude lists, spline curves, ...).
class CustomDataType {
 public:
  virtual ~CustomDataType() = default;
  virtual Int32 GetTypeId() const = 0;
  virtual std::unique_ptr<CustomDataType> Clone() const = 0;
};

// The default values of the registered custom data types (an empty list, ...). A data type registers its factory
// once, from its own source file.
class SDK_EXPORT CustomDataTypes {
 public:
  using Factory = std::function<std::unique_ptr<CustomDataType>()>;
  static void Add(Int32 typeId, Factory makeDefault);
  // A new default value of the type, or null when no such type is registered.
  static std::unique_ptr<CustomDataType> MakeDefault(Int32 typeId);
};

// Tag of the GeData constructor that makes the default value of a data type.
enum DEFAULTVALUETYPE { DEFAULTVALUE };

// A link to a scene node that never dangles: it names the node by its serial number and resolves it only
// while the node is alive.
class BaseLink {
 public:
  BaseLink() = default;
  explicit BaseLink(const BaseList2D* node);
  // The node, or null when it is gone or lives outside doc; asked with no document, a link resolves to nothing.
  BaseList2D* GetLink(const BaseDocument* doc) const;
  // The node wherever it lives, or null when it is gone (the host's own bookkeeping).
  BaseList2D* ForceGetLink() const;
  Int64 GetSerial() const { return serial_; }
  bool operator==(const BaseLink& o) const { return serial_ == o.serial_; }

 private:
  Int64 serial_ = 0;
};

class SDK_EXPORT GeData {
 public:
  GeData() = default;
  GeData(Bool v) { SetBool(v); }
  GeData(Int32 v) { SetInt32(v); }
  GeData(Int64 v) { SetInt64(v); }
  GeData(Float v) { SetFloat(v); }
  GeData(const Vector& v) { SetVector(v); }
  GeData(const Matrix& v) { SetMatrix(v); }
  GeData(const String& v) { SetString(v); }
  GeData(const char* v) { SetString(String(v)); }
  GeData(const Filename& v) { SetFilename(v); }
  GeData(const BaseTime& v) { SetTime(v); }
  GeData(const BaseContainer& v);
  GeData(const BaseList2D* link) { SetBaseList2D(link); }
  GeData(const CustomDataType& v) { SetCustomDataType(v); }
  // The default value of a custom data type; a nil value when the type is not registered.
  GeData(Int32 customTypeId, DEFAULTVALUETYPE);
  GeData(const GeData& o);
  GeData& operator=(const GeData& o);
  GeData(GeData&&) noexcept = default;
  GeData& operator=(GeData&&) noexcept = default;
  ~GeData();

  Int32 GetType() const { return type_; }
  bool IsNil() const { return type_ == DA_NIL; }
  void SetNil();

  // Readers convert between the numeric kinds; a value of another kind reads as zero.
  Bool GetBool() const { return GetInt64() != 0; }
  Int32 GetInt32() const { return static_cast<Int32>(GetInt64()); }
  Int64 GetInt64() const;
  Float GetFloat() const;
  Vector GetVector() const { return type_ == DA_VECTOR ? v_ : Vector(); }
  Matrix GetMatrix() const { return type_ == DA_MATRIX ? m_ : Matrix(); }
  String GetString() const { return type_ == DA_STRING ? s_ : String(); }
  Filename GetFilename() const { return type_ == DA_FILENAME ? Filename(s_) : Filename(); }
  BaseTime GetTime() const { return type_ == DA_TIME ? t_ : BaseTime(); }
  const BaseContainer* GetContainer() const;
  BaseContainer* GetContainer();
  BaseList2D* GetLink(const BaseDocument* doc) const { return type_ == DA_ALIASLINK ? link_.GetLink(doc) : nullptr; }
  const BaseLink* GetBaseLink() const { return type_ == DA_ALIASLINK ? &link_ : nullptr; }
  // The custom data of the given type id, or null.
  CustomDataType* GetCustomDataType(Int32 typeId) const;

  void SetBool(Bool v) { Reset(DA_BOOL); i_ = v ? 1 : 0; }
  void SetInt32(Int32 v) { Reset(DA_LONG); i_ = v; }
  void SetInt64(Int64 v) { Reset(DA_LLONG); i_ = v; }
  void SetFloat(Float v) { Reset(DA_REAL); f_ = v; }
  void SetVector(const Vector& v) { Reset(DA_VECTOR); v_ = v; }
  void SetMatrix(const Matrix& v) { Reset(DA_MATRIX); m_ = v; }
  void SetString(const String& v) { Reset(DA_STRING); s_ = v; }
  void SetFilename(const Filename& v) { Reset(DA_FILENAME); s_ = v.GetString(); }
  void SetTime(const BaseTime& v) { Reset(DA_TIME); t_ = v; }
  void SetContainer(const BaseContainer& v);
  void SetBaseList2D(const BaseList2D* link) { Reset(DA_ALIASLINK); link_ = BaseLink(link); }
  void SetCustomDataType(const CustomDataType& v);

  bool operator==(const GeData& o) const;
  bool operator!=(const GeData& o) const { return !(*this == o); }

 private:
  void Reset(Int32 type);

  Int32 type_ = DA_NIL;
  Int64 i_ = 0;
  Float f_ = 0.0;
  Vector v_;
  Matrix m_;
  String s_;
  BaseTime t_;
  BaseLink link_;
  std::unique_ptr<BaseContainer> bc_;
  std::unique_ptr<CustomDataType> custom_;
};

// Values keyed by Int32 ids, in the order they were first written.
class SDK_EXPORT BaseContainer {
 public:
  BaseContainer() = default;
  explicit BaseContainer(Int32 id) : id_(id) {}

  Int32 GetId() const { return id_; }
  void SetId(Int32 id) { id_ = id; }

  // Typed getters: an absent id reads as the given default.
  Bool GetBool(Int32 id, Bool def = false) const;
  Int32 GetInt32(Int32 id, Int32 def = 0) const;
  Int64 GetInt64(Int32 id, Int64 def = 0) const;
  Float GetFloat(Int32 id, Float def = 0.0) const;
  Vector GetVector(Int32 id, const Vector& def = Vector()) const;
  Matrix GetMatrix(Int32 id, const Matrix& def = Matrix()) const;
  String GetString(Int32 id, const String& def = String()) const;
  Filename GetFilename(Int32 id) const;
  BaseTime GetTime(Int32 id, const BaseTime& def = BaseTime()) const;
  BaseList2D* GetLink(Int32 id, const BaseDocument* doc) const;
  // The linked node when it is a scene object, else null.
  BaseObject* GetObjectLink(Int32 id, const BaseDocument* doc) const;
  BaseContainer GetContainer(Int32 id) const;
  BaseContainer* GetContainerInstance(Int32 id);
  const BaseContainer* GetContainerInstance(Int32 id) const;
  CustomDataType* GetCustomDataType(Int32 id, Int32 typeId) const;

  void SetBool(Int32 id, Bool v) { SetData(id, GeData(v)); }
  void SetInt32(Int32 id, Int32 v) { SetData(id, GeData(v)); }
  void SetInt64(Int32 id, Int64 v) { SetData(id, GeData(v)); }
  void SetFloat(Int32 id, Float v) { SetData(id, GeData(v)); }
  void SetVector(Int32 id, const Vector& v) { SetData(id, GeData(v)); }
  void SetMatrix(Int32 id, const Matrix& v) { SetData(id, GeData(v)); }
  void SetString(Int32 id, const String& v) { SetData(id, GeData(v)); }
  void SetFilename(Int32 id, const Filename& v) { SetData(id, GeData(v)); }
  void SetTime(Int32 id, const BaseTime& v) { SetData(id, GeData(v)); }
  void SetLink(Int32 id, const BaseList2D* v) { SetData(id, GeData(v)); }
  void SetContainer(Int32 id, const BaseContainer& v) { SetData(id, GeData(v)); }

  // The stored value or null.
  const GeData* GetDataPointer(Int32 id) const;
  GeData* GetDataPointer(Int32 id);
  // The stored value, or a nil value when absent.
  GeData GetData(Int32 id) const;
  GeData& InsData(Int32 id, const GeData& v);
  void SetData(Int32 id, const GeData& v);
  // Writes a value under the first level of a parameter address.
  Bool SetParameter(const DescID& id, const GeData& v);
  bool RemoveData(Int32 id);
  void FlushAll() { entries_.clear(); }
  Int32 GetCount() const { return static_cast<Int32>(entries_.size()); }
  // Ids in write order.
  std::vector<Int32> GetIds() const;
  Int32 GetIndexId(Int32 index) const { return index >= 0 && index < GetCount() ? entries_[index].first : -1; }
  bool operator==(const BaseContainer& o) const { return id_ == o.id_ && entries_ == o.entries_; }

 private:
  Int32 id_ = 0;
  std::vector<std::pair<Int32, GeData>> entries_;
};
