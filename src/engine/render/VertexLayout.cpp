// RenderVertex's fields as the shader interface's attributes.
#include "engine/render/VertexLayout.h"

#include "engine/render/DrawList.h"
#include "engine/render/ShaderInterface.h"

#include <GLES3/gl3.h>

#include <cstddef>

namespace skiff::engine {

// Describes RenderVertex to GL field by field, through one helper that enables a slot and points
// it at the field's offset within the record.
void BindRenderVertexLayout() {
    using namespace shader_interface;
    auto attribute = [](int slot, int size, GLenum type, bool normalized, size_t offset) {
        glEnableVertexAttribArray(static_cast<GLuint>(slot));
        // With an array buffer bound, GL takes the last argument as a byte offset into that
        // buffer, not as an address; the stride steps one whole record per vertex.
        glVertexAttribPointer(static_cast<GLuint>(slot), size, type, normalized ? GL_TRUE : GL_FALSE,
                              sizeof(RenderVertex), reinterpret_cast<const void*>(offset));
    };
    attribute(POSITION, 3, GL_FLOAT, false, offsetof(RenderVertex, position));
    // Normalized, so a colour byte of 255 reaches the shader as 1.0.
    attribute(COLOR, 4, GL_UNSIGNED_BYTE, true, offsetof(RenderVertex, color));
    attribute(UV0, 2, GL_FLOAT, false, offsetof(RenderVertex, uv0));
    attribute(UV1, 2, GL_FLOAT, false, offsetof(RenderVertex, uv1));
    attribute(UV2, 2, GL_FLOAT, false, offsetof(RenderVertex, uv2));
    attribute(UV3, 2, GL_FLOAT, false, offsetof(RenderVertex, uv3));
    attribute(NORMAL, 3, GL_FLOAT, false, offsetof(RenderVertex, normal));
    attribute(TANGENT, 4, GL_FLOAT, false, offsetof(RenderVertex, tangent));
}

} // namespace skiff::engine
