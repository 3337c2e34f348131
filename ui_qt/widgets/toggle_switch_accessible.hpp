#pragma once

namespace desktop {

// Makes every ToggleSwitch known to screen readers as a check box with its checked state and a
// toggle action, as the switch it draws is. Call once per process; further calls do nothing.
void install_toggle_switch_accessibility();

}  // namespace desktop
