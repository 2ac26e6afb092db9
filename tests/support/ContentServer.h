#pragma once
// The content server as tests use it: started at once on 127.0.0.1 with a port the system picks,
// serving a scratch folder of its own (removed afterwards) beneath its in-memory files, with short
// stall limits so fault tests end quickly. Faults and the request log are those of tools::ContentServer.

#include "support/ScratchFolder.h"
#include "tools/ContentServer.h"

#include <string_view>

namespace skiff::test {

using tools::Fault;
using tools::FaultKind;
using tools::ServedRequest;

class ContentServer : public tools::ContentServer {
public:
    // A server that fails to start fails the running test.
    ContentServer();
    ~ContentServer() override;

    // Writes a file into the served folder (creating its folders), so it is served from disk.
    void WriteFile(std::string_view path, std::string_view bytes) const;
    const ScratchFolder& Folder() const { return mFolder; }

private:
    ScratchFolder mFolder;
};

} // namespace skiff::test
