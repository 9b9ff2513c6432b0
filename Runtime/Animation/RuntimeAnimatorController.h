#pragma once
// The base of the assets an Animator runs. It keeps two user lists: the objects that depend on
// the controller (Animators, override controllers), which hear "OnDidModifyAnimatorController"
// when it changes and before it goes away, and the links to the clips it uses, through which it
// hears of their changes. Destroying it tells its users first and then unlinks both lists, so no
// user keeps a link to a destroyed controller. Abstract; main thread.
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/UserList.h"

extern MessageDefinition kDidModifyAnimatorController;

class RuntimeAnimatorController : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
public:
    RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    void CleanupBeforeDestroy() override;

    // Sends the message to every user.
    void NotifyUsers(const MessageDefinition& message);
    void AddUser(UserList& user) { m_UserList.AddUser(user); }
    void AddUser(UserListLink& user) { m_UserList.AddUser(user); }
    UserList& GetUserList() { return m_UserList; }
    UserList& GetClipDependencies() { return m_DependencyList; }

protected:
    UserList m_UserList;
    UserList m_DependencyList;
};
