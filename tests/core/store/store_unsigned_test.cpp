// A build without catalogue keys (the default, and the tests') fetches, loads, checks and
// installs as before: nothing signed is asked for and no package is held.
#include "catalogue/catalogue_trust_host.h"
#include "support/catalogue_server.h"
#include "support/sandbox.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace quenvo {
namespace {

class UnsignedBuildTest : public test::SandboxTest {};

TEST_F(UnsignedBuildTest, TheCatalogueAndItsListAreUsedAsFetched) {
    if (CatalogueSigned()) {
        GTEST_SKIP() << "this build trusts catalogue keys";
    }
    test::CatalogueServer server;
    server.body = "{\"Sistema\":{}}";
    const std::string path = sandbox.path("bdzal12.json");
    FetchStoreCatalogue(std::getenv("QUENVO_CATALOG_URL"), path);
    EXPECT_EQ(test::ReadFile(path), server.body);
    EXPECT_EQ(CatalogueToLoad(path), path);

    const auto list = StartSha256List(std::getenv("QUENVO_CATALOG_URL"), path);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->Mandatory());
    EXPECT_TRUE(list->Wait({}));

    const install::InstallOperations operations =
        StoreInstallOperations(install::InstallOperations{});
    EXPECT_FALSE(operations.useVerified);
    EXPECT_FALSE(operations.extractSetup);
}

} // namespace
} // namespace quenvo
