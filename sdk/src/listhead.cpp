/*
 * Allocates and frees list heads, answering null when memory runs out; FlushAll detaches each node
 * before deleting it.
 */
#include "c4d_listhead.h"
#include "out_of_memory.h"

GeListHead* GeListHead::Alloc() {
  return AnswerOnFailure<GeListHead*>(nullptr, [] { return new GeListHead(); });
}

void GeListHead::Free(GeListHead*& head) {
  delete head;
  head = nullptr;
}

GeListHead::~GeListHead() = default;

void GeListHead::FlushAll() {
  while (GeListNode* n = GetFirst()) {
    n->Remove();
    delete n;
  }
}
