/*
 * Names each GL entry point once, as a row of a macro, and builds from those rows both a struct of
 * typed function pointers and the code that fills them. The pointers start out null; Load then
 * asks the caller's look-up function for each symbol, and either succeeds or returns one error for
 * everything it did not find. GpuMesh and GpuProgram keep a reference to a GlApi and make their GL
 * calls through its members, so it must be loaded before the first of them is built. It must also
 * outlive them, because their destructors call through it to free their GL objects.
 */
#pragma once
// The OpenGL 3.3 core functions the front end calls, loaded at run time from the
// context (no loader library). The same subset exists in OpenGL ES 3.0 / WebGL2.
#include <GL/glcorearb.h>

#include <string>

#include "platform/base/Result.h"

namespace hue {

// Each row gives the pointer type from glcorearb.h, the member's name and the symbol to look up;
// the macro passed as X decides what a row turns into. To add a function, add one row: the
// declaration and the look-up both follow from it. Every row but the last needs its closing
// backslash, or the list ends early. A row is also a requirement, since Load fails when a single
// symbol is missing, so a function that ES 3.0 lacks would stop a context of that kind from
// loading at all. The type must match the symbol, because Load casts the address without a check.
#define HUE_GL_FUNCTIONS(X)                                                                  \
  X(PFNGLGETSTRINGPROC, GetString, glGetString)                                              \
  X(PFNGLGETERRORPROC, GetError, glGetError)                                                 \
  X(PFNGLGETINTEGERVPROC, GetIntegerv, glGetIntegerv)                                        \
  X(PFNGLVIEWPORTPROC, Viewport, glViewport)                                                 \
  X(PFNGLSCISSORPROC, Scissor, glScissor)                                                    \
  X(PFNGLCLEARCOLORPROC, ClearColor, glClearColor)                                           \
  X(PFNGLCLEARPROC, Clear, glClear)                                                          \
  X(PFNGLENABLEPROC, Enable, glEnable)                                                       \
  X(PFNGLDISABLEPROC, Disable, glDisable)                                                    \
  X(PFNGLBLENDFUNCPROC, BlendFunc, glBlendFunc)                                              \
  X(PFNGLDEPTHMASKPROC, DepthMask, glDepthMask)                                              \
  X(PFNGLDEPTHFUNCPROC, DepthFunc, glDepthFunc)                                              \
  X(PFNGLCULLFACEPROC, CullFace, glCullFace)                                                 \
  X(PFNGLFRONTFACEPROC, FrontFace, glFrontFace)                                              \
  X(PFNGLREADPIXELSPROC, ReadPixels, glReadPixels)                                           \
  X(PFNGLREADBUFFERPROC, ReadBuffer, glReadBuffer)                                           \
  X(PFNGLPIXELSTOREIPROC, PixelStorei, glPixelStorei)                                        \
  X(PFNGLFINISHPROC, Finish, glFinish)                                                       \
  X(PFNGLCREATESHADERPROC, CreateShader, glCreateShader)                                     \
  X(PFNGLSHADERSOURCEPROC, ShaderSource, glShaderSource)                                     \
  X(PFNGLCOMPILESHADERPROC, CompileShader, glCompileShader)                                  \
  X(PFNGLGETSHADERIVPROC, GetShaderiv, glGetShaderiv)                                        \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, glGetShaderInfoLog)                         \
  X(PFNGLDELETESHADERPROC, DeleteShader, glDeleteShader)                                     \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram, glCreateProgram)                                  \
  X(PFNGLATTACHSHADERPROC, AttachShader, glAttachShader)                                     \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation, glBindAttribLocation)                   \
  X(PFNGLLINKPROGRAMPROC, LinkProgram, glLinkProgram)                                        \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv, glGetProgramiv)                                     \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, glGetProgramInfoLog)                      \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram, glDeleteProgram)                                  \
  X(PFNGLUSEPROGRAMPROC, UseProgram, glUseProgram)                                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, glGetUniformLocation)                   \
  X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform, glGetActiveUniform)                         \
  X(PFNGLUNIFORM2FPROC, Uniform2f, glUniform2f)                                              \
  X(PFNGLUNIFORM1IPROC, Uniform1i, glUniform1i)                                              \
  X(PFNGLUNIFORM1FPROC, Uniform1f, glUniform1f)                                              \
  X(PFNGLUNIFORM3FPROC, Uniform3f, glUniform3f)                                              \
  X(PFNGLUNIFORM4FPROC, Uniform4f, glUniform4f)                                              \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv, glUniformMatrix4fv)                         \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays, glGenVertexArrays)                            \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray, glBindVertexArray)                            \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays, glDeleteVertexArrays)                   \
  X(PFNGLGENBUFFERSPROC, GenBuffers, glGenBuffers)                                           \
  X(PFNGLBINDBUFFERPROC, BindBuffer, glBindBuffer)                                           \
  X(PFNGLBUFFERDATAPROC, BufferData, glBufferData)                                           \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, glDeleteBuffers)                                  \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, glEnableVertexAttribArray)    \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray, glDisableVertexAttribArray) \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, glVertexAttribPointer)                \
  X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f, glVertexAttrib4f)                               \
  X(PFNGLDRAWELEMENTSPROC, DrawElements, glDrawElements)                                     \
  X(PFNGLDRAWARRAYSPROC, DrawArrays, glDrawArrays)                                           \
  X(PFNGLGENTEXTURESPROC, GenTextures, glGenTextures)                                        \
  X(PFNGLBINDTEXTUREPROC, BindTexture, glBindTexture)                                        \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D, glTexImage2D)                                           \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D, glTexSubImage2D)                                  \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri, glTexParameteri)                                  \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture, glActiveTexture)                                  \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures, glDeleteTextures)                               \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, glGenFramebuffers)                            \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, glBindFramebuffer)                            \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, glDeleteFramebuffers)                   \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, glCheckFramebufferStatus)       \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, glGenRenderbuffers)                         \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, glBindRenderbuffer)                         \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage, glRenderbufferStorage)                \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, glFramebufferRenderbuffer)    \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D, glFramebufferTexture2D)             \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, glDeleteRenderbuffers)

// One table per context; every pointer is set once Load succeeds.
struct GlApi {
// Turns a row into a data member: the Clear row becomes "PFNGLCLEARPROC Clear = nullptr;", so
// callers write gl.Clear(mask) where plain GL has glClear(mask). The symbol is not used in this
// expansion, but the parameter has to be there because rows pass three arguments. Until Load has
// run, a call through a member is a call through a null pointer. After a failed Load the members
// that were found are set and the missing ones are null, so the table is not to be used then.
#define HUE_GL_DECLARE(type, member, symbol) type member = nullptr;
  // Expands to one member per row, in row order. Because the members come from the same rows that
  // Load walks, a pointer cannot be declared here and forgotten there, and calling a function that
  // has no row fails to compile instead of failing at run time. The helper macro is undefined
  // straight afterwards, so it does not reach the files that include this header.
  HUE_GL_FUNCTIONS(HUE_GL_DECLARE)
#undef HUE_GL_DECLARE

  // Looks every function up through `getProc` (SDL_GL_GetProcAddress for the window).
  // The error names the functions that are missing.
  Status Load(void* (*getProc)(const char*));
};

}  // namespace hue
