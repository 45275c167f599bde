#pragma once
// The one dialog of the driver.

namespace plectrel {

// "Plectrel not detected": an error box with a single OK button and no owner window; returns
// once the user has closed it, or a stop was requested.
void show_not_detected_box();

}  // namespace plectrel
