#pragma once
#include "Runtime/BaseClasses/GameManager.h"

enum ColorSpace
{
    kGammaColorSpace = 0,
    kLinearColorSpace = 1
};

// The project's player settings (manager-table slot 0). Only the fields the engine reads so far.
// Main thread only.
class PlayerSettings : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
public:
    PlayerSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    int GetActiveColorSpace() const { return m_ActiveColorSpace; }
    void SetActiveColorSpace(int colorSpace) { m_ActiveColorSpace = colorSpace; }

private:
    int32_t m_ActiveColorSpace = kGammaColorSpace;
};

PlayerSettings* FindPlayerSettings();
PlayerSettings& GetPlayerSettings();
