// An undo group of a document that lasts as long as a scope: opened on construction and closed on every way
// out, the exception guard's included, so that an operation that fails part-way never leaves the group open
// for the document's later undo steps to nest in.
#pragma once

#include "c4d.h"

namespace vantorel {

class UndoGroup {
 public:
  explicit UndoGroup(BaseDocument* doc) noexcept : doc_(doc) {
    try {
      open_ = doc_ && doc_->StartUndo();
    } catch (...) {
      open_ = false;
    }
  }
  ~UndoGroup() {
    if (!open_) return;
    try {
      doc_->EndUndo();
    } catch (...) {
    }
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
