// Tags: nodes attached to an object, each with its own parameter container.
#pragma once

#include <functional>

#include "c4d_baselist.h"

class BaseObject;

class SDK_EXPORT BaseTag : public BaseList2D {
 public:
  // A new tag of the type: a registered plug-in tag, a built-in kind, or a plain tag of that id.
  static BaseTag* Alloc(Int32 type);
  static void Free(BaseTag*& tag);
  ~BaseTag() override;

  BaseObject* GetObject() const { return object_; }
  BaseTag* GetNext() const { return next_; }
  BaseTag* GetPred() const { return pred_; }
  // Takes the tag off its object; the caller owns it afterwards.
  void Remove();
  // A copy outside any object that the caller frees, or null when it cannot be made.
  BaseTag* GetClone(Int32 flags = 0) const;
  BaseDocument* GetDocument() const override;

 protected:
  explicit BaseTag(Int32 type) : BaseList2D(type) {}
  virtual void CopyTo(BaseTag* dest) const;
  virtual BaseTag* NewSameKind() const { return new BaseTag(type_); }

 private:
  BaseObject* object_ = nullptr;
  BaseTag* next_ = nullptr;
  BaseTag* pred_ = nullptr;
  friend class BaseObject;
  friend class TagTypes;
};

// Built-in tag kinds: a factory per type id. Adding a kind is one call of Add.
class SDK_EXPORT TagTypes {
 public:
  using Factory = std::function<BaseTag*()>;
  static void Add(Int32 type, Factory make);
  static bool Has(Int32 type);
  static BaseTag* Make(Int32 type);
  static BaseTag* Plain(Int32 type) { return new BaseTag(type); }
};
