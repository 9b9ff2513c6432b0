#include "Runtime/Misc/GameObjectUtility.h"
#include <cstdio>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

Zelko::Component* AddComponentByType(GameObject& gameObject, const RTTI* type)
{
    if (type == nullptr || !RTTI::IsDerivedFrom(*type, *Zelko::Component::GetTypeStatic()))
        return nullptr;
    Object* object = CreateObjectOfType(Zelko::Component::GetTypeStatic(), type, 0, gameObject.GetMemoryLabel(), kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->Reset();
    Zelko::Component* component = static_cast<Zelko::Component*>(object);
    gameObject.AddComponent(*component);
    return component;
}

Zelko::Component* AddComponentChecked(GameObject& gameObject, const RTTI* type)
{
    char text[512];
    if (gameObject.IsDestroying())
    {
        ErrorStringObject("Cannot add a component to a game object that is being destroyed.", gameObject.GetInstanceID());
        return nullptr;
    }
    if (type == nullptr || !RTTI::IsDerivedFrom(*type, *Zelko::Component::GetTypeStatic()))
    {
        snprintf(text, sizeof(text), "Cannot add '%s': the class is not a component.", type != nullptr ? type->className : "null");
        ErrorStringObject(text, gameObject.GetInstanceID());
        return nullptr;
    }
    if (type->isAbstract || type->factory == nullptr)
    {
        snprintf(text, sizeof(text), "Cannot add component '%s': the class is abstract.", type->className);
        ErrorStringObject(text, gameObject.GetInstanceID());
        return nullptr;
    }
    if (RTTI::IsDerivedFrom(*type, *Transform::GetTypeStatic()) && gameObject.FindComponentOfType(*Transform::GetTypeStatic()) != nullptr)
    {
        snprintf(text, sizeof(text), "Cannot add component '%s': the game object already has a transform.", type->className);
        ErrorStringObject(text, gameObject.GetInstanceID());
        return nullptr;
    }
    Zelko::Component* component = AddComponentByType(gameObject, type);
    if (component == nullptr)
        return nullptr;
    MessageData data = MessageData::FromObject(component, Zelko::Component::GetTypeStatic());
    gameObject.SendMessage(kDidAddComponent, data);
    return component;
}

namespace
{
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(0);
    gameObject.WillDestroy();
    if (Transform* transform = gameObject.GetTransformPtr())
    {
        while (transform->GetChildrenCount() > 0)
        {
            Transform& child = transform->GetChild(transform->GetChildrenCount() - 1);
            if (child.GetGameObjectPtr() != nullptr)
                DestroyGameObjectHierarchy(child.GetGameObject());
            else
                child.SetParent(nullptr);
        }
    }
    // Components go from the last to the first, so the transform is deleted last.
    while (gameObject.GetComponentCount() > 0)
    {
        int index = gameObject.GetComponentCount() - 1;
        Zelko::Component* component = gameObject.GetComponentContainer()[index].component;
        gameObject.GetComponentContainer().erase(gameObject.GetComponentContainer().begin() + index);
        if (component != nullptr)
        {
            component->SetGameObjectInternal(nullptr);
            DeleteObject(component);
        }
    }
    DeleteObject(&gameObject);
}
}

void DestroyObjectImmediately(Object* object, bool)
{
    if (object == nullptr)
        return;
    if (GetDisallowedCallFlags() & kDisallowImmediateDestruction)
    {
        ErrorStringObject("Destroying an object immediately is not permitted in this callback; destroy it with a delay instead.", object->GetInstanceID());
        return;
    }
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
    {
        if (gameObject->IsDestroying())
            return;
        DestroyGameObjectHierarchy(*gameObject);
        return;
    }
    if (Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(object))
    {
        GameObject* owner = component->GetGameObjectPtr();
        if (owner != nullptr)
        {
            if (component->Is<Transform>() && owner->GetComponentIndex(component) == 0)
            {
                ErrorStringObject("Destroying the transform component is not allowed; destroy the game object instead.", object->GetInstanceID());
                return;
            }
            // A component destroyed again from its own destruction callbacks is reported by
            // WillDestroyComponent and left to the destruction already under way.
            if (component->IsDestroyingComponent())
            {
                component->WillDestroyComponent();
                return;
            }
            if (owner->IsActive())
                component->OnDeactivate(0);
            component->WillDestroyComponent();
            owner->RemoveComponentAtIndex(owner->GetComponentIndex(component));
        }
    }
    DeleteObject(object);
}
