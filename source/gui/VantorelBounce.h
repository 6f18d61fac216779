// The values of one bounce of the path tracer, shared by the hit search (VantorelBounceHit.cpp) and the
// direction step (VantorelBounceDirection.cpp).
#pragma once

#include "VantorelBuildStages.h"

struct QPXVantorel::Bounce {
  Bounce(BaseContainer& bc_, PathTrace& trace_, const BounceInputs& inputs_, ColliderSet& colliders_,
         const TraceParameters& parameters_, EmitterSeeds& seeds_)
      : bc(bc_), trace(trace_), inputs(inputs_), colliders(colliders_), parameters(parameters_), seeds(seeds_) {}

  // What the path loop hands to this bounce.
  BaseContainer& bc;
  PathTrace& trace;
  const BounceInputs& inputs;
  ColliderSet& colliders;
  const TraceParameters& parameters;
  EmitterSeeds& seeds;

  // Hit search and movement test.
  Float reach = 0.0;              // farthest hit distance still taken as a hit within the budget
  Float bestAirDistance = 1e11;   // nearest hit taken beyond reach (length mode)
  Bool candidateFound = false;    // some intersection passed the hit filters
  Bool candidateInReach = false;  // the chosen candidate lies within reach
  BaseObject* hitCollider = nullptr;
  Vector hitPoint;          // world
  Vector colliderNormal;    // collider space
  Vector surfaceNormal;     // world
  Matrix colliderRotation;  // Rc: the chosen candidate's collider matrix without its offset
  Vector candidatePoint;    // generator space: the hit pulled back along the ray
  Vector newPoint;          // generator space: the point an accepted move appends
  Float moveLength = 0.0;   // gD: distance from the last candidate to newPoint

  // New direction.
  Vector reflectedDirection;     // world
  Vector reflectedInCollider;    // dC: the reflected direction in the chosen collider's frame
  Float incidenceAngle = 0.0;    // radians, between -referenceNormal and surfaceNormal
  Matrix deviationRotation;      // random deviation, tilt or the identity
};
