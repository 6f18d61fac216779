/*
 * Prepares the host's OS and world preferences, opens the module and runs its init, start and init
 * message in that order, then prints what the module wrote to the console and registered on the
 * way. It returns 2 when the module cannot be opened and 3 when the host version is refused or no
 * generator is registered; a failed start or resource load is only reported.
 */
#include "start_command.h"

#include "c4d.h"
#include "message_text.h"
#include "module_loader.h"
#include "run_command.h"
#include "scene_build.h"

namespace {
constexpr Int32 ID_WORLD_PREFS = 1057196;
constexpr Int32 ID_PREF_HIDE_IN_MENU = 2000;
}  // namespace

int RunStart(const StartOptions& options, std::ostream& out, std::ostream& err) {
  SetCurrentOS(options.os);
  // The preference is stored before the module is opened, so the module's start already finds it
  // in the world container.
  if (BaseContainer* world = GetWorldContainerInstance()) {
    BaseContainer prefs(ID_WORLD_PREFS);
    prefs.SetBool(ID_PREF_HIDE_IN_MENU, options.hideInMenu);
    world->SetContainer(ID_WORLD_PREFS, prefs);
  }

  const std::string modulePath = options.module.empty() ? DefaultModulePath() : options.module;
  LoadedModule module;
  std::string error;
  if (!module.Open(modulePath, error)) {
    err << "vantorel-host: " << SafeLine(error) << "\n";
    return 2;
  }
  // Counted before InitSys, so only the console lines and plugins added by this module are printed
  // below.
  const size_t consoleBefore = GetConsoleLines().size();
  const size_t pluginsBefore = GetRegisteredObjectPlugins().size();

  // A host version of 0 in the options means the module's default version.
  const Int32 hostVersion = options.hostVersion != 0 ? options.hostVersion : DefaultHostVersion(modulePath);
  const Int32 init = module.InitSys(hostVersion);
  if (init == C4DPL_ERROR_VERSION) {
    err << "vantorel-host: module " << PathForMessage(modulePath) << " refuses host version " << hostVersion
        << "\n";
    module.End();
    return 3;
  }
  const Int32 started = module.Start();
  const Int32 message = module.Message(C4DPL_INIT_SYS_MESSAGE);
  module.End();

  const auto& lines = GetConsoleLines();
  // A console line can hold any bytes (the module prints its folder): made safe for the terminal.
  for (size_t i = consoleBefore; i < lines.size(); ++i) out << SafeLine(lines[i].text.GetStd()) << "\n";
  // These faults only print a message; the exit code depends on the generator check alone.
  if (started != 1) err << "vantorel-host: the module's start failed\n";
  if (message != 1) err << "vantorel-host: the module could not load its resource folder\n";
  const auto& plugins = GetRegisteredObjectPlugins();
  // A module that registered nothing still goes on to the no-generator fault and returns 3.
  if (plugins.size() == pluginsBefore) out << "registered nothing\n";
  bool generator = false;
  for (size_t i = pluginsBefore; i < plugins.size(); ++i) {
    out << "registered " << plugins[i].id << " " << QuoteForMessage(plugins[i].name.GetStd()) << " info "
        << plugins[i].info << "\n";
    generator = generator || plugins[i].id == kGeneratorPluginId;
  }
  // A module that serves the version but offers nothing on it is of no use to the host, as for describe and run.
  if (!generator) {
    err << "vantorel-host: module " << PathForMessage(modulePath) << " registers no generator on host version "
        << hostVersion << "\n";
    return 3;
  }
  return 0;
}
