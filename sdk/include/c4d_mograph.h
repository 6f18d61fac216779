// MoGraph: the Matrix object, whose clones live in its MoGraph data tag, and the clone data (MoData) that the
// tag hands out when asked with MSG_GET_MODATA.
#pragma once

#include <vector>

#include "c4d_basetag.h"
#include "c4d_baseobject.h"

constexpr Int32 ID_MOTAGDATA = 1018625;   // the MoGraph data tag
constexpr Int32 MSG_GET_MODATA = 1019522;  // asks a MoGraph data tag for its clone data

// Clone arrays of a MoData.
enum : Int32 {
  MODATA_MATRIX = 40000000,  // Matrix per clone, in the Matrix object's space
  MODATA_COLOR = 40000001,   // Vector per clone, RGB 0 to 1
  MODATA_FLAGS = 40000004,   // Int32 per clone
};
// Clone flags.
enum : Int32 { MOGENFLAG_CLONE_ON = 1 };

// Matrix object parameters.
enum : Int32 {
  MGMATRIX_MODE = 2010,       // Int32: MGMATRIX_MODE_OBJECT places the clones on the object of MGMATRIX_OBJECT
  MGMATRIX_OBJECT = 1015,     // link: the object the clones are placed on in object mode
  MGMATRIX_SIZE = 5502,       // Vector: size of the drawn clone matrices
  MGMATRIX_COLOR = 5504,      // Vector: colour of the drawn clone matrices
  MGMATRIX_EFFECTORLIST = 2009,  // InExcludeData: the effectors acting on the clones (the stand-in applies none)
  MGMATRIX_MODE_OBJECT = 0,
  MGMATRIX_MODE_GRID = 3,
};

// Clone data: a clone count and one entry per clone in each present array.
class SDK_EXPORT MoData {
 public:
  static MoData* Alloc();
  static void Free(MoData*& data);
  // MoData alive right now (tests check that handed-out copies are freed).
  static Int64 GetLiveCount();

  MoData();
  MoData(const MoData& other);
  MoData& operator=(const MoData& other);
  ~MoData();

  Int32 GetCount() const { return count_; }
  // Resizes every present array; new clones get the identity matrix, white and MOGENFLAG_CLONE_ON.
  void SetCount(Int32 count);
  // The array of an id (MODATA_*) as its first element, or null when the data lacks it or has no clones.
  void* GetArray(Int32 id);
  Matrix* GetMatrixArray() { return static_cast<Matrix*>(GetArray(MODATA_MATRIX)); }
  Vector* GetColorArray() { return static_cast<Vector*>(GetArray(MODATA_COLOR)); }
  Int32* GetFlagArray() { return static_cast<Int32*>(GetArray(MODATA_FLAGS)); }
  // Takes an array away, as data that lacks it.
  void RemoveArray(Int32 id);

 private:
  Int32 count_ = 0;
  Bool hasMatrix_ = true, hasColor_ = true, hasFlags_ = true;
  std::vector<Matrix> matrices_;
  std::vector<Vector> colors_;
  std::vector<Int32> flags_;
};

// The request record of MSG_GET_MODATA: the tag fills modata and sets user_owned when the caller must free it.
struct GetMoDataMessage {
  MoData* modata = nullptr;
  Int32 index = 0;
  Bool user_owned = false;
};

// The MoGraph data tag: keeps the clone data of its object.
class SDK_EXPORT MoDataTag : public BaseTag {
 public:
  // How the tag answers MSG_GET_MODATA.
  enum class Answer {
    SHARED,   // its own data, which the caller must not free
    COPY,     // a copy that the caller owns
    REFUSE,   // answers false
    NO_DATA,  // answers true without data
  };
  MoDataTag() : BaseTag(ID_MOTAGDATA) {}
  MoData& GetMoData() { return data_; }
  void SetAnswer(Answer a) { answer_ = a; }
  bool Message(Int32 type, void* data) override;

 protected:
  void CopyTo(BaseTag* dest) const override;
  BaseTag* NewSameKind() const override { return new MoDataTag(); }

 private:
  MoData data_;
  Answer answer_ = Answer::SHARED;
};

// The MoGraph Matrix object: a generator of clone matrices, made with its data tag.
class SDK_EXPORT MatrixObject : public BaseObject {
 public:
  MatrixObject();
  // The clone data in the object's data tag, or null when the tag is gone.
  MoData* GetCloneData();

 protected:
  BaseObject* NewSameKind() const override { return new MatrixObject(); }
};
