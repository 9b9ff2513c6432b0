#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESEntryPoints.h"

class GLESApiLayer;

// Records the GL calls a layer makes and answers for the driver where a test scripts it. While it
// lives, its wrappers sit in every entry-point slot of the layer (every caller goes through them);
// they record each call with its arguments, answer scripted values and pass everything else to the
// entry the slot held before (or answer 0 when it held none; object-creating calls then hand out
// names of their own from 1000 on, glIsVertexArray knows those, and glFenceSync hands out distinct
// sync handles from 1 on). The destructor puts the old entries
// back. The resolver answers a wrapper for a wrapped name and, for every other name that is not
// refused, a distinct tag address that must never be called, as EGL answers for any name. One log
// at a time, on the thread of the layer.
class GLCallLog
{
public:
    struct Call
    {
        std::string name;
        std::vector<int64_t> arguments;  // integer, enumeration and pointer arguments, in order
        std::vector<double> reals;       // floating-point arguments (and the values a vector call passes)
        std::string text;                // a string argument, when the call has one
    };

    explicit GLCallLog(GLESApiLayer& layer);
    ~GLCallLog();
    GLCallLog(const GLCallLog&) = delete;
    GLCallLog& operator=(const GLCallLog&) = delete;

    // ---- Scripted driver answers ----
    // glGetString(name); a null value answers null.
    void SetString(GLenum name, const char* value);
    // The indexed extensions (glGetStringi, GL_NUM_EXTENSIONS) and their blank-joined text for
    // glGetString(GL_EXTENSIONS).
    void SetExtensions(const std::vector<std::string>& extensions);
    void SetInteger(GLenum parameter, GLint value);
    // Errors glGetError answers in turn before GL_NO_ERROR.
    void QueueErrors(const std::vector<GLenum>& errors);
    void SetClientWaitResult(GLenum result);
    // glClientWaitSync's answer per sync handle; it wins over SetClientWaitResult.
    void SetClientWaitAnswer(std::function<GLenum(int64_t sync)> answer) { m_ClientWaitAnswer = std::move(answer); }
    void SetShaderPrecision(GLint rangeMin, GLint rangeMax, GLint precision);
    // A typical context of the given version: strings, extensions and the limits the
    // capabilities read.
    void ScriptContext(int major, int minor, const std::vector<std::string>& extensions);

    // After the layer loaded its entry points through Resolve: every slot that holds a tag address
    // gets a recording wrapper that answers 0 (or made-up names), so a scripted layer can run any
    // operation. Slots that hold a driver's entry keep passing to it.
    void WrapEveryEntryPoint();

    // ---- What was called ----
    const std::vector<Call>& Calls() const { return m_Calls; }
    int Count(const char* name) const;
    // The calls of that name, in order.
    std::vector<Call> CallsOf(const char* name) const;
    // Calls other than the driver queries (glGet*, glGetError).
    std::vector<std::string> CommandNames() const;
    void Clear() { m_Calls.clear(); }

    // ---- The resolver ----
    static void* Resolve(const char* name);
    // As Resolve, but every name of an entry-point slot answers the slot's recording wrapper, so a
    // layer loaded through it records from its first call (Init included) without WrapEveryEntryPoint.
    static void* ResolveToRecorders(const char* name);
    // The address the resolver answers for a name without a wrapper.
    static void* TagAddress(const char* name);
    void Refuse(const char* name) { m_Refused.insert(name); }

private:
    friend struct GLCallLogWrappers;
    template<int, auto, typename>
    friend struct GLCallLogGenericWrapper;
    void Record(const char* name, std::vector<int64_t> arguments, const char* text = nullptr);

    GLESApiLayer& m_Layer;
    GLESEntryPoints m_Saved;
    GLESEntryPoints m_Forward;  // where each generic wrapper passes its call
    std::vector<Call> m_Calls;
    std::map<GLenum, std::string> m_Strings;
    std::set<GLenum> m_NullStrings;
    std::vector<std::string> m_Extensions;
    bool m_ExtensionsScripted = false;
    std::map<GLenum, GLint> m_Integers;
    std::deque<GLenum> m_Errors;
    bool m_ClientWaitScripted = false;
    GLenum m_ClientWaitResult = 0;
    std::function<GLenum(int64_t)> m_ClientWaitAnswer;
    GLuint m_NextName = 1000;
    int64_t m_NextSync = 1;
    bool m_PrecisionScripted = false;
    GLint m_Precision[3] = {};
    std::set<std::string> m_Refused;
};
