// The animator controller base keeps its dependants as the avatar does: its users hear
// "OnDidModifyAnimatorController" before it goes, then both of its lists are unlinked.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace
{
// The least controller: the base's user lists, nothing of its own.
class PlainController : public RuntimeAnimatorController
{
    ZELKO_DECLARE_OBJECT_CLASS(PlainController, RuntimeAnimatorController)
public:
    PlainController(MemLabelId label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
};
RTTI PlainController::s_TypeRecord;
void PlainController::RegisterClass() { RegisterObjectClassOf<PlainController>("PlainController", "", "Tests", 910601, kClassFlagNone); }
const TestClassRegistration s_RegisterPlainController(&PlainController::RegisterClass);

std::vector<Object*> s_Receivers;
// Length of the controller's user list at the moment of each message, in step with s_Receivers.
std::vector<size_t> s_UsersAtMessage;
// The controller whose list the handler measures; it must be set before a message arrives, since
// the handler dereferences it unchecked.
PlainController* s_Heard = nullptr;
void RecordModifiedController(Object* receiver, int32_t, MessageData*)
{
    s_Receivers.push_back(receiver);
    s_UsersAtMessage.push_back(s_Heard->GetUserList().size());
}

// Avatars stand in for the users: they hear the controller's message for the test's length.
struct UsersHearControllers
{
    UsersHearControllers() { Set(&RecordModifiedController); }
    ~UsersHearControllers() { Set(nullptr); }
    static void Set(MessageHandler handler)
    {
        GetMessageDispatchTable().AddHandler(*Avatar::GetTypeStatic(), kDidModifyAnimatorController, handler, nullptr);
        // The table is rebuilt after either change, on installing as well as on clearing.
        GetMessageDispatchTable().Build();
    }
};
} // namespace

TEST(ControllerUserLists, DestroyingAControllerTellsBothUsersBeforeItUnlinksThemAndItsClips)
{
    EXPECT_EQ(FindTypeByName("RuntimeAnimatorController")->factory, nullptr) << "the base is abstract";
    UsersHearControllers hearing;
    PlainController* controller = CreateObject<PlainController>();
    Avatar* first = CreateObject<Avatar>();
    Avatar* second = CreateObject<Avatar>();
    Avatar* clip = CreateObject<Avatar>();
    // The link shows in both lists: the controller counts the avatar, and the avatar's own list
    // returns to 0 once the controller is gone.
    controller->AddUser(first->GetUserList());
    controller->AddUser(second->GetUserList());
    // Here the roles are reversed: the controller is the user, and its clip dependency list holds
    // its end of the link.
    clip->AddUser(controller->GetClipDependencies());
    // The recordings are file-wide, so leftovers from an earlier run would break the exact
    // comparisons below.
    s_Receivers.clear();
    s_UsersAtMessage.clear();
    s_Heard = controller;
    DeleteObject(controller);
    // The controller no longer exists, so the pointer is dropped before anything else could read
    // through it.
    s_Heard = nullptr;
    EXPECT_EQ(s_Receivers, (std::vector<Object*>{second, first})) << "the last user first";
    // Unlinking each user right after its message would have recorded 2 and then 1.
    EXPECT_EQ(s_UsersAtMessage, (std::vector<size_t>{2, 2})) << "both still linked while they hear it";
    EXPECT_EQ(first->GetUserList().size(), 0u);
    EXPECT_EQ(second->GetUserList().size(), 0u);
    EXPECT_EQ(clip->GetUserList().size(), 0u) << "the clip link goes too";
    for (Avatar* avatar : {first, second, clip})
        DeleteObject(avatar);
}
