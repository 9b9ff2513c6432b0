#pragma once

struct GfxGPUFence;

// The GPU fences the engine waits on, kept until the device says they passed. Created at device
// start-up when the capabilities have fences, dropped with the device. Main thread.
void CreateGPUFencePool();
void DestroyGPUFencePool();
bool IsGPUFencePoolCreated();
// Keeps a fence until it passes; ignored without a pool.
void AddGPUFenceToPool(GfxGPUFence* fence);
// Releases, through the current device, every kept fence that has passed.
void ReleasePassedGPUFences();
int GetPooledGPUFenceCount();
