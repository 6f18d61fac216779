// The source settings tag: a tag kind of another module that an object carrying an "Objects" list keeps once per
// listed object, holding how that object's points are gathered. The stand-in knows it as a plain tag whose
// container holds the settings, and describes its parameters for the attribute manager.
#pragma once

#include "c4d_basetag.h"

constexpr Int32 Tsourcesettings = 1218262;

// The tag's parameters: its description holds the group "Basic" (1), then the group "Source Settings" with these.
enum : Int32 {
  SOURCESETTINGS_GROUP = 5000,
  SOURCESETTINGS_ELEMENTKIND = 5001,  // Int32: kind code of the geometry last collected
  SOURCESETTINGS_SPLINEMODE = 5002,   // Int32 cycle: 1 points, 2 deformed or line form, 3 position
  SOURCESETTINGS_POLYGONMODE = 5003,  // Int32 cycle: 1 all points, 2 edge midpoints, 3 face centres, 4 position
  SOURCESETTINGS_PRIMARY = 5004,      // Bool
  SOURCESETTINGS_SOURCE = 5005,       // link: the listed object
};
