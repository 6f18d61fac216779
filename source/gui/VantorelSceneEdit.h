// The scene edits of one command button, taken back when the command does not get to its end. A button makes
// objects and tags, puts them into the scene, links them in the generator's parameters and records an undo
// step for each new object; should a step on the way fail, what it had put into the scene would otherwise stay
// behind half-made, without an undo step, while the generator links some of it. So the edit takes the new
// nodes over, remembers the parameters (and, once it selects, the selection) as they were, and unless Done() is
// called puts them back, moves a source it wrapped back to its place, and takes out and frees every new node.
//
// A node whose undo step has been recorded stays in every case: the document's undo refers to it. A command
// therefore records the undo step of its main object last of the steps that can fail, and calls Done() once
// it is recorded.
#pragma once

#include <utility>
#include <vector>

#include "c4d.h"
#include "VantorelNoThrow.h"
#include "VantorelOwned.h"

namespace vantorel {

class SceneEdit {
 public:
  // Copies the generator's parameters; when that fails, nothing has changed yet.
  explicit SceneEdit(BaseObject* op) : op_(op), saved_(*op->GetDataInstance()) {}
  ~SceneEdit() {
    if (!done_) TakeBack();
  }
  SceneEdit(const SceneEdit&) = delete;
  SceneEdit& operator=(const SceneEdit&) = delete;

  // Takes over a node that the command is about to put into the scene. Should that fail, made still owns it.
  BaseObject* Adopt(Owned<BaseObject>& made) {
    nodes_.push_back(Node{made.get(), nullptr});
    return made.release();
  }
  BaseTag* Adopt(Owned<BaseTag>& made) {
    nodes_.push_back(Node{nullptr, made.get()});
    return made.release();
  }
  // Moves source under wrapper, an adopted object that stands in front of it, as its first child. Taking back
  // the wrapper puts the source back at its place.
  void MoveUnder(BaseObject* source, BaseObject* wrapper) {
    for (Node& node : nodes_) {
      if (node.object == wrapper) node.wrapped = source;
    }
    source->Remove();
    source->InsertUnder(wrapper);
  }
  // Records the undo step of a new node; from then on the node stays. False when it cannot be recorded.
  Bool RecordNew(BaseDocument* doc, BaseList2D* made) {
    if (!doc->AddUndo(UNDOTYPE::NEWOBJ, made)) return false;
    for (Node& node : nodes_) {
      if (node.object == made || node.tag == made) node.kept = true;
    }
    return true;
  }
  // Records the step of a new node that an earlier recorded step already takes back with it (a child of a new
  // object, a tag of a changed object). Undo removes the node through that step whether or not this one can be
  // recorded, so the command stays whole either way and the answer decides nothing.
  static void RecordCovered(BaseDocument* doc, BaseList2D* made) {
    static_cast<void>(doc->AddUndo(UNDOTYPE::NEWOBJ, made));
  }
  // Makes node the only active object; taking back gives the selection as it was before.
  void Select(BaseDocument* doc, BaseObject* node) {
    if (!selectionDoc_) {
      activeBefore_ = doc->GetActiveObjects();
      selectionDoc_ = doc;
    }
    doc->SetActiveObject(node, 0);
  }
  // The command is complete: everything stays.
  void Done() { done_ = true; }

 private:
  struct Node {
    BaseObject* object = nullptr;
    BaseTag* tag = nullptr;
    BaseObject* wrapped = nullptr;  // the source moved under this object
    bool kept = false;
  };

  void TakeBack() noexcept {
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
      if (it->kept) continue;
      if (it->wrapped) {
        it->wrapped->Remove();
        it->wrapped->InsertBefore(it->object);
      }
      if (it->object) {
        it->object->Remove();
        BaseObject::Free(it->object);
      }
      if (it->tag) {
        it->tag->Remove();
        BaseTag::Free(it->tag);
      }
    }
    *op_->GetDataInstance() = std::move(saved_);
    if (selectionDoc_) {
      RunOrNothing([this] {
        selectionDoc_->SetActiveObject(nullptr, 0);
        for (BaseObject* active : activeBefore_) selectionDoc_->SetActiveObject(active, 1);
      });
    }
  }

  BaseObject* op_;
  BaseContainer saved_;
  std::vector<Node> nodes_;
  BaseDocument* selectionDoc_ = nullptr;  // set once the command has selected
  std::vector<BaseObject*> activeBefore_;
  bool done_ = false;
};

}  // namespace vantorel
