// An undo group of a document that lasts as long as a scope: opened on construction and closed on every way
// out, the exception guard's included, so that an operation that fails part-way never leaves the group open
// for the document's later undo steps to nest in.
#pragma once

#include "c4d.h"
#include "VantorelNoThrow.h"

namespace vantorel {

class UndoGroup {
 public:
  explicit UndoGroup(BaseDocument* doc) noexcept
      : doc_(doc), open_(doc && AnswerOrFailure(false, [doc] { return doc->StartUndo(); })) {}
  ~UndoGroup() {
    if (open_) RunOrNothing([this] { doc_->EndUndo(); });
  }
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;

  // False when the document could not open the group: then nothing may change that ought to be undoable.
  bool IsOpen() const { return open_; }

 private:
  BaseDocument* doc_;
  bool open_ = false;
};

}  // namespace vantorel
