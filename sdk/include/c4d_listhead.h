// The head of a list of nodes: owns the nodes hung under it, which may have children of their own.
#pragma once

#include "c4d_baselist.h"

class SDK_EXPORT GeListHead : public GeListNode {
 public:
  static GeListHead* Alloc();
  static void Free(GeListHead*& head);
  ~GeListHead() override;

  GeListNode* GetFirst() const { return GetDown(); }
  GeListNode* GetLast() const { return GetDownLast(); }
  void InsertFirst(GeListNode* node) { node->InsertUnder(this); }
  void InsertLast(GeListNode* node) { node->InsertUnderLast(this); }
  // Frees every node of the list.
  void FlushAll();

 private:
  GeListHead() : GeListNode(ID_LISTHEAD) {}
  static constexpr Int32 ID_LISTHEAD = 100004000;
};
