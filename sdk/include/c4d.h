// The stand-in host SDK in one include.
#pragma once

#include "c4d_basearray.h"
#include "c4d_basecontainer.h"
#include "c4d_basedocument.h"
#include "c4d_baselist.h"
#include "c4d_baseobject.h"
#include "c4d_basetag.h"
#include "c4d_basetime.h"
#include "c4d_bitmap.h"
#include "c4d_general.h"
#include "c4d_nodedata.h"
#include "c4d_pointobject.h"
#include "c4d_string.h"
#include "c4d_types.h"
#include "c4d_raycollider.h"
#include "c4d_falloff.h"
