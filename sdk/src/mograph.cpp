#include "c4d_mograph.h"

#include "c4d_baseobject.h"

MoData* MoData::Alloc() { return new MoData(); }

void MoData::Free(MoData*& md) {
  delete md;
  md = nullptr;
}

void MoData::SetCount(Int32 count) {
  const size_t n = static_cast<size_t>(count < 0 ? 0 : count);
  matrices_.resize(n);
  colors_.resize(n);
  flags_.resize(n, MOCLONE_ENABLED);
}

void* MoData::GetArray(Int32 id) {
  if (matrices_.empty()) return nullptr;
  switch (id) {
    case MODATA_MATRIX: return noMatrices_ ? nullptr : matrices_.data();
    case MODATA_COLOR: return noColors_ ? nullptr : colors_.data();
    case MODATA_FLAGS: return noFlags_ ? nullptr : flags_.data();
    default: return nullptr;
  }
}

void MoData::RemoveArray(Int32 id) {
  if (id == MODATA_MATRIX) noMatrices_ = true;
  if (id == MODATA_COLOR) noColors_ = true;
  if (id == MODATA_FLAGS) noFlags_ = true;
}

MoDataTag::MoDataTag() : BaseTag(Tmgdata), data_(MoData::Alloc()) {}

MoDataTag::~MoDataTag() { MoData::Free(data_); }

bool MoDataTag::Message(Int32 type, void* data) {
  if (type != MSG_GET_MODATA) return BaseTag::Message(type, data);
  auto* request = static_cast<MoDataRequest*>(data);
  if (!request || !available_) return false;
  if (handOutCopies_) {
    request->data = new MoData(*data_);
    request->callerOwns = true;
  } else {
    request->data = data_;
    request->callerOwns = false;
  }
  return true;
}

void MoDataTag::CopyTo(BaseTag* dest) const {
  BaseTag::CopyTo(dest);
  if (auto* d = dynamic_cast<MoDataTag*>(dest)) {
    *d->data_ = *data_;
    d->handOutCopies_ = handOutCopies_;
    d->available_ = available_;
  }
}

namespace {
const bool registered = (TagTypes::Add(Tmgdata, [] { return new MoDataTag(); }),
                         ObjectTypes::Add(Omgmatrix, OBJECT_GENERATOR, [] { return ObjectTypes::Plain(Omgmatrix); }),
                         true);
}  // namespace
