#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/opengles/GLESEntryPoints.h"
#include "Runtime/Utilities/CoreString.h"

class GLESTranslationTables;
struct GraphicsCaps;

// The GL dialect the OpenGL ES device speaks.
enum GLESDeviceLevel : uint32_t
{
    kGLESDeviceLevelNone = 0,
    kGLESDeviceLevelES20 = 1,
    kGLESDeviceLevelES30 = 2,
    kGLESDeviceLevelES31 = 3,
    kGLESDeviceLevelES31AEP = 4,  // ES 3.1 with the extension pack; treated as ES 3.1 here
    kGLESDeviceLevelGL32 = 5,
    kGLESDeviceLevelGL33 = 6,
    kGLESDeviceLevelGL40 = 7,
    kGLESDeviceLevelGL41 = 8,
    kGLESDeviceLevelGL42 = 9,
    kGLESDeviceLevelGL43 = 10,
    kGLESDeviceLevelGL44 = 11,
    kGLESDeviceLevelGL45 = 12,
    kGLESDeviceLevelCount = 13
};

inline bool IsGLESDeviceLevelES(uint32_t level) { return level >= kGLESDeviceLevelES20 && level <= kGLESDeviceLevelES31AEP; }
inline bool IsGLESDeviceLevelDesktop(uint32_t level) { return level >= kGLESDeviceLevelGL32 && level <= kGLESDeviceLevelGL45; }

// The GL version of a level and the shader capability bits it starts from.
struct GLESLevelInfo
{
    int major;
    int minor;
    uint32_t featureMask;
};

// The context handle that stands for "no context known".
constexpr uint64_t kGLESInvalidContextHandle = 0xdeaddeaddeaddeadull;
constexpr int kGLESMaxTextureUnits = 32;

// Looks a GL entry point up by name; null when it has none.
typedef void* (*GLESEntryPointResolver)(const char* name);
// The program's own image first (core names), then EGL's lookup. Any thread.
void* ResolveGLEntryPoint(const char* name);
// The GL context current on the calling thread, as the shell reports it; the invalid marker when
// none is.
uint64_t GetCurrentGLESContextHandle();

// Every GL call of the OpenGL ES device goes through one GLESApiLayer: its entry-point table, the
// translation tables, the shadow of GL state and the device level. One per device, used only on
// the thread that owns the GL context; Init runs once with that context current. Replacing a slot
// of the table changes the behaviour of every caller, which tests use to script the driver.
class GLESApiLayer
{
public:
    GLESApiLayer();
    ~GLESApiLayer();
    GLESApiLayer(const GLESApiLayer&) = delete;
    GLESApiLayer& operator=(const GLESApiLayer&) = delete;

    // Takes the current context, becomes the current layer, loads the entry points, fills
    // GraphicsCaps::Instance() from the driver and builds the translation tables. Answers the level
    // the device runs at: the requested one, or lower when the context offers less.
    GLESDeviceLevel Init(GLESDeviceLevel requested, GLESEntryPointResolver resolver = &ResolveGLEntryPoint);
    // Fills the entry-point table by name; the resolver defaults to ResolveGLEntryPoint.
    void LoadEntryPoints(GLESDeviceLevel level, GLESEntryPointResolver resolver = &ResolveGLEntryPoint);

    // Whether the driver reports the extension; always false under "-no-extensions".
    bool QueryExtension(const char* name) const;
    // The driver's extension list as one text (each name after a blank from ES 3.0 on).
    core::string GetExtensionString() const;
    // glGetString(GL_VENDOR + n): 0 vendor, 1 renderer, 2 version, 3 extensions; null when GL has none.
    const char* GetDriverString(int n) const;
    // One integer of glGetIntegerv; 0 when GL writes nothing.
    int GetInteger(GLenum parameter) const;
    static const GLESLevelInfo& GetLevelInfo(GLESDeviceLevel level);
    GLESDeviceLevel GetLevel() const { return m_Level; }
    // The capabilities settle the level once they have read the context's version.
    void SetLevel(GLESDeviceLevel level) { m_Level = level; }

    // Kind 0 flushes, 1 finishes, anything else does nothing.
    void Submit(int kind);
    // Reads and logs pending GL errors, at most 11 (context may be null); true when there was none.
    bool CheckErrors(const char* context, const char* file, int line);
    void InsertDebugMarker(const char* text);
    // Kind: 0 buffer, 1 shader, 2 program, 3 vertex array, 4 query, 5 transform feedback,
    // 6 sampler, 7 texture, 8 renderbuffer, 9 framebuffer. Nothing without debug-label support.
    void SetObjectLabel(int kind, GLuint name, const char* text);
    void GetObjectLabel(int kind, GLuint name, GLsizei bufferSize, GLsizei* length, char* buffer);

    uint64_t GetContextHandle() const { return m_ContextHandle; }
    // Refuses the invalid marker (false, the stored handle kept).
    bool SetContextHandle(uint64_t handle);

    const GLESTranslationTables& GetTranslationTables() const { return *m_Translation; }
    GLESTranslationTables& GetTranslationTables() { return *m_Translation; }
    GLenum GetTextureUnitTarget(int unit) const;
    bool IsStateCacheValid() const { return m_StateCacheValid; }

    // The layer of the running device (set by Init); null before.
    static GLESApiLayer* GetCurrent();
    static void SetCurrent(GLESApiLayer* layer);

    GLESEntryPoints gl;

private:
    bool DriverReportsExtension(const char* name) const;
    void LoadAliases(GLESDeviceLevel level, GLESEntryPointResolver resolver);
    void InstallElementArrayWorkaround();

    GLESTranslationTables* m_Translation;
    GLenum m_TextureUnitTargets[kGLESMaxTextureUnits];
    uint64_t m_ContextHandle;
    bool m_StateCacheValid;
    GLESDeviceLevel m_Level;
};
