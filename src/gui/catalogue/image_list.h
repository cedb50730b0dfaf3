// ImageList1: the 53 pictures of 16 by 16 that catalogue rows show, chosen by index.
// Picture 0 is the open folder of every category.
#pragma once

#include <QPixmap>

namespace quenvo {

inline constexpr int kImageListCount = 53;

// The picture at `index`, or a null pixmap for an index outside the list.
QPixmap ImageList1(int index);

} // namespace quenvo
