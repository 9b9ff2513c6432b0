#pragma once
#include <cstdint>

// The level-of-detail settings every LOD group is drawn with: the bias that scales the screen
// size each level is chosen at, and the highest (most detailed) level allowed. The quality
// settings set both. Main thread.
class LODGroupManager
{
public:
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }

private:
    float m_LODBias = 1.0f;
    int m_MaximumLODLevel = 0;
};

// The one manager of the process.
LODGroupManager& GetLODGroupManager();

// The LOD fade of a renderer's node from the renderer's level mask, the group's active level mask
// for the camera and the group's fade value f: with one active level -f for f >= 0 (the level
// fades by itself), else 0; with the renderer in every active level, or more than two active
// levels, 0; otherwise f clamped into (0.5, 1) or (0, 0.5), given as 1 - f to the coarser of the
// two levels.
float ComputeLODCrossFade(uint8_t rendererMask, uint8_t activeMask, float fade);
