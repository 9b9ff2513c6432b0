#pragma once

class GameObject;
class Object;
struct RTTI;
namespace Zelko { class Component; }

// Adds a new component of the class, last in the list; sends no "OnDidAddComponent". Null when
// the class cannot be instantiated as a component.
Zelko::Component* AddComponentByType(GameObject& gameObject, const RTTI* type);
// The checked way of adding a component: refuses a game object being destroyed, a class that is
// not a component, an abstract class and a second transform; on success sends "OnDidAddComponent".
Zelko::Component* AddComponentChecked(GameObject& gameObject, const RTTI* type);
// Validated immediate destruction: a game object with its hierarchy and components, or one
// component. Refused while immediate destruction is forbidden. Main thread only.
void DestroyObjectImmediately(Object* object, bool allowDestroyingAssets = false);
