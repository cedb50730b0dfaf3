// Where an organisation's mirror keeps one installer: `<source>/<file name>`, with the source
// a folder of this machine, a Windows share path, or an HTTP(S) address that any web server
// serves. The source comes from whoever runs the store (a command-line option or
// QUENVO_SOURCE), never from the catalogue.
#pragma once

#include <string>
#include <string_view>

namespace quenvo {

struct MirrorLocation {
    // A path to read the file from; false: an address to download it from.
    bool local = false;
    std::string location;
};

// The location of `fileName` in the mirror `source`; the name is percent-encoded in an address.
MirrorLocation LocateInMirror(std::string_view source, std::string_view fileName);

} // namespace quenvo
