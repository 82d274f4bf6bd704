// The Qt widget set's side of accessibility: what the neutral core decided
// about a control (vcl/accessibility.h), carried by its widget, and the
// interfaces Qt hands to assistive technology (AT-SPI on Linux) for the
// windows and the gauge, which have no widget of Qt's own to speak for them.
#pragma once

#include <QWidget>

#include "vcl/accessibility.h"

namespace vcl::qt {

// Installs the interfaces of the forms and the gauge; once, with the
// application.
void InstallAccessibility();

// Gives a widget the role, name and description the core decided, and
// hides it from the reader where the core says so.
void ApplyAccessibility(QWidget* widget, const TAccessibility& accessibility);

// Tells assistive technology that the gauge `widget` shows a new value.
void AnnounceValue(QWidget* widget, int value);

}  // namespace vcl::qt
