// Internal calls of the managed RectOffset: its native record of four edge offsets (label
// "Default" when the managed side creates it) and the rectangle arithmetic over it. A record may
// belong to a GUI style; these calls never ask. Main thread, except InternalDestroy, which frees
// plain memory on the thread the managed finalizer runs on.
#include "Modules/IMGUI/RectOffset.h"
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
using ZelkoEngine::Rect;

void* RectOffset_InternalCreate()
{
    return ZELKO_NEW(RectOffset, kMemDefault)();
}

void RectOffset_InternalDestroy(void* record)
{
    ZelkoDeleteObject(static_cast<RectOffset*>(record), kMemDefault);
}

int32_t RectOffset_get_left(ScriptingObjectPtr self) { return GetNativeRecordSelf<RectOffset>(self).m_Left; }
void RectOffset_set_left(ScriptingObjectPtr self, int32_t value) { GetNativeRecordSelf<RectOffset>(self).m_Left = value; }
int32_t RectOffset_get_right(ScriptingObjectPtr self) { return GetNativeRecordSelf<RectOffset>(self).m_Right; }
void RectOffset_set_right(ScriptingObjectPtr self, int32_t value) { GetNativeRecordSelf<RectOffset>(self).m_Right = value; }
int32_t RectOffset_get_top(ScriptingObjectPtr self) { return GetNativeRecordSelf<RectOffset>(self).m_Top; }
void RectOffset_set_top(ScriptingObjectPtr self, int32_t value) { GetNativeRecordSelf<RectOffset>(self).m_Top = value; }
int32_t RectOffset_get_bottom(ScriptingObjectPtr self) { return GetNativeRecordSelf<RectOffset>(self).m_Bottom; }
void RectOffset_set_bottom(ScriptingObjectPtr self, int32_t value) { GetNativeRecordSelf<RectOffset>(self).m_Bottom = value; }

// Integer sums wrap rather than overflow: the offsets come from scripts.
int32_t WrappingSum(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    const RectOffset& offset = GetNativeRecordSelf<RectOffset>(self);
    return WrappingSum(offset.m_Left, offset.m_Right);
}

int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    const RectOffset& offset = GetNativeRecordSelf<RectOffset>(self);
    return WrappingSum(offset.m_Top, offset.m_Bottom);
}

void RectOffset_Add_Injected(ScriptingObjectPtr self, Rect* rect, Rect* ret)
{
    const RectOffset& offset = GetNativeRecordSelf<RectOffset>(self);
    const Rect r = ReadBindingValue(rect, "rect");
    CheckBindingResult(ret);
    const float x = r.m_XMin - static_cast<float>(offset.m_Left);
    const float y = r.m_YMin - static_cast<float>(offset.m_Top);
    *ret = Rect{x, y, ((r.m_XMin + r.m_Width) + static_cast<float>(offset.m_Right)) - x,
                ((r.m_YMin + r.m_Height) + static_cast<float>(offset.m_Bottom)) - y};
}

void RectOffset_Remove_Injected(ScriptingObjectPtr self, Rect* rect, Rect* ret)
{
    const RectOffset& offset = GetNativeRecordSelf<RectOffset>(self);
    const Rect r = ReadBindingValue(rect, "rect");
    CheckBindingResult(ret);
    const float x = r.m_XMin + static_cast<float>(offset.m_Left);
    const float y = r.m_YMin + static_cast<float>(offset.m_Top);
    *ret = Rect{x, y, ((r.m_XMin + r.m_Width) - static_cast<float>(offset.m_Right)) - x,
                ((r.m_YMin + r.m_Height) - static_cast<float>(offset.m_Bottom)) - y};
}
}

#define REGISTER_RECT_OFFSET(METHOD)                                                                                  \
    void Register_RectOffset_##METHOD()                                                                              \
    {                                                                                                                \
        RegisterInternalCall("ZelkoEngine.RectOffset::" #METHOD, &RectOffset_##METHOD);                              \
    }
REGISTER_RECT_OFFSET(InternalCreate)
REGISTER_RECT_OFFSET(InternalDestroy)
REGISTER_RECT_OFFSET(get_left)
REGISTER_RECT_OFFSET(set_left)
REGISTER_RECT_OFFSET(get_right)
REGISTER_RECT_OFFSET(set_right)
REGISTER_RECT_OFFSET(get_top)
REGISTER_RECT_OFFSET(set_top)
REGISTER_RECT_OFFSET(get_bottom)
REGISTER_RECT_OFFSET(set_bottom)
REGISTER_RECT_OFFSET(get_horizontal)
REGISTER_RECT_OFFSET(get_vertical)
REGISTER_RECT_OFFSET(Add_Injected)
REGISTER_RECT_OFFSET(Remove_Injected)
#undef REGISTER_RECT_OFFSET
