#pragma once
// The particle module as the layers below it reach it (GetIParticleSystem): the renderer update
// finishes every particle job through it before renderers read particle data. Installed by the
// particle module while it runs, null otherwise. Main thread.
class IParticleSystem
{
public:
    IParticleSystem() = default;
    IParticleSystem(const IParticleSystem&) = delete;
    IParticleSystem& operator=(const IParticleSystem&) = delete;
    virtual ~IParticleSystem() {}

    // Every listed particle system waits for its pending update job.
    virtual void SyncAll() = 0;
};
