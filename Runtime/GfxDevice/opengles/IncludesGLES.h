#pragma once
// The OpenGL ES 3.2 and extension headers without their function prototypes: the engine reaches GL
// only through the API layer's entry-point table, so no code may call a GL function by name.
// (Tests that call GL directly include the headers with their prototypes first.)
#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

// Desktop GL values the ES headers lack.
#define GL_STEREO 0x0C33
#define GL_MAX_TRANSFORM_FEEDBACK_BUFFERS 0x8E70
#define GL_ALPHA8 0x803C
#define GL_ALPHA16 0x803E
#define GL_CLEAR 0x1500
#define GL_AND 0x1501
#define GL_AND_REVERSE 0x1502
#define GL_COPY 0x1503
#define GL_AND_INVERTED 0x1504
#define GL_NOOP 0x1505
#define GL_XOR 0x1506
#define GL_OR 0x1507
#define GL_NOR 0x1508
#define GL_EQUIV 0x1509
#define GL_OR_REVERSE 0x150B
#define GL_COPY_INVERTED 0x150C
#define GL_OR_INVERTED 0x150D
#define GL_NAND 0x150E
#define GL_SET 0x150F

// Entry points of desktop GL that no ES header declares.
typedef void(GL_APIENTRYP GLESTexImage2DMultisampleProc)(GLenum target, GLsizei samples, GLenum internalformat,
                                                         GLsizei width, GLsizei height, GLboolean fixedsamplelocations);
typedef void(GL_APIENTRYP GLESGetTextureParameterivProc)(GLuint texture, GLenum pname, GLint* params);
typedef void(GL_APIENTRYP GLESGetTextureLevelParameterivProc)(GLuint texture, GLint level, GLenum pname, GLint* params);
typedef void(GL_APIENTRYP GLESDrawBufferProc)(GLenum buffer);
typedef void(GL_APIENTRYP GLESClearDepthProc)(double depth);
