#include "Runtime/Graphics/Renderer.h"

RTTI Renderer::s_TypeRecord;

Transform* Renderer::GetTransform() const
{
    return m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
}

void Renderer::RegisterClass()
{
    RegisterObjectClassOf<Renderer>("Renderer", "", "Core", 25, kClassFlagAbstract);
}
