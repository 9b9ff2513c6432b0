#pragma once

class Object;
struct ColorRGBAf;

// The realtime global-illumination runtime as the engine reaches it through GetIEnlighten; null
// while none is installed (this engine installs none). Main thread only.
class IEnlighten
{
public:
    virtual ~IEnlighten() {}
    // A renderer with a realtime lightmap changed its emission colour.
    virtual void SetRendererEmission(const Object& renderer, const ColorRGBAf& emission) = 0;
};
