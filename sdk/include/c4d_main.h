// The protocol between the host and a module file: the exported entry, its actions and the records it exports.
#pragma once

#include "c4d_types.h"

// Actions of the module entry.
enum : Int32 {
  C4DPL_INIT_SYS = 1,      // p1: the host's function table, p2: the module file's location
  C4DPL_INIT = 2,          // start the plug-ins
  C4DPL_END = 3,           // end the plug-ins
  C4DPL_INIT_VERSION = 4,  // answers the protocol version
  C4DPL_MESSAGE = 6,       // p1: the message id (as an integer), p2: its data
};
enum : Int32 { C4DPL_ERROR_VERSION = -3, C4DPL_PROTOCOL_VERSION = 5 };
// Module messages.
enum : Int32 { C4DPL_INIT_SYS_MESSAGE = 1 };

// The table the host hands over at start; its first field is the host's API version.
struct C4D_HostTable {
  Int32 version = 0;
};

// The record a module exports for the host's core (g_maxon, or g_privateBinary for release 20).
struct ModuleRecord {
  const char* moduleId;
  const char* const* frameworks;
  Int32 frameworkCount;
  Int32 minApiVersion;
};

using C4DMainFunction = Int32 (*)(Int32 action, void* p1, void* p2, void* p3);

// The three functions every module supplies; the entry calls them.
Bool PluginStart();
void PluginEnd();
Bool PluginMessage(Int32 id, void* data);
