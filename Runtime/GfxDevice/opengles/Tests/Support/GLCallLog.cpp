/*
 * Puts recording functions into a GL layer's table of entry points, so a test can read back what
 * was called and script what the driver answers. A call lands in a static wrapper, which finds the
 * live log through one global pointer, appends the call, then answers from scripted values, from
 * the entry held before, or with a made-up result. Hand-written wrappers serve the names that can
 * be scripted or need special recording; a template generates wrappers for the remaining slots
 * from the entry-point list. Construction swaps the table and destruction restores it, so the
 * layer has to outlive the log.
 */
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include <cstring>
#include <tuple>
#include <type_traits>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"

namespace
{
// GL entry points are plain functions with no context argument, so the wrappers can reach their
// log only through this global.
GLCallLog* s_Log = nullptr;

// Handles are logged as 64-bit integers, the same form the wait callback receives, so a test can
// compare the two directly.
int64_t Pointer(const void* pointer)
{
    return int64_t(reinterpret_cast<intptr_t>(pointer));
}

// Names that tag addresses stand for; they are never called.
std::map<std::string, int>& TagIndices()
{
    // Lives for the whole process, so a name keeps its tag address from one log to the next.
    static std::map<std::string, int> s_Indices;
    return s_Indices;
}
// Only the addresses of these bytes matter: one byte per distinct name gives up to 1024 different
// non-null pointers.
char s_Tags[1024];
}

struct GLCallLogWrappers
{
    static GLCallLog& Log() { return *s_Log; }
    // The hand-written wrappers forward to the table as it was at construction. The generated ones
    // use m_Forward instead, which WrapEveryEntryPoint can change later.
    static const GLESEntryPoints& Saved() { return s_Log->m_Saved; }

