#include "c4d_falloff.h"

namespace {
bool g_fieldLibrary = true;
}

void C4D_Falloff::SetLibraryAvailable(Bool available) { g_fieldLibrary = available; }
Bool C4D_Falloff::IsLibraryAvailable() { return g_fieldLibrary; }

C4D_Falloff* C4D_Falloff::Alloc() {
  if (!g_fieldLibrary) return nullptr;
  return new C4D_Falloff();
}

void C4D_Falloff::Free(C4D_Falloff*& falloff) {
  delete falloff;
  falloff = nullptr;
}

Bool C4D_Falloff::InitFalloff(const BaseContainer*, BaseDocument*, BaseObject*) {
  prepared_ = true;
  return true;
}

Int32 C4D_Falloff::GetDirty(BaseDocument*, const BaseContainer*) const { return 0; }
