// The application's name and version as the toolkit knows them; called once, on the GUI
// thread, right after the application object is made.
#pragma once

namespace quenvo {

void SetApplicationIdentity();

} // namespace quenvo
