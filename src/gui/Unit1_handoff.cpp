// The hand-off from the catalogue to the installer window.
#include "Unit1.h"
#include "Unit2.h"

namespace quenvo {

void TForm1::BitBtn5Click() {
    hide();
    if (Form2 != nullptr) {
        Form2->show();
    }
}

} // namespace quenvo
