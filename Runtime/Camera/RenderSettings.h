#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The scene's render settings (manager-table slot 24). For now its class start and end (the start
// of graphics creates the built-in textures and the class cleanup forgets them) and the fog switch
// ("m_Fog", off by default), which the render loops switch off around forward objects drawn after
// deferred shading. Main thread only.
class RenderSettings : public LevelGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
public:
    RenderSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog) { m_Fog = fog; }

private:
    bool m_Fog = false;
};

// The active scene's render settings (manager-table slot 24), or null when no scene made one.
RenderSettings* GetRenderSettingsPtr();
