// The source-geometry collector: turns scene objects into stand-alone copies of their geometry (polygon objects,
// splines, line objects, MoGraph Matrix objects, particles), each tagged with the kind of element it is. The
// tracer casts its rays against such copies; the scene point gathering reads points from them.
#pragma once

#include "c4d.h"

class ParticleGroup;
class ParticleSystem;

// The kind of one piece of collected geometry.
struct SourceElementKind {
  enum : Int32 {
    Spline = 1,
    Polygon = 2,
    MatrixClones = 3,
    Line = 5,
    Particles = 7,
  };
};

// Which kinds a collection may gather. Auto admits any kind, and the first kind admitted fixes the filter for the
// rest of that call. Lines is what Auto and Splines become after a line object without a cache; it admits line
// objects only.
struct SourceModeFilter {
  enum : Int32 {
    Auto = 0,
    Splines = 1,
    Polygons = 2,
    Matrices = 3,
    Lines = 5,
    All = 6,
    Particles = 7,
  };
};

// Ids the collector reads or writes in containers.
enum : Int32 {
  SOURCESETTINGS_KIND = 5001,          // Int32 in the settings container: the kind code of the last piece
  SOURCESETTINGS_SPLINE_CLOSED = 5006, // Bool written into a spline's own container before it is copied
  SOURCE_NO_DESCEND = 1056006,         // Bool in a source object's container: do not walk its children
};

// Gathers the polygon geometry of the generator's sources: its enabled direct children, or with sourceGeo 1 the
// enabled objects of its Objects list (bc), never the generator itself or the terminator. Appends the copies to
// clones and their kinds to kinds. When tagObject is a source and yields a copy, selectionIndex becomes the index of
// its last copy; otherwise selectionIndex keeps its value. False when a copy was lost for lack of memory.
Bool CollectSourceObjects(Int32 sourceGeo, BaseObject* op, BaseDocument* doc, const BaseContainer& bc,
                          BaseArray<BaseObject*>& clones, BaseArray<Int32>& kinds, BaseObject* terminator,
                          BaseObject* tagObject, Int32& selectionIndex);

// Appends copies of one object's geometry that the filter admits, each with the global matrix of the object it
// comes from, and one kind per copy (the two lists grow by the same number of entries). A missing or disabled
// source gives nothing. Into settings (optional) goes the kind code of each piece. splineMode 1 takes a spline as
// itself, 2 as its line form. The caller owns the copies. False when a copy was lost for lack of memory.
Bool CollectSourceGeometry(BaseObject* source, Int32 filter, BaseArray<BaseObject*>& clones, BaseArray<Int32>& kinds,
                           BaseContainer* settings, Int32 splineMode);

// The walk behind CollectSourceGeometry over a node, its generated or deformed cache, its children and, unless
// nodeOnly, its following siblings. filter is the caller's value and is updated as the walk admits geometry.
// False when a copy was lost for lack of memory.
Bool CollectHierarchyGeometry(BaseObject* node, Int32& filter, BaseArray<BaseObject*>& clones,
                              BaseArray<Int32>& kinds, BaseContainer* settings, Int32 splineMode, Bool nodeOnly);

// The particle group that a particle object stands for: a group itself, or the group a particle-geometry object
// shows (its linked group, else the system's first group); null when there is none.
ParticleGroup* ShownParticleGroup(BaseObject* source, BaseDocument* doc, ParticleSystem* system);

// Does an enabled deformer (an object with the modifier info flag) act on the object: a sibling of it or of one of
// its ancestors below the top level, or one of its direct children.
Bool HasActiveDeformer(BaseObject* op);
