// Test content servers: one per test, on loopback, over a scratch folder.
#include "support/ContentServer.h"

#include <gtest/gtest.h>

namespace skiff::test {

ContentServer::ContentServer() {
    SetRoot(mFolder.Path());
    SetStallLimit(std::chrono::seconds(5));
    auto started = Start(0, "127.0.0.1");
    if (!started) ADD_FAILURE() << started.ErrorText();
}

ContentServer::~ContentServer() {
    // Stop before the folder goes, so no answer reads a half-removed tree.
    Stop();
}

void ContentServer::WriteFile(std::string_view path, std::string_view bytes) const { mFolder.Write(path, bytes); }

} // namespace skiff::test
