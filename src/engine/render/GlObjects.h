/*
 * Wraps the id of a GL object in a move-only type, so that ownership passes from handle to handle
 * and is not copied. The delete function is a template argument, which makes a buffer handle and a
 * texture handle unrelated types though both hold a GLuint. The Make functions generate an id and
 * pass it straight into a handle; destruction and move assignment both give it up through Reset.
 * Id 0 stands for an empty handle throughout.
 */
#pragma once
// Owning handles of GL ES objects (buffers, textures, programs, shaders, framebuffers, renderbuffers,
// vertex arrays). Each deletes its object when it goes; the context must be current then, which the
// render service arranges by destroying its GL state before the context.

#include <GLES3/gl3.h>

#include <utility>

namespace skiff::engine::gl {

template <void (*Delete)(GLuint)>
class Handle {
public:
    Handle() = default;
    explicit Handle(GLuint id) : mId(id) {}
    ~Handle() { Reset(); }
    // The source is left at 0, so its destructor deletes nothing.
    Handle(Handle&& other) noexcept : mId(std::exchange(other.mId, 0)) {}
    Handle& operator=(Handle&& other) noexcept {
        // Without this test, assigning a handle to itself would delete the object and leave the
        // handle empty.
        if (this != &other) {
            Reset();
            mId = std::exchange(other.mId, 0);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    GLuint Id() const { return mId; }
    explicit operator bool() const { return mId != 0; }
    // Setting the id to 0 makes a repeated call harmless: a Reset followed by the destructor
    // deletes once.
    void Reset() {
        if (mId != 0) Delete(mId);
        mId = 0;
    }

private:
    GLuint mId = 0;
};

// The plural GL calls take a count and an array, so these adapters give them the one-id signature
// the template parameter needs.
inline void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
inline void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
inline void DeleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
inline void DeleteRenderbuffer(GLuint id) { glDeleteRenderbuffers(1, &id); }
inline void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
inline void DeleteProgram(GLuint id) { glDeleteProgram(id); }
inline void DeleteShader(GLuint id) { glDeleteShader(id); }

using Buffer = Handle<DeleteBuffer>;
using TextureObject = Handle<DeleteTexture>;
using Framebuffer = Handle<DeleteFramebuffer>;
using Renderbuffer = Handle<DeleteRenderbuffer>;
using VertexArray = Handle<DeleteVertexArray>;
using Program = Handle<DeleteProgram>;
using ShaderObject = Handle<DeleteShader>;

inline Buffer MakeBuffer() {
    GLuint id = 0;
    glGenBuffers(1, &id);
    return Buffer(id);
}
inline TextureObject MakeTexture() {
    GLuint id = 0;
    glGenTextures(1, &id);
    return TextureObject(id);
}
inline Framebuffer MakeFramebuffer() {
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    return Framebuffer(id);
}
inline Renderbuffer MakeRenderbuffer() {
    GLuint id = 0;
    glGenRenderbuffers(1, &id);
    return Renderbuffer(id);
}
inline VertexArray MakeVertexArray() {
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    return VertexArray(id);
}

} // namespace skiff::engine::gl
