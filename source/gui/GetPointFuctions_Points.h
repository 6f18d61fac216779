// What the scene point gathering hands back and the settings it keeps per listed source: point arrays, the point
// modes of polygon objects, and the container ids of the settings tags that an "Objects" list keeps on its owner.
#pragma once

#include <new>
#include <utility>

#include "c4d.h"

// Points in the space of a frame object, in order; empty arrays are legal.
using PointArray = BaseArray<Vector>;
// The result of a gathering; the caller owns it and everything in it.
using PointArrayList = BaseArray<PointArray>;

// Which points of a polygon object are gathered; any other value gathers nothing.
struct PolygonPointMode {
  enum : Int32 {
    AllPoints = 1,
    EdgeMidpoints = 2,
    FaceCenters = 3,
    ObjectPosition = 4,
  };
};

// The settings tag that the owner of an "Objects" list carries once per listed object, and its container ids.
// The ids from 5000 to 5500 are the tag's own parameters, which the owner shows inline.
struct SourceSettingsTag {
  enum : Int32 {
    Type = Tsourcesettings,
    TagElementKind = 5001,     // Int32: kind code of the geometry last collected for the linked object
    TagSplineMode = 5002,      // Int32: spline mode of the collection and point mode of spline and line copies
    TagPolygonMode = 5003,     // Int32: PolygonPointMode of polygon copies
    TagPrimary = 5004,         // Bool: the first settings tag of the checked list objects
    TagSourceLink = 5005,      // link: the listed object; empty makes the tag an orphan
    TagListParameter = 2010,   // Int32: id of the list the tag was made for
    TagCreatorValue = 2017,    // Int32: a value the creator handed over
    InlineFirst = 5000,        // the range of ids shown inline in the owner's interface
    InlineLast = 5500,
  };
};

// Icon flag bits and data of the entries of an "Objects" list.
enum : Int32 {
  SOURCELIST_FLAG_USED = 1,     // the entry is gathered
  SOURCELIST_FLAG_SHOWN = 2,    // the entry's points are reported for drawing
  SOURCELIST_ENTRY_CHECKED = 10,  // Bool in the entry's data container
};

// Appends the array to the list; an array that cannot be stored is left out, the list stays as it was and the
// answer is false.
inline Bool AppendPointArray(PointArrayList& list, PointArray&& array) { return list.Append(std::move(array)); }
inline Bool AppendPointArray(PointArrayList& list, const PointArray& array) {
  try {
    PointArray copy(array);
    return list.Append(std::move(copy));
  } catch (const std::bad_alloc&) {
    return false;
  }
}
