#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The project's quality levels (manager-table slot 11). It holds no stored levels yet, so the
// current level has the defaults of the asynchronous upload. Main thread only.
class QualitySettings : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
public:
    QualitySettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    int GetAsyncUploadTimeSlice() const { return 2; }
    int GetAsyncUploadBufferSize() const { return 4; }
    // Applies the current level's settings to the engine again.
    void ApplyCurrentLevel() {}
};

QualitySettings* GetQualitySettingsPtr();
