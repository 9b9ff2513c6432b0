#pragma once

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
