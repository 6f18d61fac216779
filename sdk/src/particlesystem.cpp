/*
 * Installs at most one particle system per document as a scene hook; the system keeps the
 * particles and the tree of groups that hold them. Groups hang below an invisible root object tied
 * to the document, and each group lists its particle ids as a chain of nodes. Particles are
 * records of position and life, addressed by an id that follows the order in which they were
 * added. Killing a particle only marks it dead, so ids never shift.
 */
#include "c4d_particlesystem.h"

#include "c4d_basedocument.h"

// The invisible head of the group tree; it ties the groups to the document.
class ParticleSystem::GroupRoot : public BaseObject {
 public:
  // Type 0 means the root is not a registered kind; it carries the document for the groups below
  // it.
  explicit GroupRoot(BaseDocument* doc) : BaseObject(0) { headDocument_ = doc; }
};

namespace {
const bool registered = (ObjectTypes::Add(Oparticlegeometry, OBJECT_GENERATOR,
                                          [] { return ObjectTypes::Plain(Oparticlegeometry); }),
                         true);
}  // namespace

void ParticleGroup::AddNode(Int32 id) {
  ParticleNode node;
  node.id_ = id;
  nodes_.push_back(node);
  // Relinks after each add because push_back may reallocate and move every node.
  Relink();
}

// Walks from the back so that each node's next_ gets the node after it in nodes_, and the last
// node gets null.
void ParticleGroup::Relink() {
  const ParticleNode* next = nullptr;
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
    it->next_ = next;
    next = &*it;
  }
}

void ParticleGroup::CopyTo(BaseObject* dest) const {
  BaseObject::CopyTo(dest);
  if (auto* g = dynamic_cast<ParticleGroup*>(dest)) {
    g->nodes_ = nodes_;
    // The copied next_ pointers still point into the source's nodes, so the copy relinks to its
    // own.
    g->Relink();
  }
}

ParticleSystem::ParticleSystem(BaseDocument* doc) : BaseList2D(ID_PARTICLESYSTEM), root_(new GroupRoot(doc)) {}

ParticleSystem::~ParticleSystem() { delete root_; }

ParticleSystem* ParticleSystem::Install(BaseDocument* doc) {
  if (!doc) return nullptr;
  // A second install returns the existing system.
  if (ParticleSystem* existing = GetParticleSystem(doc)) return existing;
  auto* system = new ParticleSystem(doc);
  doc->AddSceneHook(ID_PARTICLESYSTEM, system);
  return system;
}

ParticleGroup* ParticleSystem::AllocGroup(ParticleGroup* parent) {
  auto* group = new ParticleGroup();
  group->system_ = this;
  group->SetName(String("Group"));
  // A null parent places the group at the top level under the root; the new group is always the
  // last child.
  group->InsertUnderLast(parent ? static_cast<GeListNode*>(parent) : root_);
  return group;
}

namespace {
void AppendGroups(ParticleGroup* first, BaseArray<ParticleGroup*>& out, Bool subgroups, Int32& count) {
  for (ParticleGroup* g = first; g; g = g->GetNext()) {
    // count grows only for groups the array accepted, so a failed Append is left out of the
    // answer.
    if (out.Append(g)) ++count;
    // Depth first: each group comes before its subgroups, which come before its next sibling.
    if (subgroups) AppendGroups(g->GetDown(), out, true, count);
  }
}
}  // namespace

Int32 ParticleSystem::GetParticleGroups(ParticleGroup* parent, BaseArray<ParticleGroup*>& out, Int32,
                                        Bool subgroups) const {
  Int32 count = 0;
  ParticleGroup* first = parent ? parent->GetDown() : static_cast<ParticleGroup*>(root_->GetDown());
  AppendGroups(first, out, subgroups, count);
  return count;
}

Int32 ParticleSystem::AddParticle(ParticleGroup* group, const Vector& position) {
  if (!group) return -1;
  // Only groups of this system take particles (a copy of a group belongs to none).
  if (group->system_ != this) return -1;
  // Ids are indices into particles_, so the new id is the count before adding.
  const Int32 id = GetParticleCount();
  particles_.push_back(Record{position, true});
  group->AddNode(id);
  return id;
}

Bool ParticleSystem::Alive(Int32 id) const {
  return id >= 0 && id < GetParticleCount() && particles_[static_cast<size_t>(id)].alive;
}

Vector ParticleSystem::Position(Int32 id) const {
  return id >= 0 && id < GetParticleCount() ? particles_[static_cast<size_t>(id)].position : Vector();
}

void ParticleSystem::SetPosition(Int32 id, const Vector& position) {
  if (id >= 0 && id < GetParticleCount()) particles_[static_cast<size_t>(id)].position = position;
}

void ParticleSystem::Kill(Int32 id) {
  if (id >= 0 && id < GetParticleCount()) particles_[static_cast<size_t>(id)].alive = false;
}

ParticleSystem* GetParticleSystem(BaseDocument* doc) {
  if (!doc) return nullptr;
  BaseList2D* hook = doc->FindSceneHook(ID_PARTICLESYSTEM);
  // The type check comes before the cast, so another hook stored under this id answers null.
  if (!hook || hook->GetType() != ID_PARTICLESYSTEM) return nullptr;
  return dynamic_cast<ParticleSystem*>(hook);
}
