#include "c4d_basedocument.h"

Bool BaseDocument::StartUndo() {
  ++undoDepth_;
  undoLog_.push_back(UndoRecord{UndoRecord::Kind::START, UNDOTYPE::NONE, nullptr, undoDepth_});
  return true;
}

Bool BaseDocument::AddUndo(UNDOTYPE type, BaseList2D* node) {
  if (!node || type == UNDOTYPE::NONE) return false;
  undoLog_.push_back(UndoRecord{UndoRecord::Kind::ADD, type, node, undoDepth_});
  return true;
}

Bool BaseDocument::EndUndo() {
  if (undoDepth_ == 0) return false;
  undoLog_.push_back(UndoRecord{UndoRecord::Kind::END, UNDOTYPE::NONE, nullptr, undoDepth_});
  --undoDepth_;
  return true;
}
