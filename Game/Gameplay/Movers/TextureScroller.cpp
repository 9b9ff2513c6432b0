#include "Game/Gameplay/Movers/TextureScroller.h"
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;
using Gameplay::Text;

void TextureScroller::Ctor()
{
    scrollSpeed = Vector2{1.0f, 0.0f};
    textureProperty = Text(GameNames::ScrolledTextureProperty);
}

void TextureScroller::Update()
{
    const float dt = Time::get_deltaTime();
    textureOffset = Vector2{textureOffset.x + scrollSpeed.x * dt, textureOffset.y + scrollSpeed.y * dt};
    Renderer* renderer = get_gameObject()->GetComponent<Renderer>();
    if (!Object::op_Implicit(renderer))
        RaiseManagedNullReference();
    if (!renderer->get_enabled())
        return;
    ManagedArrayOf<Material*>* materials = renderer->get_materials();
    if (materialIndex < 0 || materialIndex >= materials->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    Material* material = Item(materials, materialIndex);
    if (!Object::op_Implicit(material))
        RaiseManagedNullReference();
    material->SetTextureOffset(textureProperty, textureOffset);
}

ZELKO_BEGIN_MANAGED_CLASS(TextureScroller, GAME_ASSEMBLY, "", "TextureScroller", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(materialIndex, kManagedFieldPublic)
    ZELKO_FIELD(scrollSpeed, kManagedFieldPublic)
    ZELKO_FIELD(textureProperty, kManagedFieldPublic)
    ZELKO_FIELD(textureOffset, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
