/*
 * Copies an object's colour settings (use-colour mode, colour and x-ray) between an
 * ObjectColorProperties and the object's data container; a null pointer is ignored.
 */
#include "c4d_baseobject.h"

void BaseObject::GetColorProperties(ObjectColorProperties* co) const {
  if (!co) return;
  const BaseContainer* bc = GetDataInstance();
  co->usecolor = bc->GetInt32(ID_BASEOBJECT_USECOLOR);
  co->color = bc->GetVector(ID_BASEOBJECT_COLOR);
  co->xray = bc->GetBool(ID_BASEOBJECT_XRAY);
}

void BaseObject::SetColorProperties(const ObjectColorProperties* co) {
  if (!co) return;
  BaseContainer* bc = GetDataInstance();
  bc->SetInt32(ID_BASEOBJECT_USECOLOR, co->usecolor);
  bc->SetVector(ID_BASEOBJECT_COLOR, co->color);
  bc->SetBool(ID_BASEOBJECT_XRAY, co->xray);
}
