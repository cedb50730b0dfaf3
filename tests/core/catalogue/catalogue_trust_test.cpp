// The trust check with keys that openssl makes for each test.
#include "core/catalogue/catalogue_trust.h"
#include "support/sandbox.h"
#include "support/signing_key.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

// A fixed "now" in seconds, so expiry is checked against known numbers.
constexpr std::int64_t kNow = 1800000000;

// Three keys: two the store trusts and one it does not.
class CatalogueTrustTest : public test::SandboxTest {
  protected:
    // Builds a set whose index lists the size and SHA-256 of the catalogue and of the sums list,
    // serialises the index, and signs that text with the key. Tests then break single parts of the
    // result.
    SignedCatalogueFiles publish(const test::SigningKey& key, std::int64_t serial,
                                 std::int64_t expiresAt) const {
        SignedCatalogueFiles files;
        files.Catalogue = std::string("{\"Sistema\":{}}");
        // One sums line: 64 hex zeros, two spaces, then a file name.
        files.Sums = std::string(64, '0') + "  setup.exe\n";
        SignedIndex index;
        index.Serial = serial;
        index.ExpiresAt = expiresAt;
        index.Files[kCatalogueFileName] = {static_cast<std::int64_t>(files.Catalogue->size()),
                                           Sha256Hex(*files.Catalogue)};
        index.Files[kSha256ListFileName] = {static_cast<std::int64_t>(files.Sums->size()),
                                            Sha256Hex(*files.Sums)};
        files.Index = SignedIndexJson(index);
        files.Signature = key.sign(*files.Index);
        return files;
    }

    test::SigningKey current{sandbox.root() / "keys", "current"};
    test::SigningKey next{sandbox.root() / "keys", "next"};
    test::SigningKey stranger{sandbox.root() / "keys", "stranger"};
};

// A serial equal to the minimum (3 and 3) is accepted, and either trusted key verifies.
TEST_F(CatalogueTrustTest, EitherTrustedKeyVerifiesSoAKeyCanBeRotated) {
    const CatalogueKeys keys = {current.publicKey(), next.publicKey()};
    for (const test::SigningKey* key : {&current, &next}) {
        const CatalogueTrustCheck check =
            CheckSignedCatalogue(publish(*key, 3, kNow + 60), keys, kNow, 3);
        EXPECT_TRUE(check.accepted()) << CatalogueRefusalText(check.Refusal);
        ASSERT_TRUE(check.Index);
        EXPECT_EQ(check.Index->Serial, 3);
    }
}

TEST_F(CatalogueTrustTest, EachRefusalIsNamed) {
    const CatalogueKeys keys = {current.publicKey(), next.publicKey()};
    struct Case {
        const char* what;
        SignedCatalogueFiles files;
        CatalogueRefusal refusal;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"another key", publish(stranger, 5, kNow + 60), CatalogueRefusal::BadSignature});
    Case noSignature{"no signature", publish(current, 5, kNow + 60), CatalogueRefusal::NoSignature};
    // A missing signature and a missing index are both reported as NoSignature.
    noSignature.files.Signature.reset();
    cases.push_back(noSignature);
    Case noIndex{"no index", publish(current, 5, kNow + 60), CatalogueRefusal::NoSignature};
    noIndex.files.Index.reset();
    cases.push_back(noIndex);
    Case tamperedIndex{"tampered index", publish(current, 5, kNow + 60),
                       CatalogueRefusal::BadSignature};
    // Replaces the 11 characters of "serial": 5 after signing, so the signature no longer matches
    // the index.
    tamperedIndex.files.Index->replace(tamperedIndex.files.Index->find("\"serial\": 5"), 11,
                                       "\"serial\": 9");
    cases.push_back(tamperedIndex);
    Case garbage{"signed garbage", publish(current, 5, kNow + 60), CatalogueRefusal::Unreadable};
    // A valid signature over an index with no usable content is reported as Unreadable, not as a
    // signature fault.
    garbage.files.Index = "{}";
    garbage.files.Signature = current.sign("{}");
    cases.push_back(garbage);
    // An index whose expiry equals the current time counts as already expired.
    cases.push_back({"expired", publish(current, 5, kNow), CatalogueRefusal::Expired});
    // Serial 4 is below the minimum of 5 passed to the check.
    cases.push_back({"rolled back", publish(current, 4, kNow + 60), CatalogueRefusal::RolledBack});
    Case catalogue{"tampered catalogue", publish(current, 5, kNow + 60),
                   CatalogueRefusal::CatalogueDiffers};
    (*catalogue.files.Catalogue)[2] = 'X';
    cases.push_back(catalogue);
    Case missingCatalogue{"missing catalogue", publish(current, 5, kNow + 60),
                          CatalogueRefusal::CatalogueDiffers};
    missingCatalogue.files.Catalogue.reset();
    cases.push_back(missingCatalogue);
    Case sums{"tampered list", publish(current, 5, kNow + 60), CatalogueRefusal::SumsDiffer};
    *sums.files.Sums += std::string(64, '1') + "  other.exe\n";
    cases.push_back(sums);

    for (const Case& c : cases) {
        const CatalogueTrustCheck check = CheckSignedCatalogue(c.files, keys, kNow, 5);
        EXPECT_EQ(check.Refusal, c.refusal) << c.what;
        EXPECT_FALSE(CatalogueRefusalText(check.Refusal).empty()) << c.what;
    }
    // With an empty key list, even a correctly signed set fails as BadSignature.
    EXPECT_EQ(CheckSignedCatalogue(publish(current, 5, kNow + 60), {}, kNow, 5).Refusal,
              CatalogueRefusal::BadSignature)
        << "no key, no trust";
}

} // namespace
} // namespace quenvo
