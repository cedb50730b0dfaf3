// What the store itself wrote for a portable program, which the registry never lists: the
// record that lets the store recognise the program later and remove exactly what it placed.
#pragma once

#include <string>
#include <vector>

namespace quenvo {

struct PlacedFiles {
    // The program's own folder in the portables folder, without a final separator.
    std::string folder;
    // Every file written, as full paths (UTF-8): the program's files and its desktop link.
    std::vector<std::string> files;

    bool empty() const { return folder.empty() && files.empty(); }
    bool operator==(const PlacedFiles&) const = default;
};

} // namespace quenvo
