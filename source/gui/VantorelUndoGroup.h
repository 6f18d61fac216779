// An undo group of a document that lasts as long as a scope: opened on construction and closed on every way
// out, the exception guard's included, so that an operation that fails part-way never leaves the group open
// for the document's later undo steps to nest in. Opening and closing answer their failure, never throw.
#pragma once

#include "c4d.h"

namespace vantorel {

class UndoGroup {
 public:
  explicit UndoGroup(BaseDocument* doc) : doc_(doc), open_(doc && doc->StartUndo()) {}
  ~UndoGroup() {
    if (open_) doc_->EndUndo();
  }
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;

  // False when the document could not open the group: then nothing may change that ought to be undoable.
  bool IsOpen() const { return open_; }

 private:
  BaseDocument* doc_;
  bool open_;
};

}  // namespace vantorel
