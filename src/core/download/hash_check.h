// The SHA-256 check of a finished download against the run's hash list: what the list says
// about the file, and whether the file is kept. Plain functions of their arguments; the
// download worker calls them on its own thread.
#pragma once

#include "core/download/sha256_list.h"
#include "core/log/run_log_lines.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quenvo {

// The check note of a file that the list vouched for.
inline constexpr const char* kSumVerifiedNote = "Suma SHA-256 verificada";
// The refusal of a file that a mandatory (signed) list does not name.
inline constexpr const char* kNotInSignedListRefusal =
    "El archivo no figura en la lista firmada de sumas SHA-256 del catálogo: no se instala";

// The name under which the list knows a target file: its path after the last '/' or '\'.
std::string ListedName(std::string_view filePath);

struct HashCheckOutcome {
    enum class Kind {
        Kept,    // the sums agree, or a list that is not mandatory does not name the file
        Refused, // `refusal` says why; the file must not stay for a later run to resume on
        Unhashed // the file's sum could not be had; nothing was decided
    };
    Kind result = Kind::Unhashed;
    // What the run's log says about the check.
    SumCheck check = SumCheck::NotChecked;
    // kSumVerifiedNote when the list vouched for the file, else empty.
    std::string note;
    std::string refusal;
};

// Checks the file at `filePath` against `list`. `fileSum` gives the file's SHA-256 as 64
// lower-case hex digits, or nothing when it cannot be had; it is asked only when the list
// names the file, so that an unnamed file is never read again for nothing.
HashCheckOutcome CheckFileSum(std::string_view filePath, const Sha256List& list, bool mandatory,
                              const std::function<std::optional<std::string>()>& fileSum);

} // namespace quenvo
