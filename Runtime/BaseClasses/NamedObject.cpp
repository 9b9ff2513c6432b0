#include "Runtime/BaseClasses/NamedObject.h"
#include <cstring>

RTTI NamedObject::s_TypeRecord;

void NamedObject::SetName(const char* name)
{
    const char* text = name != nullptr ? name : "";
    if (strcmp(text, m_Name.c_str()) != 0)
        m_Name.assign(text);
}

void NamedObject::RegisterClass()
{
    RegisterObjectClassOf<NamedObject>("NamedObject", "", "Core", 130, kClassFlagAbstract);
}
