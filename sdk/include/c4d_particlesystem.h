// The document's particle system (a scene hook): particles with ids, grouped into a tree of particle groups, and the
// particle-geometry object that shows a group's particles as objects.
#pragma once

#include <list>
#include <vector>

#include "c4d_basearray.h"
#include "c4d_baseobject.h"

class BaseDocument;

enum : Int32 {
  ID_PARTICLESYSTEM = 1001428,   // the scene hook
  Oparticlegroup = 1001381,      // a particle group
  Oparticlegeometry = 1001414,   // shows a group's particles as objects
};

// Particle-geometry object parameters.
enum : Int32 { PARTICLEGEOMETRY_GROUP = 1001 };  // link to the group shown; empty: the system's first group

// One entry of a group's particle chain.
class ParticleNode {
 public:
  Int32 GetParticleId() const { return id_; }
  const ParticleNode* GetNext() const { return next_; }

 private:
  Int32 id_ = -1;
  const ParticleNode* next_ = nullptr;
  friend class ParticleGroup;
};

// A group: an object node in the system's group tree with its chain of particle ids. A copy keeps the chain.
class SDK_EXPORT ParticleGroup : public BaseObject {
 public:
  ParticleGroup* GetUp() const { return static_cast<ParticleGroup*>(BaseObject::GetUp()); }
  ParticleGroup* GetDown() const { return static_cast<ParticleGroup*>(BaseObject::GetDown()); }
  ParticleGroup* GetNext() const { return static_cast<ParticleGroup*>(BaseObject::GetNext()); }
  // The first node of the particle chain, or null for an empty group.
  const ParticleNode* GetFirstNode() const { return nodes_.empty() ? nullptr : &nodes_.front(); }
  Int32 GetNodeCount() const { return static_cast<Int32>(nodes_.size()); }

 protected:
  ParticleGroup() : BaseObject(Oparticlegroup) {}
  void CopyTo(BaseObject* dest) const override;
  BaseObject* NewSameKind() const override { return new ParticleGroup(); }

 private:
  void AddNode(Int32 id);
  void Relink();
  std::list<ParticleNode> nodes_;
  class ParticleSystem* system_ = nullptr;  // the system that made the group; null for a copy
  friend class ParticleSystem;
};

class SDK_EXPORT ParticleSystem : public BaseList2D {
 public:
  // The document's system, made and attached as its scene hook when it has none; null without a document.
  static ParticleSystem* Install(BaseDocument* doc);
  ~ParticleSystem() override;

  // A new group under parent (top level when null), as the last child; the system owns it.
  ParticleGroup* AllocGroup(ParticleGroup* parent = nullptr);
  // Appends the groups directly under parent (top level when null) to out, in order, and with subgroups the
  // groups below each of them depth first; flags are reserved. Answers the number appended.
  Int32 GetParticleGroups(ParticleGroup* parent, BaseArray<ParticleGroup*>& out, Int32 flags = 0,
                          Bool subgroups = false) const;
  // A new living particle in the group; answers its id, or -1 for a group of no system.
  Int32 AddParticle(ParticleGroup* group, const Vector& position);
  Bool Alive(Int32 id) const;
  Vector Position(Int32 id) const;  // world space; zero for an unknown id
  void SetPosition(Int32 id, const Vector& position);
  void Kill(Int32 id);
  Int32 GetParticleCount() const { return static_cast<Int32>(particles_.size()); }

 private:
  explicit ParticleSystem(BaseDocument* doc);
  class GroupRoot;
  GroupRoot* root_;
  struct Record {
    Vector position;
    Bool alive = true;
  };
  std::vector<Record> particles_;
};

// The document's particle system: its scene hook ID_PARTICLESYSTEM, accepted only when it is of that type; null
// otherwise.
SDK_EXPORT ParticleSystem* GetParticleSystem(BaseDocument* doc);
