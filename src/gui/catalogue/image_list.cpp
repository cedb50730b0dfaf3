#include "catalogue/image_list.h"

#include "common/resources.h"

#include <vector>

namespace quenvo {

namespace {

// The pictures are kept side by side in one strip, in list order.
const std::vector<QPixmap>& pictures() {
    static const std::vector<QPixmap> list = [] {
        EnsureResources();
        const QPixmap strip(QStringLiteral(":/images/imagelist1.png"));
        std::vector<QPixmap> result;
        result.reserve(kImageListCount);
        for (int i = 0; i < kImageListCount; ++i) {
            result.push_back(strip.copy(i * 16, 0, 16, 16));
        }
        return result;
    }();
    return list;
}

} // namespace

QPixmap ImageList1(int index) {
    if (index < 0 || index >= kImageListCount) {
        return {};
    }
    return pictures()[static_cast<std::size_t>(index)];
}

} // namespace quenvo
