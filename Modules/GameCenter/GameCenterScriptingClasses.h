/*
 * Keeps the module's managed names in one list, GAME_CENTER_SCRIPTING_CLASSES, which applies the
 * macro it is given to each row. The declaration below and the definition in the source file are
 * both handed this same list, so a row is added or removed in one place. Code then reads an entry
 * by its member name, as the module's registration reads gameCenterPlatform to give the class to
 * the platform's bridge.
 */
#pragma once
// Managed classes and methods of the leaderboard and achievement module ("ZelkoEngine.GameCenterModule.dll"): the platform
// class whose static methods receive the service's answers, and the data classes of its arrays.
// Looked up by name once per scripting start (see ScriptingClassRecord.h); entries in this order,
// a null entry is a failed lookup.
#include "Runtime/Scripting/ScriptingClassRecord.h"

// A row gives the member name, the kind of lookup, the namespace, the class and the method. Class
// rows use ClassLogged and pass nullptr for the method; method rows use MethodLogged and repeat
// the class they belong to, so gameCenterPlatform_SetUser stands for the method SetUser of
// GameCenterPlatform. The names are plain strings that the compiler cannot check against the
// managed code, so a rename there has to be repeated here. Each row but the last ends in a
// backslash; a row added at the end needs one put on the row before it.
#define GAME_CENTER_SCRIPTING_CLASSES(ENTRY) \
    ENTRY(gameCenterPlatform, ClassLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", nullptr) \
    ENTRY(gameCenterPlatform_AchievementCallbackWrapper, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AchievementCallbackWrapper") \
    ENTRY(gameCenterPlatform_AuthenticateCallbackWrapper, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AuthenticateCallbackWrapper") \
    ENTRY(gameCenterPlatform_ClearAchievementDescriptions, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearAchievementDescriptions") \
    ENTRY(gameCenterPlatform_ClearFriends, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends") \
    ENTRY(gameCenterPlatform_ClearUsers, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers") \
    ENTRY(gameCenterPlatform_LeaderboardCallbackWrapper, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "LeaderboardCallbackWrapper") \
    ENTRY(gameCenterPlatform_PopulateLocalUser, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser") \
    ENTRY(gameCenterPlatform_ProgressCallbackWrapper, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ProgressCallbackWrapper") \
    ENTRY(gameCenterPlatform_SafeSetUserImage, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage") \
    ENTRY(gameCenterPlatform_ScoreCallbackWrapper, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreCallbackWrapper") \
    ENTRY(gameCenterPlatform_ScoreLoaderCallbackWrapper, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreLoaderCallbackWrapper") \
    ENTRY(gameCenterPlatform_SetAchievementDescription, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescription") \
    ENTRY(gameCenterPlatform_SetAchievementDescriptionImage, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescriptionImage") \
    ENTRY(gameCenterPlatform_SetFriendImage, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage") \
    ENTRY(gameCenterPlatform_SetFriends, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends") \
    ENTRY(gameCenterPlatform_SetUser, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser") \
    ENTRY(gameCenterPlatform_SetUserImage, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage") \
    ENTRY(gameCenterPlatform_TriggerAchievementDescriptionCallback, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerAchievementDescriptionCallback") \
    ENTRY(gameCenterPlatform_TriggerFriendsCallbackWrapper, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerFriendsCallbackWrapper") \
    ENTRY(gameCenterPlatform_TriggerResetAchievementCallback, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerResetAchievementCallback") \
    ENTRY(gameCenterPlatform_TriggerUsersCallbackWrapper, MethodLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerUsersCallbackWrapper") \
    ENTRY(gcAchievementData, ClassLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GcAchievementData", nullptr) \
    ENTRY(gcAchievementDescriptionData, ClassLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", nullptr) \
    ENTRY(gcScoreData, ClassLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GcScoreData", nullptr) \
    ENTRY(gcUserProfileData, ClassLogged, "ZelkoEngine.SocialPlatforms.GameCenter", "GcUserProfileData", nullptr)

// Hands the list to the declaring macro under the record's name. The source file must pass the
// same name and the same list to the defining macro, or the two would describe different records.
ZELKO_DECLARE_SCRIPTING_CLASS_RECORD(GameCenterScriptingClasses, GAME_CENTER_SCRIPTING_CLASSES)
