// MoGraph clone data: a Matrix object (Omgmatrix) keeps its clones in its MoGraph data tag, which hands them
// out as a MoData on request (message MSG_GET_MODATA).
#pragma once

#include <vector>

#include "c4d_basetag.h"

enum : Int32 {
  Tmgdata = 1018625,          // the MoGraph data tag of a cloning object
  MSG_GET_MODATA = 1019522,   // sent to the data tag with a MoDataRequest
};

// Ids of the per-clone arrays of a MoData.
enum : Int32 {
  MODATA_MATRIX = 40000000,  // Matrix per clone, in the cloner's space
  MODATA_COLOR = 40000001,   // Vector per clone, RGB 0..1
  MODATA_FLAGS = 40000004,   // Int32 per clone
};
// Clone flags.
enum : Int32 { MOCLONE_ENABLED = 1 };

// Matrix object parameters that the generator reads.
enum : Int32 {
  MGMATRIX_DISTRIBUTION_LINK = 1015,
  MGMATRIX_MODE = 2010,
  MGMATRIX_AXIS_SIZE = 5502,
  MGMATRIX_AXIS_COLOR = 5504,
};

class SDK_EXPORT MoData {
 public:
  static MoData* Alloc();
  static void Free(MoData*& md);

  Int32 GetCount() const { return static_cast<Int32>(matrices_.size()); }
  // Sets the clone count; every array is resized, new clones enabled with an identity matrix and black colour.
  void SetCount(Int32 count);
  // The array of the id (Matrix*, Vector* or Int32*), or null for an unknown id, an empty MoData or an array
  // that has been taken away with RemoveArray.
  void* GetArray(Int32 id);
  const void* GetArray(Int32 id) const { return const_cast<MoData*>(this)->GetArray(id); }
  Matrix* GetMatrixArray() { return static_cast<Matrix*>(GetArray(MODATA_MATRIX)); }
  Vector* GetColorArray() { return static_cast<Vector*>(GetArray(MODATA_COLOR)); }
  Int32* GetFlagArray() { return static_cast<Int32*>(GetArray(MODATA_FLAGS)); }
  // Leaves the data without that array (a cloner that does not offer it).
  void RemoveArray(Int32 id);

 private:
  std::vector<Matrix> matrices_;
  std::vector<Vector> colors_;
  std::vector<Int32> flags_;
  Bool noMatrices_ = false, noColors_ = false, noFlags_ = false;
};

// The request record of MSG_GET_MODATA. On return data is the clone data (null when there is none) and
// callerOwns tells whether the caller must free it with MoData::Free.
struct MoDataRequest {
  MoData* data = nullptr;
  Int32 index = 0;
  Bool callerOwns = false;
};

// The MoGraph data tag: owns the clone data of its object.
class SDK_EXPORT MoDataTag : public BaseTag {
 public:
  MoDataTag();
  ~MoDataTag() override;
  MoData& Clones() { return *data_; }
  // How the tag answers requests: with its own data (false, the default) or with a copy that the caller owns.
  void SetHandOutCopies(Bool copies) { handOutCopies_ = copies; }
  // Makes requests fail (the cloner has not been evaluated).
  void SetAvailable(Bool available) { available_ = available; }
  bool Message(Int32 type, void* data = nullptr) override;

 protected:
  void CopyTo(BaseTag* dest) const override;
  BaseTag* NewSameKind() const override { return new MoDataTag(); }

 private:
  MoData* data_;
  Bool handOutCopies_ = false;
  Bool available_ = true;
};
