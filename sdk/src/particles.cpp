/*
 * Registers the particle tag and the particle emitter object and implements both. The tag holds a
 * resizable array of particles reached by index. The emitter reads particles from a tag only when
 * that tag is attached to it, and out-of-range indices answer null.
 */
#include "c4d_particles.h"

struct ParticleKinds {
  static BaseTag* MakeTag() { return new ParticleTag(); }
  static BaseObject* MakeEmitter() { return new ParticleObject(); }
};

namespace {
const bool registered = (TagTypes::Add(Tparticle, [] { return ParticleKinds::MakeTag(); }),
                         ObjectTypes::Add(Oparticle, OBJECT_GENERATOR, [] { return ParticleKinds::MakeEmitter(); }),
                         true);
}  // namespace

ParticleTag* ParticleTag::Alloc() { return static_cast<ParticleTag*>(BaseTag::Alloc(Tparticle)); }

Bool ParticleTag::SetCount(Int32 count) {
  if (count < 0) return false;
  // Growing keeps the existing particles and adds default ones; shrinking drops those at the end.
  particles_.resize(static_cast<size_t>(count));
  return true;
}

Particle* ParticleTag::GetParticleW(Int32 i) {
  return i >= 0 && i < GetCount() ? &particles_[static_cast<size_t>(i)] : nullptr;
}

const Particle* ParticleTag::GetParticleR(Int32 i) const {
  return i >= 0 && i < GetCount() ? &particles_[static_cast<size_t>(i)] : nullptr;
}

void ParticleTag::CopyTo(BaseTag* dest) const {
  BaseTag::CopyTo(dest);
  // A destination that is not a ParticleTag receives only the base tag's copy.
  if (auto* t = dynamic_cast<ParticleTag*>(dest)) t->particles_ = particles_;
}

ParticleObject* ParticleObject::Alloc() { return static_cast<ParticleObject*>(BaseObject::Alloc(Oparticle)); }

Int32 ParticleObject::GetParticleCount() const {
  auto* tag = dynamic_cast<const ParticleTag*>(GetTag(Tparticle));
  return tag ? tag->GetCount() : 0;
}

const Particle* ParticleObject::GetParticleR(const BaseTag* ptag, Int32 i) const {
  auto* tag = dynamic_cast<const ParticleTag*>(ptag);
  // A tag attached to another object answers null even when the index is in range.
  return tag && tag->GetObject() == this ? tag->GetParticleR(i) : nullptr;
}

Particle* ParticleObject::GetParticleW(BaseTag* ptag, Int32 i) {
  auto* tag = dynamic_cast<ParticleTag*>(ptag);
  return tag && tag->GetObject() == this ? tag->GetParticleW(i) : nullptr;
}
