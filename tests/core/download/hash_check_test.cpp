/*
 * Runs CheckFileSum over a table of cases, each giving a sum list, a mandatory flag and the sum
 * that reading the file yields, and checks the outcome's verdict, check kind, note and refusal
 * text. The file reader is passed as a callback, so each case also records whether the file was
 * read at all. The same table is run for a POSIX path, a Windows path and a bare name, so the
 * lookup must go by the file's name alone.
 */
#include "core/download/hash_check.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quenvo {
namespace {

// What the worker's tests cannot see: the log's verdict of each outcome, that the file is
// read only when the list names it, and that a sum that cannot be had decides nothing.
TEST(HashCheckTableTest, TheVerdictTheLogAndWhenTheFileIsRead) {
    using Kind = HashCheckOutcome::Kind;
    const std::string right(64, 'a');
    // Differs from `right` from its first character, so the two twelve-character prefixes quoted
    // in the mismatch refusal differ.
    const std::string wrong = "0123456789" + std::string(54, 'b');
    // The refusal quotes the listed (expected) sum first and the computed (obtained) sum second,
    // each cut to twelve characters and an ellipsis.
    const std::string mismatch =
        "El archivo descargado no coincide con la suma SHA-256 del catálogo (esperada " +
        wrong.substr(0, 12) + "…, obtenida " + right.substr(0, 12) + "…)";
    struct Case {
        const char* what;
        std::string list;
        bool mandatory;
        std::optional<std::string> sum; // what reading the file gives
        Kind result;
        SumCheck check;
        std::string note;
        std::string refusal;
        bool read;
    };
    const Case cases[] = {
        {"matched", right + "  app.exe\n", false, right, Kind::Kept, SumCheck::Matched,
         kSumVerifiedNote, "", true},
        {"matched, mandatory", right + "  app.exe\n", true, right, Kind::Kept, SumCheck::Matched,
         kSumVerifiedNote, "", true},
        {"not named", right + "  other.exe\n", false, right, Kind::Kept, SumCheck::NotListed, "",
         "", false},
        {"not named, mandatory", right + "  other.exe\n", true, right, Kind::Refused,
         SumCheck::NotListed, "", kNotInSignedListRefusal, false},
        {"other sum", wrong + "  app.exe\n", false, right, Kind::Refused, SumCheck::Refused, "",
         mismatch, true},
        {"contradicted", right + "  app.exe\n" + wrong + "  app.exe\n", false, right, Kind::Refused,
         SumCheck::Refused, "",
         "La lista de sumas SHA-256 del catálogo se contradice para este archivo", true},
        {"unreadable", right + "  app.exe\n", true, std::nullopt, Kind::Unhashed,
         SumCheck::NotChecked, "", "", true},
    };
    // Every case expects the same outcome under each path form, so only the final name, app.exe,
    // may decide the listing.
    for (const char* path : {"/tmp/filesdw_007/app.exe", "C:\\filesdw_007\\app.exe", "app.exe"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(path) + ": " + c.what);
            bool read = false;
            const HashCheckOutcome outcome =
                CheckFileSum(path, Sha256List::Parse(c.list), c.mandatory, [&] {
                    read = true;
                    return c.sum;
                });
            EXPECT_EQ(outcome.result, c.result);
            EXPECT_EQ(outcome.check, c.check);
            EXPECT_EQ(outcome.note, c.note);
            EXPECT_EQ(outcome.refusal, c.refusal);
            // Both "not named" cases expect false: a list that lacks the name settles the outcome
            // before the file is hashed.
            EXPECT_EQ(read, c.read);
        }
    }
}

} // namespace
} // namespace quenvo
