#pragma once

// The director's engine-wide state as the player drives it: paused while the player is paused.
// The playable graphs that read it arrive with the animation components. Main thread only.
class DirectorManager
{
public:
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }

private:
    bool m_Paused = false;
};

DirectorManager& GetDirectorManager();