    static const GLubyte* GL_APIENTRY GetString(GLenum name)
    {
        GLCallLog& log = Log();
        log.Record("glGetString", {int64_t(name)});
        // A scripted null is tested first, since falling through would hand the question to the
        // driver's entry.
        if (log.m_NullStrings.count(name) != 0)
            return nullptr;
        auto found = log.m_Strings.find(name);
        if (found != log.m_Strings.end())
            return reinterpret_cast<const GLubyte*>(found->second.c_str());
        return Saved().glGetString != nullptr ? Saved().glGetString(name) : nullptr;
    }
    static const GLubyte* GL_APIENTRY GetStringi(GLenum name, GLuint index)
    {
        GLCallLog& log = Log();
        log.Record("glGetStringi", {int64_t(name), int64_t(index)});
        // Once extensions are scripted the driver is not asked, even past the end: with two
        // extensions, index 2 answers null.
        if (log.m_ExtensionsScripted && name == GL_EXTENSIONS)
            return index < log.m_Extensions.size() ? reinterpret_cast<const GLubyte*>(log.m_Extensions[index].c_str()) : nullptr;
        return Saved().glGetStringi != nullptr ? Saved().glGetStringi(name, index) : nullptr;
    }
    static void GL_APIENTRY GetIntegerv(GLenum parameter, GLint* value)
    {
        GLCallLog& log = Log();
        log.Record("glGetIntegerv", {int64_t(parameter)});
        // The count comes from the scripted list, so it agrees with what glGetStringi serves, and
        // it wins over a SetInteger for the same parameter.
        if (log.m_ExtensionsScripted && parameter == GL_NUM_EXTENSIONS)
        {
            *value = GLint(log.m_Extensions.size());
            return;
        }
        // With neither a scripted value nor a saved entry, *value stays as the caller left it.
        auto found = log.m_Integers.find(parameter);
        if (found != log.m_Integers.end())
            *value = found->second;
        else if (Saved().glGetIntegerv != nullptr)
            Saved().glGetIntegerv(parameter, value);
    }
    static GLenum GL_APIENTRY GetError()
    {
        GLCallLog& log = Log();
        log.Record("glGetError", {});
        // Each call consumes one queued error, oldest first. With two queued, the third call goes
        // to the saved entry, or answers GL_NO_ERROR when there is none.
        if (!log.m_Errors.empty())
        {
            const GLenum error = log.m_Errors.front();
            log.m_Errors.pop_front();
            return error;
        }
        return Saved().glGetError != nullptr ? Saved().glGetError() : GL_NO_ERROR;
    }
    static GLenum GL_APIENTRY ClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout)
    {
        GLCallLog& log = Log();
        log.Record("glClientWaitSync", {Pointer(sync), int64_t(flags), int64_t(timeout)});
        // The callback gets the handle as an integer, so made-up fences can be told apart by the
        // numbers 1, 2, 3 and so on.
        if (log.m_ClientWaitAnswer)
            return log.m_ClientWaitAnswer(Pointer(sync));
        if (log.m_ClientWaitScripted)
            return log.m_ClientWaitResult;
        // Without script or driver the fence counts as already signaled, so a caller waiting on it
        // does not stall.
        return Saved().glClientWaitSync != nullptr ? Saved().glClientWaitSync(sync, flags, timeout) : GL_ALREADY_SIGNALED;
    }
    static void GL_APIENTRY GetShaderPrecisionFormat(GLenum shader, GLenum precision, GLint* range, GLint* bits)
    {
        GLCallLog& log = Log();
        log.Record("glGetShaderPrecisionFormat", {int64_t(shader), int64_t(precision)});
        // The scripted triple answers for any shader and precision type alike; the log still shows
        // which pair was asked for.
        if (log.m_PrecisionScripted)
        {
            range[0] = log.m_Precision[0];
            range[1] = log.m_Precision[1];
            *bits = log.m_Precision[2];
        }
        else if (Saved().glGetShaderPrecisionFormat != nullptr)
            Saved().glGetShaderPrecisionFormat(shader, precision, range, bits);
    }
    static void GL_APIENTRY Flush()
    {
        Log().Record("glFlush", {});
        if (Saved().glFlush != nullptr)
            Saved().glFlush();
    }
    static void GL_APIENTRY Finish()
    {
        Log().Record("glFinish", {});
        if (Saved().glFinish != nullptr)
            Saved().glFinish();
    }
    static void GL_APIENTRY DebugMessageInsert(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                               const GLchar* text)
    {
        Log().Record("glDebugMessageInsert", {int64_t(source), int64_t(type), int64_t(id), int64_t(severity), int64_t(length)}, text);
        if (Saved().glDebugMessageInsert != nullptr)
            Saved().glDebugMessageInsert(source, type, id, severity, length, text);
    }
    static void GL_APIENTRY ObjectLabel(GLenum identifier, GLuint name, GLsizei length, const GLchar* label)
    {
        Log().Record("glObjectLabel", {int64_t(identifier), int64_t(name), int64_t(length)}, label);
        if (Saved().glObjectLabel != nullptr)
            Saved().glObjectLabel(identifier, name, length, label);
    }
    static void GL_APIENTRY GetObjectLabel(GLenum identifier, GLuint name, GLsizei size, GLsizei* length, GLchar* label)
    {
        Log().Record("glGetObjectLabel", {int64_t(identifier), int64_t(name), int64_t(size)});
        if (Saved().glGetObjectLabel != nullptr)
            Saved().glGetObjectLabel(identifier, name, size, length, label);
    }
    static void GL_APIENTRY LabelObjectEXT(GLenum type, GLuint object, GLsizei length, const GLchar* label)
    {
        Log().Record("glLabelObjectEXT", {int64_t(type), int64_t(object), int64_t(length)}, label);
        if (Saved().glLabelObjectEXT != nullptr)
            Saved().glLabelObjectEXT(type, object, length, label);
    }
    static void GL_APIENTRY GetObjectLabelEXT(GLenum type, GLuint object, GLsizei size, GLsizei* length, GLchar* label)
    {
        Log().Record("glGetObjectLabelEXT", {int64_t(type), int64_t(object), int64_t(size)});
        if (Saved().glGetObjectLabelEXT != nullptr)
            Saved().glGetObjectLabelEXT(type, object, size, length, label);
    }
    static void GL_APIENTRY VertexAttrib4fv(GLuint index, const GLfloat* values)
    {
        Log().Record("glVertexAttrib4fv", {int64_t(index)});
        // Record has just appended this call, so back() is its entry; the four floats must be
        // added before anything else is recorded.
        Log().m_Calls.back().reals.assign(values, values + 4);
        if (Saved().glVertexAttrib4fv != nullptr)
            Saved().glVertexAttrib4fv(index, values);
    }
    static void GL_APIENTRY ShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
    {
        // The pieces are joined so that the log holds the whole source as one text. A null lengths
        // array or a negative length means the piece is null-terminated: "ab" and "cdef" with
        // lengths {-1, 2} give "abcd".
        std::string text;
        for (GLsizei i = 0; i < count; ++i)
            text += lengths != nullptr && lengths[i] >= 0 ? std::string(strings[i], size_t(lengths[i])) : std::string(strings[i]);
        Log().Record("glShaderSource", {int64_t(shader), int64_t(count)}, text.c_str());
        if (Saved().glShaderSource != nullptr)
            Saved().glShaderSource(shader, count, strings, lengths);
    }
    static void GL_APIENTRY BindBuffer(GLenum target, GLuint buffer)
    {
        Log().Record("glBindBuffer", {int64_t(target), int64_t(buffer)});
        if (Saved().glBindBuffer != nullptr)
            Saved().glBindBuffer(target, buffer);
    }
};

