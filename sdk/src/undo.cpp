#include "c4d_basedocument.h"
#include "out_of_memory.h"

// Each call records itself before it changes the depth, so that a call that cannot be recorded changes nothing;
// only the end of a group closes it even then, so that a group that was opened can always be closed.

Bool BaseDocument::StartUndo() {
  return AnswerOnFailure(false, [&] {
    undoLog_.push_back(UndoRecord{UndoRecord::Kind::START, UNDOTYPE::NONE, nullptr, undoDepth_ + 1});
    ++undoDepth_;
    return true;
  });
}

Bool BaseDocument::AddUndo(UNDOTYPE type, BaseList2D* node) {
  if (!node || type == UNDOTYPE::NONE) return false;
  return AnswerOnFailure(false, [&] {
    undoLog_.push_back(UndoRecord{UndoRecord::Kind::ADD, type, node, undoDepth_});
    return true;
  });
}

Bool BaseDocument::EndUndo() {
  if (undoDepth_ == 0) return false;
  AnswerOnFailure(false, [&] {
    undoLog_.push_back(UndoRecord{UndoRecord::Kind::END, UNDOTYPE::NONE, nullptr, undoDepth_});
    return true;
  });
  --undoDepth_;
  return true;
}
