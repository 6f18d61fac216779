// Undo steps of a document. The stand-in host records them in order so that the host and tests can read what
// an operation made undoable; it does not undo anything itself.
#pragma once

#include "c4d_types.h"

class BaseList2D;

enum class UNDOTYPE : Int32 {
  NONE = 0,
  CHANGE = 40,        // the node with its children, before a change
  CHANGE_SMALL = 42,  // the node's parameters only, before a change
  NEWOBJ = 44,        // a node that was just inserted
  DELETEOBJ = 45,     // a node about to be removed
};

// One recorded call: the start or end of an undo group, or one step.
struct UndoRecord {
  enum class Kind { START, ADD, END };
  Kind kind = Kind::ADD;
  UNDOTYPE type = UNDOTYPE::NONE;  // ADD only
  BaseList2D* node = nullptr;      // ADD only; compared, never owned
  Int32 depth = 0;                 // open groups at the time of the call (after START, before END)
};
