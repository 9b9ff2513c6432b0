#pragma once

class AVFoundationMediaLoader;
class AVFoundationVideoPlayback;
class CVTextureCache;
class Texture2D;

// Turns the pixel buffers a playback pulls into the texture it shows: the texture cache that
// wraps them and the texture they end up in. Neither is owned.
struct PixelBufferBlitter
{
    CVTextureCache* textureCache = nullptr;
    Texture2D* texture = nullptr;
};

// The owner's record of one playing clip, handed to its loader and the loader's audio taps: the
// loader, the owning playback (which the loader reads for its audio tracks), the owner's flag of
// whether the clip shows through a texture, and the blitter. Owned by the playback; the loader
// keeps only a pointer until it is stopped.
struct PlayerPriv
{
    AVFoundationMediaLoader* loader = nullptr;
    AVFoundationVideoPlayback* playback = nullptr;
    bool toTexture = false;
    PixelBufferBlitter blitter;
};
