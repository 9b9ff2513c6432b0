#pragma once
#include <cstdint>

struct CVTexturePixelBuffer;

// What the platform services and the player's start-up ask of the application shell above them:
// the shell installs each answer before main, from the file that owns it. An entry left null
// answers as a shell without that piece would: false, nothing done, no cache (the surfaces then
// fall back to plain textures). Written before main, read afterwards on the main thread.
struct ShellHooks
{
    // Whether the running system's version is at least 9.0, as the shell measured it at start-up.
    bool (*systemAtLeast9_0)() = nullptr;
    // The engine's allowed orientations changed: the shell refreshes its auto-rotation.
    void (*refreshAutorotation)() = nullptr;
    // The frame is resolved: the shell's render plug-in delegate hears of it if it listens.
    void (*frameResolved)() = nullptr;
    // The shell's texture caches for a display's target (the shell's texture-cache calls).
    void* (*createTextureCache)() = nullptr;
    void* (*createReadableTextureFromCache)(void* cache, uint32_t width, uint32_t height, CVTexturePixelBuffer** pixelBuffer) = nullptr;
    uint32_t (*glTextureFromCache)(void* texture) = nullptr;
    void (*releasePixelBuffer)(CVTexturePixelBuffer* buffer) = nullptr;
    void (*releaseTextureCache)(void* cache) = nullptr;
    void (*releaseCacheTexture)(void* texture) = nullptr;
    // What was drawn into a readable target's cache texture goes back to its pixel buffer.
    bool (*readBackCacheTexture)(void* texture) = nullptr;
};
ShellHooks& GetShellHooks();
// The shell's system-version answer; false while it installed none.
bool ShellSystemAtLeast9_0();
