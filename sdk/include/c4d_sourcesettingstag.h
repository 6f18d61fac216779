// The source settings tag: a tag kind of another module that an object carrying an "Objects" list keeps once per
// listed object, holding how that object's points are gathered. The stand-in knows it as a plain tag whose
// container holds the settings; its parameters are the Int32 5001 to 5003, the Bool 5004 and the link 5005.
#pragma once

#include "c4d_basetag.h"

constexpr Int32 Tsourcesettings = 1218262;
