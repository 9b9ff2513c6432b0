/*
 * Writes call stacks and exceptions as trace text, and rewrites raw trace text so that its file
 * parts look the same. ExtractStackTrace captures the current stack and hands it to
 * FormatStackTrace, which the exception path also uses to add the stack of its own call.
 * PostprocessStacktrace works on text alone, line by line, and asks IsSystemStacktraceType which
 * frames to thin out. The shared state is the project folder, which SetProjectFolder stores with
 * forward slashes and both formatters cut from paths.
 */
#include "ScriptingAPI/CoreModule/StackTraceUtility.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

#include <string>
#include <string_view>

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // TraceText owns its characters, View borrows them and is valid only while the text behind
        // it lives unchanged.
        typedef std::u16string TraceText;
        typedef std::u16string_view View;

        // One text per role. The frame-line prefix is 3 characters and the file-part opener of
        // raw lines 5: exactly what the clean-up removes at each.
        constexpr View kDot = u".";
        constexpr View kColon = u":";
        constexpr View kOpen = u"(";
        constexpr View kClose = u")";
        constexpr View kComma = u", ";
        constexpr View kAt = u" (at ";
        constexpr View kNewline = u"\n";
        constexpr View kBackslash = u"\\";
        constexpr View kSlash = u"/";
        constexpr View kColonSpace = u": ";
        constexpr View kRethrow = u"Rethrow as ";
        constexpr View kIn = u" in: ";
        constexpr View kNoFile = u" in: <filename unknown>:0";
        // The closing dot keeps a type such as SystemsManager from matching "System.".
        constexpr View kSystemFramePrefixes[] = {u"ZelkoEngine.", u"System.", u"ZelkoEngineInternal.", u"Zelko.Collections.",
                                                 u"ZelkoEngine.Experimental.", u"ZelkoEngine.SetupCoroutine"};
        constexpr View kUnmanagedFrame = u"in (unmanaged)";
        constexpr View kStopMarker = u"--- End of managed stack ---";
        constexpr View kCutMarker = u" (at";
        constexpr View kWrapperMarkers[] = {u"(wrapper managed-to-native)", u"(wrapper delegate-invoke)", u"(wrapper dynamic-method)"};
        constexpr View kFrameLinePrefix = u"at ";
        constexpr View kOffsetOpener = u" [0x";
        constexpr View kBracketOpen = u"[";
        constexpr View kBracketClose = u"]";
        static_assert(kFrameLinePrefix.size() == 3 && kIn.size() == 5, "the clean-up removes 3 and 5 characters at these markers");

        // Null reads as empty, so callers need one test for both. The view points into the managed
        // string.
        View ViewOf(const ManagedString* text) { return text != nullptr ? View(text->chars, size_t(text->length)) : View(); }
        ManagedString* Managed(View text) { return NewManagedStringUtf16(text.data(), int32_t(text.size())); }
        ManagedString* Managed(const char* utf8) { return NewManagedString(utf8, std::char_traits<char>::length(utf8)); }
        // Names in the runtime's records are UTF-8 and traces UTF-16; the conversion makes a
        // temporary managed string on each call.
        void AppendUtf8(TraceText& out, const char* utf8)
        {
            ManagedString* text = Managed(utf8);
            out.append(ViewOf(text));
        }
        // substr stops at the end of the text, so a text shorter than the prefix just compares
        // unequal. EndsWith has to test the length itself, because its subtraction would wrap
        // around.
        bool StartsWith(View text, View prefix) { return text.substr(0, prefix.size()) == prefix; }
        bool EndsWith(View text, View suffix) { return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix; }

        void ReplaceAll(TraceText& text, View from, View to)
        {
            // An empty pattern is found at every position, and the loop would never end.
            if (from.empty())
                return;
            // Goes on behind the inserted text, so a replacement that contains the pattern is not
            // replaced again.
            for (size_t at = text.find(from); at != TraceText::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        }

        // Covers 0x09 to 0x0D, the space, next line (0x85) and the no-break space (0xA0); wider
        // Unicode spaces stay.
        bool IsWhiteSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0; }
        View Trim(View text)
        {
            size_t begin = 0, end = text.size();
            while (begin < end && IsWhiteSpace(text[begin]))
                ++begin;
            while (end > begin && IsWhiteSpace(text[end - 1]))
                --end;
            return text.substr(begin, end - begin);
        }

        // The logging layer's own frames carry no file part.
        bool IsLoggingFrame(const ManagedClass* type, const char* methodName)
        {
            // A string_view must not be built from a null pointer, so a missing namespace becomes
            // empty text.
            const std::string_view ns = type->namespaze != nullptr ? type->namespaze : "";
            const std::string_view name = type->name;
            if (ns == "ZelkoEngine" && (name == "Debug" || name == "Logger" || name == "DebugLogHandler"))
                return true;
            if (ns == "ZelkoEngine.Assertions" && name == "Assert")
                return true;
            // Of MonoBehaviour print alone counts as logging; its other methods keep their file
            // part.
            return ns == "ZelkoEngine" && name == "MonoBehaviour" && std::string_view(methodName) == "print";
        }

        // Gives null for a null object and for a wrong class alike; a caller that must tell them
        // apart tests for null first.
        System::Exception* AsException(ManagedObject* object)
        {
            if (object == nullptr || !ManagedClassHasParent(object->klass, &System::Exception::s_ManagedClass))
                return nullptr;
            return static_cast<System::Exception*>(object);
        }
    }

    ManagedString* StackTraceUtility::s_ProjectFolder = nullptr;

    void StackTraceUtility::StaticInitialize() { s_ProjectFolder = Managed(View()); }

    void StackTraceUtility::SetProjectFolder(ManagedString* folder)
    {
        // If the initializer ran after the store below, it would put the empty folder back.
        EnsureManagedClassInitialized(&s_ManagedClass);
        // Either value is kept as given and switches the cutting off, since ViewOf reads both as
        // empty.
        if (folder == nullptr || folder->length == 0)
        {
            s_ProjectFolder = folder;
            return;
        }
        // Both users compare the folder with paths that have forward slashes. No closing slash is
        // added: with C:/Game, the path C:/Game/Assets/A.cs becomes /Assets/A.cs.
        TraceText normalized(ViewOf(folder));
        ReplaceAll(normalized, kBackslash, kSlash);
        s_ProjectFolder = Managed(normalized);
    }

    ManagedString* StackTraceUtility::ExtractStackTrace()
    {
        auto* trace = static_cast<System::Diagnostics::StackTrace*>(AllocateManagedObject(&System::Diagnostics::StackTrace::s_ManagedClass));
        // Skips the innermost frame and asks for file names and lines, without which the traces
        // would have no file part.
        trace->Ctor(1, true);
        return FormatStackTrace(trace);
    }

    // Writes one line per frame, such as Game.Player:Hit(Int32, String&) (at Assets/Player.cs:42),
    // with parameter types by their short name and & for by-reference. Each line ends in a
    // newline, the last included.
    ManagedString* StackTraceUtility::FormatStackTrace(System::Diagnostics::StackTrace* trace)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        if (trace == nullptr)
            RaiseManagedNullReference();
        const View prefix = ViewOf(s_ProjectFolder);
        TraceText out;
        out.reserve(255);
        for (int32_t i = 0; i < trace->get_FrameCount(); ++i)
        {
            System::Diagnostics::StackFrame* frame = trace->GetFrame(i);
            System::Reflection::MethodBase* method = frame != nullptr ? frame->GetMethod() : nullptr;
            // A frame without a method or declaring type is left out, so there can be fewer lines
            // than frames.
            if (method == nullptr)
                continue;
            const ManagedMethod* record = method->GetMethod();
            const ManagedClass* type = record != nullptr ? record->declaringClass : nullptr;
            if (type == nullptr)
                continue;
            if (type->namespaze != nullptr && type->namespaze[0] != 0)
            {
                AppendUtf8(out, type->namespaze);
                out.append(kDot);
            }
            AppendUtf8(out, type->name);
            out.append(kColon);
            AppendUtf8(out, record->name);
            out.append(kOpen);
            for (int p = 0; p < record->ParameterCount(); ++p)
            {
                if (p > 0)
                    out.append(kComma);
                const ManagedType* parameter = record->parameterTypes[size_t(p)];
                // A parameter type without a class adds no name, but its comma and & are still
                // written.
                if (parameter->klass != nullptr)
                    AppendUtf8(out, parameter->klass->name);
                if (parameter->byReference)
                    out.push_back(u'&');
            }
            out.append(kClose);

            ManagedString* file = frame->GetFileName();
            if (file != nullptr && !IsLoggingFrame(type, record->name))
            {
                out.append(kAt);
                View fileText = ViewOf(file);
                TraceText normalized(fileText);
                ReplaceAll(normalized, kBackslash, kSlash);
                // The folder is looked for in the normalized copy but cut from the original. The
                // offsets agree because a backslash and a slash are one character each. With
                // folder C:/Game/, the path C:\Game\Assets\A.cs gives Assets\A.cs, its own
                // separators kept.
                if (!prefix.empty() && StartsWith(normalized, prefix))
                    fileText = fileText.substr(prefix.size());
                out.append(fileText);
                out.append(kColon);
                AppendUtf8(out, std::to_string(frame->GetFileLineNumber()).c_str());
                out.append(kClose);
            }
            out.append(kNewline);
        }
        return Managed(out);
    }

    bool StackTraceUtility::IsSystemStacktraceType(ManagedObject* name)
    {
        // Null passes this test and reads as an empty line, which matches no prefix.
        if (name != nullptr && name->klass != &ManagedCore::g_String)
            RaiseManagedExceptionByName("System", "InvalidCastException", "Specified cast is not valid: the line is not a string.");
        const View line = ViewOf(static_cast<ManagedString*>(name));
        for (View prefix : kSystemFramePrefixes)
            if (StartsWith(line, prefix))
                return true;
        return false;
    }

    // Walks from the outer exception to the innermost. message gets the innermost class and text;
    // stackTrace gets the innermost frames first. For A with inner B the trace is B's frames,
    // "Rethrow as A: text", A's frames, then the current stack. Either output pointer may be null
    // and is then skipped.
    void StackTraceUtility::ExtractStringFromExceptionInternal(ManagedObject* exceptionObject, ManagedString** message,
                                                               ManagedString** stackTrace)
    {
        if (exceptionObject == nullptr)
            RaiseManagedExceptionByName("System", "ArgumentException", "ExtractStringFromExceptionInternal called with null exception");
        System::Exception* exception = AsException(exceptionObject);
        if (exception == nullptr)
            RaiseManagedExceptionByName("System", "ArgumentException",
                                        "ExtractStringFromExceptionInternal called with an object that is not an exception");
        ManagedString* firstTrace = exception->get_StackTrace();
        TraceText out;
        out.reserve(firstTrace == nullptr ? 512 : size_t(firstTrace->length) * 2);
        TraceText lastMessage;
        TraceText trace;
        while (exception != nullptr)
        {
            const View own = ViewOf(exception->get_StackTrace());
            // Each inner trace goes in front of what was gathered so far; the first round has
            // nothing to separate, hence no newline.
            trace = trace.empty() ? TraceText(own) : TraceText(own) + TraceText(kNewline) + trace;
            TraceText line;
            AppendUtf8(line, exception->klass->name);
            ManagedString* text = exception->get_Message();
            // A blank message leaves the class name alone, without a dangling colon.
            if (text != nullptr && !Trim(ViewOf(text)).empty())
            {
                line.append(kColonSpace);
                line.append(ViewOf(text));
            }
            lastMessage = line;
            System::Exception* inner = exception->get_InnerException();
            // The innermost exception gets no such line; its text leaves through message instead.
            if (inner != nullptr)
                trace = TraceText(kRethrow) + line + TraceText(kNewline) + trace;
            exception = inner;
        }
        out.append(trace);
        out.append(kNewline);
        auto* current = static_cast<System::Diagnostics::StackTrace*>(AllocateManagedObject(&System::Diagnostics::StackTrace::s_ManagedClass));
        current->Ctor(1, true);
        out.append(ViewOf(FormatStackTrace(current)));
        if (message != nullptr)
            *message = Managed(lastMessage);
        if (stackTrace != nullptr)
            *stackTrace = Managed(out);
    }

    // Drops blank, unmanaged and wrapper lines in either mode. strip also thins out system frames,
    // drops bracketed lines and ends at the stop marker.
    ManagedString* StackTraceUtility::PostprocessStacktrace(ManagedString* text, bool strip)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        if (text == nullptr)
            return Managed(View());
        const View whole = ViewOf(text);
        std::vector<TraceText> lines;
        // All lines are split up front because the loop below looks one line ahead. Text ending in
        // a newline yields a last empty line. Trim takes off indentation and the \r of Windows
        // line ends, so the prefix tests can match.
        for (size_t start = 0;;)
        {
            const size_t end = whole.find(u'\n', start);
            lines.emplace_back(Trim(whole.substr(start, end == View::npos ? View::npos : end - start)));
            if (end == View::npos)
                break;
            start = end + 1;
        }
        const View prefix = ViewOf(s_ProjectFolder);
        TraceText out;
        out.reserve(whole.size());
        for (size_t j = 0; j < lines.size(); ++j)
        {
            TraceText s = lines[j];
            if (s.empty() || s[0] == u'\n' || StartsWith(s, kUnmanagedFrame))
                continue;
            if (strip)
            {
                if (StartsWith(s, kStopMarker))
                    break;
                // Of a run of system frames the last one stays, as the point where other code
                // called in, but without its file part: System.A, System.B, Game.C becomes
                // System.B, Game.C. The final line has no successor and is kept whole.
                if (j + 1 < lines.size() && IsSystemStacktraceType(Managed(s)))
                {
                    if (IsSystemStacktraceType(Managed(lines[j + 1])))
                        continue;
                    const size_t cut = s.find(kCutMarker);
                    if (cut != TraceText::npos)
                        s.erase(cut);
                }
            }
            bool wrapped = false;
            for (View marker : kWrapperMarkers)
                wrapped = wrapped || s.find(marker) != TraceText::npos;
            if (wrapped || (strip && StartsWith(s, kBracketOpen) && EndsWith(s, kBracketClose)))
                continue;
            if (StartsWith(s, kFrameLinePrefix))
                s.erase(0, kFrameLinePrefix.size());
            const size_t offset = s.find(kOffsetOpener);
            if (offset != TraceText::npos)
            {
                // Searching from the opener skips earlier brackets, such as those of Int32[].
                // Foo.Bar () [0x0001f] in: A.cs:7 becomes Foo.Bar () in: A.cs:7.
                const size_t close = s.find(kBracketClose, offset);
                if (close != TraceText::npos && offset < close)
                    s.erase(offset, close - offset + 1);
            }
            // Must come before the file part is rewritten, since this text begins with the same
            // marker and would end up as an (at ...) part.
            ReplaceAll(s, kNoFile, View());
            // Slashes are turned before the folder is removed, because the stored folder has
            // forward slashes. The folder is removed wherever it occurs, as the path stands behind
            // the method name.
            ReplaceAll(s, kBackslash, kSlash);
            if (!prefix.empty())
                ReplaceAll(s, prefix, View());
            // The last marker is taken, as the file part ends the line. Foo.Bar () in:
            // Assets/A.cs:12 becomes Foo.Bar () (at Assets/A.cs:12).
            const size_t in = s.rfind(kIn);
            if (in != TraceText::npos)
            {
                s.erase(in, kIn.size());
                s.insert(in, kAt);
                s.append(kClose);
            }
            out.append(s);
            out.append(kNewline);
        }
        return Managed(out);
    }
}

using namespace ZelkoEngine;

// ExtractStackTrace is the one method public to managed code. The folder field is registered as
// "projectFolder", not under its C++ name, and the initializer is tied to the class here.
ZELKO_BEGIN_MANAGED_CLASS(StackTraceUtility, CORE_MODULE, "ZelkoEngine", "StackTraceUtility", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_STATIC_FIELD(StackTraceUtility::s_ProjectFolder, "projectFolder", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&StackTraceUtility::StaticInitialize)
    ZELKO_METHOD(SetProjectFolder, kManagedMethodPrivate)
    ZELKO_METHOD(ExtractStackTrace, kManagedMethodPublic)
    ZELKO_METHOD(FormatStackTrace, kManagedMethodPrivate)
    ZELKO_METHOD(IsSystemStacktraceType, kManagedMethodPrivate)
    ZELKO_METHOD(ExtractStringFromExceptionInternal, kManagedMethodPrivate)
    ZELKO_METHOD(PostprocessStacktrace, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
