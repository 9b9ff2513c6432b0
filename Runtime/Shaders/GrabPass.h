#pragma once
// Grab passes: a grab pass draws nothing; it copies what the current target holds so far into a
// temporary render texture and binds that texture under its name in the global property sheet,
// so that the passes after it sample the screen behind them. A pass without a name grabs into
// "_GrabTexture" every time it is bound; a named grab is filled once per frame (or grab set) and
// shared by every pass of that name. The textures come from the temporary pool and go back to it
// after the camera. Main thread (render loop and pass binding).
#include <cstdint>
#include <map>
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class Camera;
struct RenderSurfaceBase;
class ShaderContext;
namespace Tessik
{
class Pass;
}

// One prepared grab of a grab set: the texture binding, the surface to copy into, the texture's
// description, the grab rectangle (inside the texture) and whether the default name is used
// (bit 0) and the texture is filled (bit 1).
struct GrabTextureEntry
{
    enum Flags : uint8_t
    {
        kFlagDefaultName = 1,
        kFlagFilled = 2
    };
    explicit GrabTextureEntry(MemLabelId label) : sheet(label) {}

    ShaderPropertySheet sheet;
    RenderSurfaceBase* surface = nullptr;
    RenderTextureDescriptor desc;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint8_t flags = 0;
};

// The grabs a render loop prepared for the passes it is about to draw, by grab name. Owns its
// entries; the textures belong to the frame's grab list.
class GrabSet
{
public:
    explicit GrabSet(MemLabelId label) : m_Label(label) {}
    ~GrabSet() { Clear(); }
    GrabSet(const GrabSet&) = delete;
    GrabSet& operator=(const GrabSet&) = delete;

    GrabTextureEntry* Find(FastPropertyName name) const;
    // Takes the entry (allocated with the set's label) under the name.
    void Add(FastPropertyName name, GrabTextureEntry* entry);
    void Clear();
    MemLabelId GetLabel() const { return m_Label; }
    size_t GetSize() const { return m_Entries.size(); }

private:
    MemLabelId m_Label;
    std::map<int32_t, GrabTextureEntry*> m_Entries;
};

namespace GrabPass
{
// The name a pass grabs into: its own, or "_GrabTexture" for a pass without one.
FastPropertyName ResolveGrabName(FastPropertyName passName);
FastPropertyName GetDefaultGrabTextureName();
// The description of a grab texture for the current target (the active render texture, else the
// camera's screen viewport): single sample, no depth.
RenderTextureDescriptor MakeGrabTextureDesc(const Camera& camera);
// The frame's grab texture of the name (the default one replaced at each call; a named one taken
// once and reused after); copies the target into a new texture when grabNow.
RenderTexture* GetGrabTexture(const Camera& camera, FastPropertyName name, bool isDefault, bool grabNow, bool& reused);
// What binding a grab pass without a grab set does: grab for the current camera and bind the
// texture in the context's sheet. Nothing without a current camera.
void GrabNow(FastPropertyName grabName, ShaderContext& context);
// Prepares the pass's grab in the set and binds its texture in the global sheet; false when no
// texture or surface could be had.
bool PrepareGrabTexture(GrabSet& set, const Tessik::Pass& pass, const Camera& camera);
// What binding a grab pass with a grab set does: fills the prepared texture when it is the default
// or not yet filled, then binds it in the context's sheet.
void BindPrepared(FastPropertyName grabName, ShaderContext& context, GrabSet& set);
// Returns every grab texture of the frame to the temporary pool.
void ReleaseFrameTextures();
// Forgets the frame's grab textures without releasing them (the pool itself was cleaned up).
void ResetFrame();
}
