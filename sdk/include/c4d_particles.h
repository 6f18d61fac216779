// Standard particles: the particle emitter object and the particle tag that holds its particles.
#pragma once

#include <vector>

#include "c4d_baseobject.h"
#include "c4d_basetag.h"

enum : Int32 { Tparticle = 5630 };

// Particle state bits.
enum : Int32 {
  PARTICLEFLAGS_VISIBLE = 1,
  PARTICLEFLAGS_ALIVE = 2,
};

// One particle slot: world position, orientation and state bits.
struct Particle {
  Vector off;
  Vector v1{1, 0, 0}, v2{0, 1, 0}, v3{0, 0, 1};
  Int32 bits = 0;
};

// The particles of an emitter, one slot each, alive or not.
class SDK_EXPORT ParticleTag : public BaseTag {
 public:
  static ParticleTag* Alloc();
  Int32 GetCount() const { return static_cast<Int32>(particles_.size()); }
  // Resizes the slot array; new slots are dead. False for a negative count.
  Bool SetCount(Int32 count);
  Particle* GetParticleW(Int32 i);
  const Particle* GetParticleR(Int32 i) const;

 protected:
  ParticleTag() : BaseTag(Tparticle) {}
  void CopyTo(BaseTag* dest) const override;
  BaseTag* NewSameKind() const override { return new ParticleTag(); }

 private:
  std::vector<Particle> particles_;
  friend struct ParticleKinds;
};

// The emitter (type Oparticle). Its particles live in its particle tag.
class SDK_EXPORT ParticleObject : public BaseObject {
 public:
  static ParticleObject* Alloc();
  // The number of particle slots of the emitter's particle tag; 0 without the tag.
  Int32 GetParticleCount() const;
  // The slot of the given particle tag, or null for a foreign tag or an index outside it.
  const Particle* GetParticleR(const BaseTag* ptag, Int32 i) const;
  Particle* GetParticleW(BaseTag* ptag, Int32 i);

 protected:
  ParticleObject() : BaseObject(Oparticle) {}
  BaseObject* NewSameKind() const override { return new ParticleObject(); }
  friend struct ParticleKinds;
};
