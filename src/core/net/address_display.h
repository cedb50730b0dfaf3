// Addresses as a person or a log may see them: an address can carry a user name and a
// password ("https://user:secret@host/..."), which must not reach a run log, a report, a
// console line or a message box. Plain functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>

namespace quenvo::net {

// `address` without the user information of its authority: "scheme://user:pass@host/x"
// gives "scheme://host/x"; a user name alone goes too. The authority ends at the first
// "/", "?" or "#", so an "@" in the path, the query or the fragment stays, and a bracketed
// IPv6 host is kept whole. Text without "scheme://" (a folder, a file) comes back as it is.
std::string WithoutUserInfo(std::string_view address);

// Every address inside `text` (each "scheme://" and what follows up to a blank, a double
// quotation mark, "<" or ">") without its user information, for messages that quote an
// address among other words.
std::string WithoutUserInfoInText(std::string_view text);

} // namespace quenvo::net
