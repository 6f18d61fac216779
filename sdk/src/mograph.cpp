/*
 * Registers the matrix object, which is built with a MoData tag attached, and the MoData tag.
 * MoData holds per-clone arrays of matrices, colours and flags, and each array can be removed. A
 * process-wide counter tracks live MoData instances through the constructors and the destructor. A
 * MatrixObject reaches its clone data through its tag. The tag answers MSG_GET_MODATA by sharing
 * its data, handing out a copy the caller owns, refusing, or answering no data.
 */
#include "c4d_mograph.h"

#include <atomic>
#include <memory>

#include "c4d_inexclude.h"
#include "out_of_memory.h"

namespace {
std::atomic<Int64> g_liveMoData{0};

const bool registered = (ObjectTypes::Add(Omgmatrix, OBJECT_GENERATOR,
                                          [] {
                                            // The unique_ptr frees the matrix object if creating
                                            // or inserting the tag throws.
                                            std::unique_ptr<MatrixObject> m(new MatrixObject());
                                            m->InsertTag(new MoDataTag());
                                            return static_cast<BaseObject*>(m.release());
                                          }),
                         TagTypes::Add(ID_MOTAGDATA, [] { return static_cast<BaseTag*>(new MoDataTag()); }), true);
}  // namespace

MoData* MoData::Alloc() {
  return AnswerOnFailure<MoData*>(nullptr, [] { return new MoData(); });
}

void MoData::Free(MoData*& data) {
  delete data;
  data = nullptr;
}

Int64 MoData::GetLiveCount() { return g_liveMoData.load(); }

MoData::MoData() { ++g_liveMoData; }
MoData::MoData(const MoData& other)
    : count_(other.count_),
      hasMatrix_(other.hasMatrix_),
      hasColor_(other.hasColor_),
      hasFlags_(other.hasFlags_),
      matrices_(other.matrices_),
      colors_(other.colors_),
      flags_(other.flags_) {
  ++g_liveMoData;
}
// Assignment replaces contents without creating an instance, so the live counter is unchanged.
MoData& MoData::operator=(const MoData& other) = default;
MoData::~MoData() { --g_liveMoData; }

void MoData::SetCount(Int32 count) {
  // Negative counts become 0; only arrays still present are resized, and new entries get a default
  // Matrix, white, and MOGENFLAG_CLONE_ON.
  count_ = count < 0 ? 0 : count;
  const size_t n = static_cast<size_t>(count_);
  if (hasMatrix_) matrices_.resize(n, Matrix());
  if (hasColor_) colors_.resize(n, Vector(1, 1, 1));
  if (hasFlags_) flags_.resize(n, MOGENFLAG_CLONE_ON);
}

void* MoData::GetArray(Int32 id) {
  switch (id) {
    // An array that was removed or is empty gives null.
    case MODATA_MATRIX: return hasMatrix_ && !matrices_.empty() ? matrices_.data() : nullptr;
    case MODATA_COLOR: return hasColor_ && !colors_.empty() ? colors_.data() : nullptr;
    case MODATA_FLAGS: return hasFlags_ && !flags_.empty() ? flags_.data() : nullptr;
    default: return nullptr;
  }
}

void MoData::RemoveArray(Int32 id) {
  switch (id) {
    // Removal lasts: later SetCount calls no longer resize this array.
    case MODATA_MATRIX: hasMatrix_ = false; matrices_.clear(); break;
    case MODATA_COLOR: hasColor_ = false; colors_.clear(); break;
    case MODATA_FLAGS: hasFlags_ = false; flags_.clear(); break;
    default: break;
  }
}

bool MoDataTag::Message(Int32 type, void* data) {
  if (type != MSG_GET_MODATA) return BaseTag::Message(type, data);
  auto* request = static_cast<GetMoDataMessage*>(data);
  if (!request) return false;
  switch (answer_) {
    case Answer::SHARED:
      request->modata = &data_;
      request->user_owned = false;
      return true;
    case Answer::COPY:
      // The caller owns the copy, as user_owned tells, and it counts as live until it is deleted.
      request->modata = new MoData(data_);
      request->user_owned = true;
      return true;
    case Answer::REFUSE: return false;
    // No data still counts as success, with modata set to null.
    case Answer::NO_DATA:
      request->modata = nullptr;
      return true;
  }
  return false;
}

void MoDataTag::CopyTo(BaseTag* dest) const {
  BaseTag::CopyTo(dest);
  // Only a MoDataTag destination receives the data and the answer mode.
  if (auto* d = dynamic_cast<MoDataTag*>(dest)) {
    d->data_ = data_;
    d->answer_ = answer_;
  }
}

MatrixObject::MatrixObject() : BaseObject(Omgmatrix) {
  BaseContainer* bc = GetDataInstance();
  bc->SetInt32(MGMATRIX_MODE, MGMATRIX_MODE_GRID);
  bc->SetLink(MGMATRIX_OBJECT, nullptr);
  bc->SetVector(MGMATRIX_SIZE, Vector(0.1, 0.1, 0.1));
  bc->SetVector(MGMATRIX_COLOR, Vector(1, 1, 1));
  bc->SetData(MGMATRIX_EFFECTORLIST, GeData(InExcludeData()));
}

MoData* MatrixObject::GetCloneData() {
  auto* tag = dynamic_cast<MoDataTag*>(GetTag(ID_MOTAGDATA));
  return tag ? &tag->GetMoData() : nullptr;
}
