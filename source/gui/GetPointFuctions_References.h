// Whether one scene node reaches another: through hierarchies and the "Objects" lists of generators in Objects
// mode, or through the layers of a field list.
#pragma once

#include "c4d.h"

// Node types whose field layers are followed rather than collected: a layer group, and a node that carries a field
// list of its own as its parameter 1000 (FIELDLIST_OWNER_LIST).
enum : Int32 {
  FIELDLIST_OWNER = 1040449,
  FIELDLIST_LAYER_GROUP = 440000251,
  FIELDLIST_OWNER_LIST = 1000,
};

// Can target be reached from op: op itself, its children, and (unless onlyThis) the objects after it under the
// same parent with their children; for an object in Objects mode (an in/exclude list under 2042 and the Int32 1
// under 2054) its listed objects and everything after them under their parent, in place of its children.
// Depth first, stopping at the first hit; a list that leads back to a walk already begun adds nothing more.
Bool ContainsSelfReference(BaseObject* op, BaseObject* target, Bool onlyThis);

// Is op among the nodes that the layers of the field list link. A null object is never found.
Bool IsObjectUsedBy(BaseDocument* doc, BaseObject* op, const FieldList* fields);

// Appends to referenceList the node that each layer links (also when null), from node on: the layer, its following
// siblings and their child layers, depth first. Layers of the two followed types add nothing themselves; a linked
// FIELDLIST_OWNER node's own field list is walked in their place. A layer that already stands in the list is not
// read again; a field list that leads back into itself is walked once.
void CollectReferencedObjects(GeListNode* node, BaseDocument* doc, BaseArray<GeListNode*>& referenceList);
