#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The scene's render settings (manager-table slot 24). For now only its class start and end
// matter: the start of graphics creates the built-in textures and the class cleanup forgets them.
// Main thread only.
class RenderSettings : public LevelGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
public:
    RenderSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};
