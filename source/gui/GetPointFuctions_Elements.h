// Gathering points from scene objects by element kind: from one object, from every used entry of an "Objects"
// list (each governed by its settings tag on the list's owner), and from one collected copy. Every point comes
// back in the local space of a frame object.
#pragma once

#include "GetPointFuctions_Points.h"

class ParticleGroup;
class ParticleSystem;

// The points of one object: its geometry is collected (first kind found) and each copy read in element mode 0,
// in the space of frameObject (world space without one). separateArrays keeps each array apart; otherwise all
// points come in one array, also when there are none. Of settings only TagSplineMode is read.
PointArrayList GetElementPointsOfObject(BaseObject* source, BaseObject* frameObject, BaseDocument* doc,
                                        Bool separateArrays, BaseContainer settings);

// The points of every used entry of the owner's list (flag 1 set, object enabled and not the owner, a settings tag
// on the owner links it), in list order and in the owner's space, each read with its tag's modes. Without
// separateArrays each gathered entry gives one array, empty or not. The tag names are brought up to date first.
// shownPoints and shownChecked (both or neither) receive a copy of every array of the entries with flag 2 set and
// each entry's checked state; they are emptied first.
PointArrayList GetElementPointsOfList(const InExcludeData* list, BaseObject* owner, BaseDocument* doc,
                                      Bool separateArrays, PointArrayList* shownPoints, BaseArray<Bool>* shownChecked);

// The point arrays of one collected copy by its SourceElementKind, in the space of frameMatrix: splines and line
// objects by their segments, polygon objects by elementMode, MoGraph Matrix objects by their enabled clones (or
// the points of a deformed form), particles by the living ones. A null copy, kind 0 or a kind without points
// gives nothing.
PointArrayList GetElementPointsOfClone(BaseObject* clone, Int32 kind, BaseDocument* doc, Int32 elementMode,
                                       Bool separateArrays, const Matrix& frameMatrix);

// Appends the world position of every living particle of the group and of the groups below it; without onlyThis
// the group's following siblings are walked too. Order: a group's own particles, then the walk of its next
// sibling, then the walk of its first child.
void CollectTPGroupParticlePositions(ParticleGroup* group, ParticleSystem* system, BaseArray<Vector>& positions,
                                     Bool onlyThis);
