#pragma once
#include "Runtime/Utilities/CoreString.h"

// The interfaces XR providers implement, and the null providers that stand in when no plug-in
// supplies one: every question gets an empty answer. Engine statics; nothing calls them here.
class IZelkoXRCameraProvider
{
public:
    virtual bool GetFrame() = 0;
    virtual void SetCameraEnabled() = 0;
    virtual bool GetProjection() = 0;
    virtual ~IZelkoXRCameraProvider() {}
};

class IXRExampleProvider
{
public:
    virtual void Update() = 0;
    virtual ~IXRExampleProvider() {}
    virtual core::string GetName() = 0;
};

class IZelkoXRInputProvider
{
public:
    virtual void Update() = 0;
    virtual int GetDeviceCount() = 0;
    virtual int GetDeviceState() = 0;
    virtual ~IZelkoXRInputProvider() {}
};

class DefaultXRCameraProvider : public IZelkoXRCameraProvider
{
public:
    bool GetFrame() override { return false; }
    void SetCameraEnabled() override {}
    bool GetProjection() override { return false; }
};

class DefaultXRExampleProvider : public IXRExampleProvider
{
public:
    void Update() override {}
    core::string GetName() override { return core::string(); }
};

class DefaultXRInputProvider : public IZelkoXRInputProvider
{
public:
    void Update() override {}
    int GetDeviceCount() override { return 0; }
    int GetDeviceState() override { return 0; }
};

DefaultXRCameraProvider& GetDefaultXRCameraProvider();
DefaultXRExampleProvider& GetDefaultXRExampleProvider();
DefaultXRInputProvider& GetDefaultXRInputProvider();
