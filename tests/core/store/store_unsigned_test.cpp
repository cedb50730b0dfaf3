// A store without catalogue keys (the default build, and the tests') fetches, loads, checks
// and installs as before: nothing signed is asked for and no package is held.
#include "core/store/store.h"
#include "platform/folders.h"
#include "support/catalogue_server.h"
#include "support/sandbox.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace quenvo {
namespace {

class UnsignedStoreTest : public test::SandboxTest {};

TEST_F(UnsignedStoreTest, TheCatalogueAndItsListAreUsedAsFetched) {
    test::CatalogueServer server;
    server.body = "{\"Sistema\":{}}";
    Store store(FolderStorePlace(std::getenv("QUENVO_CATALOG_URL"),
                                 sandbox.path() + platform::pathSeparator(),
                                 sandbox.path("state.json")),
                {});
    ASSERT_FALSE(store.catalogueSigned());
    const std::string path = sandbox.path("bdzal12.json");
    ASSERT_EQ(store.catalogPath(), path);
    store.fetch();
    EXPECT_EQ(test::ReadFile(path), server.body);
    EXPECT_EQ(store.trust().catalogueToLoad(path), path);

    const auto list = store.trust().startSha256List(store.catalogUrl(), path, sandbox.path() + "/");
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->Mandatory());
    EXPECT_TRUE(list->Wait({}));

    const install::InstallOperations operations =
        store.trust().installOperations(install::InstallOperations{});
    EXPECT_FALSE(operations.useVerified);
    EXPECT_FALSE(operations.extractSetup);
}

} // namespace
} // namespace quenvo
