// Field sampling: the host's field library, reached through C4D_Falloff. A sampler is prepared for one object,
// pre-samples that object's field list (the list under ID_FALLOFF_FIELDS of the object) for a set of positions
// and then answers one value per position.
#pragma once

#include <vector>

#include "c4d_basecontainer.h"
#include "c4d_fields.h"

class BaseDocument;
class BaseObject;

constexpr Int32 ID_FIELD_LIBRARY = 1019541;
// The parameter under which an object keeps the field list that its sampler samples.
constexpr Int32 ID_FALLOFF_FIELDS = 440000245;

// The positions a pre-sampling prepares for: count entries in each array (world space unless transform says
// otherwise). The arrays belong to the caller.
struct FieldInput {
  const Vector* _position = nullptr;
  const Vector* _direction = nullptr;
  const Vector* _uvw = nullptr;
  Int _blockCount = 0;
  Matrix _transform;
  FieldInput() = default;
  FieldInput(const Vector* position, const Vector* direction, const Vector* uvw, Int count, const Matrix& transform)
      : _position(position), _direction(direction), _uvw(uvw), _blockCount(count), _transform(transform) {}
};

// Extra results a sample can deliver; the stand-in delivers none.
struct FieldOutputRecord;

class SDK_EXPORT C4D_Falloff {
 public:
  // A new sampler, or null when the host's field library is missing.
  static C4D_Falloff* Alloc();
  static void Free(C4D_Falloff*& falloff);
  // Whether the host offers its field library (tests switch it off).
  static void SetLibraryAvailable(Bool available);
  static Bool IsLibraryAvailable();

  virtual ~C4D_Falloff() = default;
  // Prepares the sampler for an object; false when the field library is not available.
  virtual Bool InitFalloff(const BaseContainer* bc, BaseDocument* doc, BaseObject* op);
  // Takes a snapshot of op's field list and samples it at the input positions. Layers that refer to an object
  // have the host evaluate that object first (its generator runs), as a scene evaluation would. False when the
  // sampler is not prepared or op holds no field list; later samples then deliver nothing.
  virtual Bool PreSample(BaseDocument* doc, BaseObject* op, const FieldInput& input, Int32 flags);
  // Writes the field's value at position p into *result; index names the pre-sampled position that p stands
  // for (its value is reused when p is that position). useSpline and weight are accepted for the host's call
  // shape; the stand-in's response is linear and unweighted. False, leaving *result unchanged, when nothing
  // has been pre-sampled.
  virtual Bool Sample(const Vector& p, Float* result, Bool useSpline, Float weight, FieldOutputRecord* output,
                      Int32 index);
  // A value that changes whenever the field list in bc (under ID_FALLOFF_FIELDS), or an object it refers to,
  // changes; 0 without a field list.
  virtual Int32 GetDirty(BaseDocument* doc, const BaseContainer* bc) const;

  // One layer as the snapshot keeps it, with its linked object already placed.
  struct PreparedLayer {
    Int32 kind = 0;
    Float strength = 1.0;
    Float value = 0.0;
    Vector origin, axis, center;
    Float length = 0.0, radius = 0.0;
    Bool placed = false;  // false for an object layer whose object is gone
  };
  // The value of layers (top layer first) at p: each enabled layer covers the result of the layers below it
  // by its strength, starting from 0.
  static Float Evaluate(const std::vector<PreparedLayer>& layers, const Vector& p);

 protected:
  C4D_Falloff() = default;
  Bool prepared_ = false;

 private:
  Bool sampled_ = false;
  std::vector<PreparedLayer> layers_;
  std::vector<Vector> positions_;
  std::vector<Float> values_;
};