namespace
{
struct Wrapper
{
    const char* name;
    void* address;
};

// The slot name is turned into the lookup string, so it must be spelled exactly as in the
// entry-point list. The cast to void* drops the signature, so the compiler can't notice a wrapper
// whose parameters differ from its slot's.
#define GL_CALL_LOG_WRAPPER(slot, function) {#slot, reinterpret_cast<void*>(&GLCallLogWrappers::function)}
const Wrapper kWrappers[] = {
    GL_CALL_LOG_WRAPPER(glGetString, GetString),
    GL_CALL_LOG_WRAPPER(glGetStringi, GetStringi),
    GL_CALL_LOG_WRAPPER(glGetIntegerv, GetIntegerv),
    GL_CALL_LOG_WRAPPER(glGetError, GetError),
    GL_CALL_LOG_WRAPPER(glClientWaitSync, ClientWaitSync),
    GL_CALL_LOG_WRAPPER(glGetShaderPrecisionFormat, GetShaderPrecisionFormat),
    GL_CALL_LOG_WRAPPER(glFlush, Flush),
    GL_CALL_LOG_WRAPPER(glFinish, Finish),
    GL_CALL_LOG_WRAPPER(glDebugMessageInsert, DebugMessageInsert),
    GL_CALL_LOG_WRAPPER(glObjectLabel, ObjectLabel),
    GL_CALL_LOG_WRAPPER(glGetObjectLabel, GetObjectLabel),
    GL_CALL_LOG_WRAPPER(glLabelObjectEXT, LabelObjectEXT),
    GL_CALL_LOG_WRAPPER(glGetObjectLabelEXT, GetObjectLabelEXT),
    GL_CALL_LOG_WRAPPER(glBindBuffer, BindBuffer),
    GL_CALL_LOG_WRAPPER(glVertexAttrib4fv, VertexAttrib4fv),
    GL_CALL_LOG_WRAPPER(glShaderSource, ShaderSource),
};
#undef GL_CALL_LOG_WRAPPER

// Null means there is no hand-written wrapper, which callers take as the cue to use a generated
// one or a tag address.
void* WrapperFor(const char* name)
{
    for (const Wrapper& wrapper : kWrappers)
        if (strcmp(wrapper.name, name) == 0)
            return wrapper.address;
    return nullptr;
}

// Expanded from the same list as kSlotNames, so a slot's index here is also the position of its
// name there.
enum SlotIndex
{
#define GL_CALL_LOG_SLOT_INDEX(name, type) kSlot_##name,
    GLES_ENTRY_POINTS(GL_CALL_LOG_SLOT_INDEX)
#undef GL_CALL_LOG_SLOT_INDEX
};

const char* const kSlotNames[] = {
#define GL_CALL_LOG_SLOT_NAME(name, type) #name,
    GLES_ENTRY_POINTS(GL_CALL_LOG_SLOT_NAME)
#undef GL_CALL_LOG_SLOT_NAME
};

// Tells a placeholder handed out by TagAddress from a real entry, so that a placeholder is not
// used as a forwarding target.
bool IsTagAddress(const void* address)
{
    return address >= static_cast<const void*>(&s_Tags[0]) && address < static_cast<const void*>(&s_Tags[sizeof(s_Tags)]);
}

// Sorts an argument by type at compile time. The string test has to precede the general pointer
// test, or text would be logged as an address. Floats go to a separate list, so their position
// among the integers is lost: (3, 0.5f, 7) gives arguments {3, 7} and reals {0.5}.
template<typename T>
void AddArgument(GLCallLog::Call& call, T value)
{
    if constexpr (std::is_floating_point_v<T>)
        call.reals.push_back(double(value));
    else if constexpr (std::is_same_v<T, const GLchar*>)
        call.text = value != nullptr ? value : "";
    else if constexpr (std::is_pointer_v<T>)
        call.arguments.push_back(int64_t(reinterpret_cast<intptr_t>(value)));
    else
        call.arguments.push_back(int64_t(value));
}
}

