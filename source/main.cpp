// Start, end and messages of the module: reads the menu preference, applies the release gate and registers the
// generator object with the host.
#include "c4d.h"
#include "c4d_main.h"
#include "gui/Vantorel.h"
#include "release.h"
#include "gui/VantorelNoThrow.h"
#include "gui/VantorelOwned.h"

namespace {
constexpr Int32 ID_WORLD_PREFS = 1057196;     // our sub-container of the host's global preferences
constexpr Int32 ID_PREF_HIDE_IN_MENU = 2000;  // Bool: hide the object in the plug-in menu
constexpr Int32 kInfoFlags = OBJECT_GENERATOR | OBJECT_INPUT | OBJECT_ISSPLINE | OBJECT_USECACHECOLOR;  // 1164
constexpr Float kPluginVersion = 1.0;

// Does this build register the object on a host of that version? The two newer builds split the hosts at
// 23000, which neither of them takes.
Bool ReleaseGateAllows(Int32 hostVersion) {
  switch (ThisRelease().hostRelease) {
    case 21: return hostVersion < 23000;
    case 23: return hostVersion > 23000;
    default: return true;
  }
}

String OperatingSystemName() {
  switch (GeGetCurrentOS()) {
    case OPERATINGSYSTEM_WIN: return "Windows";
    case OPERATINGSYSTEM_OSX: return "OS X";
    default: return "";
  }
}
}  // namespace

Bool RegisterGenerator(Bool hideInMenu) {
  const String line = String("QPX Vantorel V(") + FloatToString(kPluginVersion, -1, -3, false, ' ') + "), " +
                      String::IntToString(GetC4DVersion()) + ", " + OperatingSystemName() + ", " +
                      GeGetPluginPath().GetString();
  OutputWithFlags(TARGETAUDIENCE_ALL, WRITEMETA_DEFAULT, line, __FILE__, __LINE__);

  // The registration reads what it needs from the icon; the bitmap goes when this ends, registered or not.
  const vantorel::Owned<BaseBitmap> icon(BaseBitmap::Alloc());
  if (icon) {
    const Filename file = GeGetPluginPath() + Filename("res") + Filename("Icons") + Filename("Vantorel_Icon64x.png");
    icon->Init(file, -1, nullptr);  // a missing icon leaves the bitmap empty
    icon->SetData(BASEBITMAP_DATA_GUIPIXELRATIO, GeData(2.0));
  }
  const Int32 info = kInfoFlags + (hideInMenu ? PLUGINFLAG_HIDEPLUGINMENU : 0);
  const Bool ok = RegisterObjectPlugin(ID_QPXVANTOREL, "QPX Vantorel", info, &QPXVantorel::Alloc, "OQPXVantorel",
                                       icon.get(), 1);
  return ok;
}

Bool PluginStart() {
  return vantorel::AnswerOrFailure(Bool(false), [&]() -> Bool {
    Bool hideInMenu = false;
    if (BaseContainer* world = GetWorldContainerInstance()) {
      if (BaseContainer* prefs = world->GetContainerInstance(ID_WORLD_PREFS))
        hideInMenu = prefs->GetBool(ID_PREF_HIDE_IN_MENU, false);
    }
    if (!ReleaseGateAllows(GetC4DVersion())) return true;
    return RegisterGenerator(hideInMenu);
  });
}

void PluginEnd() {}

Bool PluginMessage(Int32 id, void* data) {
  return vantorel::AnswerOrFailure(Bool(false), [&]() -> Bool {
    (void)data;
    if (id == C4DPL_INIT_SYS_MESSAGE) return g_resource.Init();
    return false;
  });
}
