/*
 * Turns lists of captured methods into managed stack-frame arrays. Both constructors fetch such a
 * list, one from the current stack and the other from an exception, and hand it with a starting
 * index to the same helper, which makes one frame object per remaining method. Callers then read
 * the frames by index, innermost first.
 */
#include "Platform/ManagedRuntime/ManagedStackTrace.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

#include <vector>

#define CORLIB "mscorlib.dll"

namespace System
{
    namespace Diagnostics
    {
        namespace
        {
            ManagedArrayOf<StackFrame*>* MakeFrames(const std::vector<const ManagedMethod*>& methods, size_t first)
            {
                // Compared before subtracting because the sizes are unsigned and would wrap. With
                // 5 methods, first = 2 gives 3 frames and first = 7 gives an empty array.
                const int32_t count = first < methods.size() ? int32_t(methods.size() - first) : 0;
                auto* frames = static_cast<ManagedArrayOf<StackFrame*>*>(NewManagedArray(&StackFrame::s_ManagedClass, count));
                if (frames == nullptr)
                    return nullptr;
                for (int32_t i = 0; i < count; ++i)
                {
                    auto* frame = static_cast<StackFrame*>(AllocateManagedObject(&StackFrame::s_ManagedClass));
                    // When a frame cannot be allocated, the array is returned at full length with
                    // the frames made so far.
                    if (frame == nullptr)
                        return frames;
                    // Only the method is filled in; file name and line stay as the allocation left
                    // them.
                    frame->m_Method = GetManagedMethodInfo(methods[first + size_t(i)]);
                    frames->At<StackFrame*>(i) = frame;
                }
                return frames;
            }
        }

        void StackTrace::Ctor(int32_t skipFrames, bool)
        {
            const std::vector<const ManagedMethod*> methods = CaptureManagedMethods();
            size_t first = 0;
            // Only the unbroken run of this class's own methods at the start is dropped; one
            // further out stays in the trace.
            while (first < methods.size() && methods[first]->declaringClass == &s_ManagedClass)
                ++first;
            // Counted from the first frame outside this class; a negative skip counts as zero.
            first += skipFrames > 0 ? size_t(skipFrames) : 0;
            m_Frames = MakeFrames(methods, first);
        }

        void StackTrace::Ctor(Exception* exception, bool)
        {
            if (exception == nullptr)
                RaiseManagedArgumentNull("e");
            // Starts at 0, since these frames come from the raise and hold no constructor call to
            // strip.
            m_Frames = MakeFrames(GetManagedExceptionMethods(exception), 0);
        }

        StackFrame* StackTrace::GetFrame(int32_t index)
        {
            // A bad index gives null instead of an exception. The array itself is null when its
            // allocation failed.
            if (m_Frames == nullptr || index < 0 || index >= m_Frames->length)
                return nullptr;
            return m_Frames->At<StackFrame*>(index);
        }
    }
}

using namespace System::Diagnostics;

// Both constructors are registered as ".ctor", so each needs a cast to pick its overload.
ZELKO_BEGIN_MANAGED_CLASS(StackFrame, CORLIB, "System.Diagnostics", "StackFrame", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Method, kManagedFieldPrivate)
    ZELKO_FIELD(m_FileName, kManagedFieldPrivate)
    ZELKO_FIELD(m_LineNumber, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(GetMethod, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(GetFileName, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(GetFileLineNumber, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(StackTrace, CORLIB, "System.Diagnostics", "StackTrace", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Frames, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (StackTrace::*)(int32_t, bool)>(&StackTrace::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (StackTrace::*)(System::Exception*, bool)>(&StackTrace::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_FrameCount, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(GetFrame, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