// One recording wrapper per slot, of the slot's own signature.
template<int Index, auto Member, typename Slot>
struct GLCallLogGenericWrapper;

// Matching on the slot's function pointer type unpacks its result and parameters, which gives Call
// exactly the signature the slot expects.
template<int Index, auto Member, typename Result, typename... Arguments>
struct GLCallLogGenericWrapper<Index, Member, Result(GL_APIENTRY*)(Arguments...)>
{
    using Slot = Result(GL_APIENTRY*)(Arguments...);

    static Result GL_APIENTRY Call(Arguments... arguments)
    {
        GLCallLog& log = *s_Log;
        GLCallLog::Call call{kSlotNames[Index], {}, {}, {}};
        (AddArgument(call, arguments), ...);
        // Logged before forwarding, so the entry is in place even if the forwarded call records
        // further calls.
        log.m_Calls.push_back(std::move(call));
        // Read anew on each call, so a target changed by WrapEveryEntryPoint takes effect at once.
        Slot forward = log.m_Forward.*Member;
        if (forward != nullptr)
            return forward(arguments...);
        return MadeUp(log, arguments...);
    }

    // Stands in for a driver when there is nothing to forward to. The branches are chosen at
    // compile time from the signature, or from the slot index where the signature would not be
    // enough.
    static Result MadeUp(GLCallLog& log, Arguments... arguments)
    {
        // glGen*(count, names): the only slots taking a count and writable names.
        if constexpr (std::is_same_v<std::tuple<Arguments...>, std::tuple<GLsizei, GLuint*>>)
        {
            // A fresh log asked for 3 names writes 1000, 1001 and 1002, and the next name is 1003.
            // Slots taking const names, such as the glDelete* calls, don't match this tuple type.
            const auto [count, names] = std::tuple<Arguments...>(arguments...);
            for (GLsizei i = 0; i < count; ++i)
                names[i] = log.m_NextName++;
        }
        else if constexpr (std::is_same_v<Result, GLuint> && sizeof...(Arguments) <= 1)
            return log.m_NextName++;  // glCreateShader, glCreateProgram
        else if constexpr (std::is_same_v<Result, GLsync>)
            return reinterpret_cast<GLsync>(log.m_NextSync++);
        else if constexpr (Index == kSlot_glIsVertexArray)
        {
            // The vertex arrays it handed out are vertex arrays.
            const GLuint name = std::get<0>(std::tuple<Arguments...>(arguments...));
            // 1000 must equal the starting value of m_NextName. This is a range check on the
            // counter shared by all made-up names: after three names, 1000 to 1002 pass and 1003
            // does not.
            return name >= 1000 && name < log.m_NextName ? GL_TRUE : GL_FALSE;
        }
        // A value-initialized result is zero, false or null, depending on the type.
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }
};

namespace
{
// An alias per slot keeps the template arguments in one place. Call has the slot's own type, so it
// can be assigned without a cast, and a wrong signature would fail to compile.
#define GL_CALL_LOG_GENERIC(name, type) \
    using Generic_##name = GLCallLogGenericWrapper<kSlot_##name, &GLESEntryPoints::name, type>;
GLES_ENTRY_POINTS(GL_CALL_LOG_GENERIC)
#undef GL_CALL_LOG_GENERIC
}

