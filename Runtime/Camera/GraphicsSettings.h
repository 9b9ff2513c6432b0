#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The project's graphics settings (manager-table slot 6). It holds no stored settings yet: the
// shader warm-up lists and tier settings arrive with the shaders. Main thread only.
class GraphicsSettings : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
public:
    GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};

GraphicsSettings* GetGraphicsSettingsPtr();
