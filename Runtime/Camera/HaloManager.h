#pragma once
// The light halos of the scene, made with the render manager. Lights do not hand their halos over
// yet, so it holds none and draws nothing. Main thread only.
class HaloManager
{
};

HaloManager* GetHaloManagerPtr();
