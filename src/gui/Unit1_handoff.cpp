// The hand-off from the catalogue to the installer window.
#include "Unit1.h"
#include "Unit2.h"
#include "common/error_box.h"
#include "core/catalogue/selection_summary.h"
#include "core/policy/policy_catalogue.h"

#include <stdexcept>

namespace quenvo {

void TForm1::BitBtn5Click() {
    // A download or portable-programs folder that others may change would let them swap
    // what an elevated run installs: nothing starts.
    if (!store_.folders().unsafeError.empty()) {
        ShowErrorBox(this, std::runtime_error(store_.folders().unsafeError));
        return;
    }
    store_.counters().reset();
    if (Form2 != nullptr) {
        Form2->ClearJobs();
        for (const CatalogNode* node : ChosenApplications(catalogue())) {
            // The window never lets one be ticked; a run never takes one either way.
            if (!IsExcludedApplication(*node, store_.policy())) {
                Form2->AddApplicationJob(node->Entry);
            }
        }
    }
    hide();
    if (Form2 == nullptr) {
        return;
    }
    Form2->show();
    Delay(static_cast<std::uint32_t>(Form2->options().handOffPause.count()));
    // Closing the installer window during the pause ends the program: nothing to start.
    if (ApplicationTerminating() || Form2 == nullptr) {
        return;
    }
    Form2->StartDownloads();
}

} // namespace quenvo
