#include "Platform/ManagedRuntime/ManagedFormat.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedInvoke.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
std::u16string Widen(const char* text)
{
    std::u16string out;
    for (; *text; ++text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return out;
}

// Seven significant digits, the exponent written "E+dd" / "E-dd".
std::u16string FloatText(double value)
{
    if (std::isnan(value))
        return u"NaN";
    if (std::isinf(value))
        return value > 0 ? u"Infinity" : u"-Infinity";
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "%.7G", value);
    return Widen(buffer);
}

const ManagedMethod* FindToString(const ManagedClass* klass)
{
    for (; klass != nullptr; klass = klass->parent)
        for (const ManagedMethod& method : klass->methods)
            if (!method.IsStatic() && method.ParameterCount() == 0 && std::strcmp(method.name, "ToString") == 0)
                return &method;
    return nullptr;
}

std::u16string StringForm(ManagedObject* object)
{
    if (object == nullptr)
        return std::u16string();
    ManagedClass* klass = object->klass;
    const void* value = UnboxManagedObject(object);
    char buffer[32];
    if (klass == &ManagedCore::g_String)
    {
        const ManagedString* string = static_cast<const ManagedString*>(object);
        return std::u16string(string->chars, string->chars + string->length);
    }
    if (klass == &ManagedCore::g_Single)
        return FloatText(*static_cast<const float*>(value));
    if (klass == &ManagedCore::g_Double)
        return FloatText(*static_cast<const double*>(value));
    if (klass == &ManagedCore::g_Boolean)
        return *static_cast<const bool*>(value) ? u"True" : u"False";
    if (klass == &ManagedCore::g_Int32)
    {
        std::snprintf(buffer, sizeof(buffer), "%" PRId32, *static_cast<const int32_t*>(value));
        return Widen(buffer);
    }
    if (klass == &ManagedCore::g_UInt32)
    {
        std::snprintf(buffer, sizeof(buffer), "%" PRIu32, *static_cast<const uint32_t*>(value));
        return Widen(buffer);
    }
    if (klass == &ManagedCore::g_Byte)
    {
        std::snprintf(buffer, sizeof(buffer), "%u", unsigned(*static_cast<const uint8_t*>(value)));
        return Widen(buffer);
    }
    if (klass == &ManagedCore::g_Int64)
    {
        std::snprintf(buffer, sizeof(buffer), "%" PRId64, *static_cast<const int64_t*>(value));
        return Widen(buffer);
    }
    if (const ManagedMethod* toString = FindToString(klass))
    {
        ManagedObject* exception = nullptr;
        void* target = klass->isValueType ? UnboxManagedObject(object) : static_cast<void*>(object);
        ManagedObject* text = InvokeManagedMethod(toString, target, nullptr, &exception);
        if (exception != nullptr)
            RaiseManagedException(exception);
        return StringForm(text);
    }
    char name[512] = {};
    AppendManagedClassFullName(klass, name, sizeof(name));
    return Widen(name);
}

ManagedString* ToManaged(const std::u16string& text)
{
    return NewManagedStringUtf16(text.data(), static_cast<int32_t>(text.size()));
}

[[noreturn]] void RaiseFormatError()
{
    RaiseManagedExceptionByName("System", "FormatException", "Input string was not in a correct format.");
}
}

ManagedString* ManagedObjectToString(ManagedObject* object)
{
    return ToManaged(StringForm(object));
}

ManagedString* FormatManagedComposite(ManagedString* format, ManagedArray* arguments)
{
    if (format == nullptr)
        RaiseManagedArgumentNull("format");
    const int32_t count = arguments != nullptr ? arguments->length : 0;
    const char16_t* text = format->chars;
    const int32_t length = format->length;
    std::u16string out;
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = text[i];
        if (c == u'}')
        {
            if (i + 1 < length && text[i + 1] == u'}')
            {
                out.push_back(u'}');
                ++i;
                continue;
            }
            RaiseFormatError();
        }
        if (c != u'{')
        {
            out.push_back(c);
            continue;
        }
        if (i + 1 < length && text[i + 1] == u'{')
        {
            out.push_back(u'{');
            ++i;
            continue;
        }
        int64_t index = 0;
        int32_t j = i + 1;
        if (j >= length || text[j] < u'0' || text[j] > u'9')
            RaiseFormatError();
        while (j < length && text[j] >= u'0' && text[j] <= u'9' && index <= count)
            index = index * 10 + (text[j++] - u'0');
        if (j >= length || text[j] != u'}' || index >= count)
            RaiseFormatError();
        out += StringForm(arguments->At<ManagedObject*>(static_cast<int32_t>(index)));
        i = j;
    }
    return ToManaged(out);
}
