#pragma once
// The lens flares of the scene, made with the render manager. Lights do not hand their flares
// over yet, so it holds none and draws nothing. Main thread only.
class FlareManager
{
};

FlareManager* GetFlareManagerPtr();
