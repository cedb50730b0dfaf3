// The hand-off from the catalogue to the installer window.
#include "Unit1.h"
#include "Unit2.h"
#include "core/catalogue/selection_summary.h"

namespace quenvo {

void TForm1::BitBtn5Click() {
    TotalDownloads = 0;
    CompletedDownloads = 0;
    InstallTotal = 0;
    InstallCount = 0;
    if (Form2 != nullptr) {
        Form2->ClearJobs();
        for (const CatalogNode* node : ChosenApplications(catalogue())) {
            Form2->AddApplicationJob(node->Entry);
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
