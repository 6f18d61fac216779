#include "c4d_basedocument.h"

Bool BaseDocument::StartUndo() {
  ++undoDepth_;
  undoLog_.push_back(UndoRecord{UndoRecord::Kind::START, UNDOTYPE::NONE, nullptr, undoDepth_});
  return true;
}

Bool BaseDocument::AddUndo(UNDOTYPE type, void* data) {
  if (!data || type == UNDOTYPE::NONE) return false;
  undoLog_.push_back(UndoRecord{UndoRecord::Kind::ADD, type, static_cast<BaseList2D*>(data), undoDepth_});
  return true;
}

Bool BaseDocument::EndUndo() {
  if (undoDepth_ == 0) return false;
  undoLog_.push_back(UndoRecord{UndoRecord::Kind::END, UNDOTYPE::NONE, nullptr, undoDepth_});
  --undoDepth_;
  return true;
}