// Both copies of the table are taken in the initializer list, before the body overwrites the
// slots; taken later, they would hold the wrappers and forwarding would loop.
GLCallLog::GLCallLog(GLESApiLayer& layer) : m_Layer(layer), m_Saved(layer.gl), m_Forward(layer.gl)
{
    if (s_Log != nullptr)
        abort();  // one log at a time
    s_Log = this;
#define GL_CALL_LOG_INSTALL(name, type)                    \
    if (void* wrapper = WrapperFor(#name))                 \
        m_Layer.gl.name = reinterpret_cast<type>(wrapper); \
    else                                                   \
        m_Layer.gl.name = &Generic_##name::Call;
    GLES_ENTRY_POINTS(GL_CALL_LOG_INSTALL)
#undef GL_CALL_LOG_INSTALL
}

// Loading the layer while the log lives overwrites the slots set by the constructor; this puts
// recorders back. Slots already holding their own wrapper are left alone, so a second call changes
// nothing.
void GLCallLog::WrapEveryEntryPoint()
{
// Skipping a slot that already holds its generated wrapper is essential: taking it as the forward
// target would make the wrapper call itself endlessly. A tag address becomes a null target, which
// leads to MadeUp, while another entry is kept and forwarded to.
#define GL_CALL_LOG_REWRAP(name, type)                                                            \
    {                                                                                             \
        void* current = reinterpret_cast<void*>(m_Layer.gl.name);                                 \
        void* custom = WrapperFor(#name);                                                          \
        if ((custom == nullptr || current != custom) && current != reinterpret_cast<void*>(&Generic_##name::Call)) \
        {                                                                                         \
            m_Forward.name = IsTagAddress(current) ? nullptr : m_Layer.gl.name;                   \
            m_Layer.gl.name = &Generic_##name::Call;                                              \
        }                                                                                         \
    }
    GLES_ENTRY_POINTS(GL_CALL_LOG_REWRAP)
#undef GL_CALL_LOG_REWRAP
}

GLCallLog::~GLCallLog()
{
    // Restores the whole table, so entries loaded during the log's life are dropped too.
    m_Layer.gl = m_Saved;
    // Lets another log be constructed. A wrapper address kept elsewhere must not be called from
    // here on, as it would go through a null pointer.
    s_Log = nullptr;
}

// The text is copied, so the caller's buffer may go away. A null text is stored as an empty
// string, so the log can't tell the two apart.
void GLCallLog::Record(const char* name, std::vector<int64_t> arguments, const char* text)
{
    m_Calls.push_back(Call{name, std::move(arguments), {}, text != nullptr ? text : ""});
}

void GLCallLog::SetString(GLenum name, const char* value)
{
    // A name sits in at most one of the two containers, so the latest SetString for it decides the
    // answer.
    if (value == nullptr)
    {
        m_NullStrings.insert(name);
        m_Strings.erase(name);
        return;
    }
    m_NullStrings.erase(name);
    m_Strings[name] = value;
}

void GLCallLog::SetExtensions(const std::vector<std::string>& extensions)
{
    m_Extensions = extensions;
    // A separate flag lets an empty list count as scripted: the count is then 0 and the joined
    // text is empty, instead of the driver being asked.
    m_ExtensionsScripted = true;
    std::string joined;
    for (const std::string& extension : extensions)
    {
        // The blank goes between entries and not at the ends: {"a", "b"} becomes "a b".
        if (!joined.empty())
            joined += ' ';
        joined += extension;
    }
    m_Strings[GL_EXTENSIONS] = joined;
    // GetString looks at the null set first, so an earlier scripted null would otherwise hide the
    // new text.
    m_NullStrings.erase(GL_EXTENSIONS);
}

void GLCallLog::SetInteger(GLenum parameter, GLint value)
{
    m_Integers[parameter] = value;
}

void GLCallLog::QueueErrors(const std::vector<GLenum>& errors)
{
    // Appends, so errors from repeated calls queue up behind those not yet consumed.
    m_Errors.insert(m_Errors.end(), errors.begin(), errors.end());
}

void GLCallLog::SetClientWaitResult(GLenum result)
{
    m_ClientWaitScripted = true;
    m_ClientWaitResult = result;
}

void GLCallLog::SetShaderPrecision(GLint rangeMin, GLint rangeMax, GLint precision)
{
    m_PrecisionScripted = true;
    m_Precision[0] = rangeMin;
    m_Precision[1] = rangeMax;
    m_Precision[2] = precision;
}

// Overwrites earlier scripted values for the same names and leaves others in place, so a test that
// wants a different limit must set it after this call.
void GLCallLog::ScriptContext(int major, int minor, const std::vector<std::string>& extensions)
{
    // Version 3, 1 gives "OpenGL ES 3.1 Scripted Driver 1.0". For major 2 the text is fixed at
    // 2.0, whatever minor is, though minor is still scripted as GL_MINOR_VERSION below.
    const std::string version = major == 2 ? "OpenGL ES 2.0 Scripted Driver 1.0"
                                           : "OpenGL ES " + std::to_string(major) + "." + std::to_string(minor) + " Scripted Driver 1.0";
    SetString(GL_VERSION, version.c_str());
    SetString(GL_VENDOR, "Scripted Vendor");
    SetString(GL_RENDERER, "Scripted Renderer");
    SetExtensions(extensions);
    SetInteger(GL_MAJOR_VERSION, major);
    SetInteger(GL_MINOR_VERSION, minor);
    // Parameters that are not listed here still go to the saved entry.
    const std::pair<GLenum, GLint> limits[] = {
        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 48}, {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 16}, {GL_MAX_TEXTURE_SIZE, 8192},
        {GL_MAX_CUBE_MAP_TEXTURE_SIZE, 4096}, {GL_MAX_ARRAY_TEXTURE_LAYERS, 256}, {GL_MAX_RENDERBUFFER_SIZE, 8192},
        {GL_MAX_VERTEX_ATTRIBS, 16}, {GL_MAX_VERTEX_UNIFORM_VECTORS, 256}, {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 1024},
        {GL_MAX_DRAW_BUFFERS, 8}, {GL_MAX_SAMPLES, 4}, {GL_MAX_UNIFORM_BLOCK_SIZE, 65536},
        {GL_MAX_UNIFORM_BUFFER_BINDINGS, 72}, {GL_MAX_TRANSFORM_FEEDBACK_BUFFERS, 4},
        {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 16}, {GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 16}, {GL_MAX_IMAGE_UNITS, 8},
        {GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16}, {GL_RED_BITS, 8}, {GL_GREEN_BITS, 8}, {GL_BLUE_BITS, 8},
    };
    for (const auto& limit : limits)
        SetInteger(limit.first, limit.second);
}

int GLCallLog::Count(const char* name) const
{
    int count = 0;
    for (const Call& call : m_Calls)
        if (call.name == name)
            ++count;
    return count;
}

std::vector<GLCallLog::Call> GLCallLog::CallsOf(const char* name) const
{
    // Returns copies, so the result stays valid after Clear or further recording.
    std::vector<Call> calls;
    for (const Call& call : m_Calls)
        if (call.name == name)
            calls.push_back(call);
    return calls;
}

std::vector<std::string> GLCallLog::CommandNames() const
{
    std::vector<std::string> names;
    // Five characters are enough to separate queries from creation: "glGetError" is dropped, while
    // "glGenBuffers" differs at the fifth and stays.
    for (const Call& call : m_Calls)
        if (call.name.compare(0, 5, "glGet") != 0)
            names.push_back(call.name);
    return names;
}

void* GLCallLog::Resolve(const char* name)
{
    // Refusal comes before the wrapper lookup, so a name with a hand-written wrapper can be
    // refused as well. The refused names belong to the live log; with none, no name is refused.
    if (s_Log != nullptr && s_Log->m_Refused.count(name) != 0)
        return nullptr;
    if (void* wrapper = WrapperFor(name))
        return wrapper;
    return TagAddress(name);
}

void* GLCallLog::ResolveToRecorders(const char* name)
{
    if (s_Log != nullptr && s_Log->m_Refused.count(name) != 0)
        return nullptr;
    if (void* wrapper = WrapperFor(name))
        return wrapper;
// Expands to one comparison per slot, so only a name outside the entry-point list reaches the tag
// address. The recorders returned here need a live log when they are called.
#define GL_CALL_LOG_RECORDER(slot, type)      \
    if (strcmp(name, #slot) == 0)             \
        return reinterpret_cast<void*>(&Generic_##slot::Call);
    GLES_ENTRY_POINTS(GL_CALL_LOG_RECORDER)
#undef GL_CALL_LOG_RECORDER
    return TagAddress(name);
}

void* GLCallLog::TagAddress(const char* name)
{
    std::map<std::string, int>& indices = TagIndices();
    auto found = indices.find(name);
    if (found == indices.end())
    {
        // Checked before a new name is added: 1024 names fit, and the next distinct one aborts
        // rather than pointing past the array.
        if (indices.size() >= sizeof(s_Tags))
            abort();
        // The size before insertion is the new index, so the first name gets byte 0 and the second
        // byte 1. Names are not removed, so an index is not reused.
        found = indices.emplace(name, int(indices.size())).first;
    }
    return &s_Tags[found->second];
}
