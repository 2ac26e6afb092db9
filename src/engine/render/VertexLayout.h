#pragma once
// The vertex layout every draw uses: the shader interface's attribute slots pointed at the fields of
// RenderVertex.

namespace skiff::engine {

// Sets the attributes of the bound vertex array to read RenderVertex records from the bound array buffer.
void BindRenderVertexLayout();

} // namespace skiff::engine
