/*
 * Gives the default behaviour of the host's node and object hooks: each one changes nothing and
 * answers success or an empty result, so a subclass overrides only the hooks it needs.
 */
#include "c4d_nodedata.h"

// The host's default operations: they do nothing and answer the neutral value.
bool NodeData::Init(GeListNode*) { return true; }
void NodeData::Free(GeListNode*) {}
bool NodeData::Read(GeListNode*, HyperFile*, Int32) { return true; }
bool NodeData::Write(GeListNode*, HyperFile*) { return true; }
bool NodeData::CopyTo(NodeData*, GeListNode*, GeListNode*, Int32, AliasTrans*) { return true; }
bool NodeData::Message(GeListNode*, Int32, void*) { return true; }
bool NodeData::GetDDescription(GeListNode*, Description*, DESCFLAGS_DESC&) { return true; }
bool NodeData::GetDParameter(GeListNode*, const DescID&, GeData&, DESCFLAGS_GET&) { return true; }
bool NodeData::SetDParameter(GeListNode*, const DescID&, const GeData&, DESCFLAGS_SET&) { return true; }
bool NodeData::GetDEnabling(GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*) {
  return true;
}

// SKIP tells the caller that this object drew nothing.
DRAWRESULT ObjectData::Draw(BaseObject*, DRAWPASS, BaseDraw*, BaseDrawHelp*) { return DRAWRESULT::SKIP; }
// Null means the generator produced no objects.
BaseObject* ObjectData::GetVirtualObjects(BaseObject*, HierarchyHelp*) { return nullptr; }
void ObjectData::CheckDirty(BaseObject*, BaseDocument*) {}
SplineObject* ObjectData::GetContour(BaseObject*, BaseDocument*, Float, BaseThread*) { return nullptr; }
// Each non-null output is set to a zero vector, so an object without its own dimension has no
// extent.
void ObjectData::GetDimension(BaseObject*, Vector* mp, Vector* rad) {
  if (mp) *mp = Vector();
  if (rad) *rad = Vector();
}
