#pragma once

// The scene of renderer nodes that culling reads. No renderer registers a node yet, so its frame
// operations only keep their counts. Main thread only.
class RendererScene
{
public:
    // Renderers seen last frame and not this one hear that they became invisible; visibility
    // history shifts by one frame.
    void NotifyInvisible() { ++m_VisibilityPasses; }
    // Destroys every node (engine graphics reset).
    void DestroyAllNodes() { ++m_Resets; }
    // Drops the renderers that live for one frame only.
    void ClearImmediateRenderers() {}
    int GetVisibilityPassCount() const { return m_VisibilityPasses; }
    int GetResetCount() const { return m_Resets; }

private:
    int m_VisibilityPasses = 0;
    int m_Resets = 0;
};

RendererScene& GetRendererScene();
