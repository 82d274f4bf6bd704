// The factories of the Qt widget set: what a port supplies, one peer for
// each kind of neutral control (peers.h).
#include <memory>

#include "vcl/qt/accessible.h"
#include "vcl/qt/peers.h"
#include "vcl/widgetset.h"

namespace vcl::ws {

std::unique_ptr<ApplicationPeer> CreateApplicationPeer(int& argc, char** argv) {
  auto peer = std::make_unique<qt::ApplicationPeer>(argc, argv);
  // Runs after the peer, which holds the QApplication, is built and before the caller gets it
  // back.
  qt::InstallAccessibility();
  return peer;
}

// WidgetOf needs a peer to refer to, so a null owner is sorted out first and gives a form with no
// Qt parent. With an owner, SetBorder makes the window a Qt::Dialog even without a dialog frame.
std::unique_ptr<FormPeer> CreateFormPeer(TForm& form, FormPeer* owner) {
  return std::make_unique<qt::FormPeer>(form, owner != nullptr ? qt::WidgetOf(*owner) : nullptr);
}

std::unique_ptr<ControlPeer> CreateButtonPeer(TButton& button, ControlPeer& parent) {
  return std::make_unique<qt::ButtonPeer>(button, qt::WidgetOf(parent));
}

std::unique_ptr<LabelPeer> CreateLabelPeer(TLabel& /*label*/, ControlPeer& parent) {
  return std::make_unique<qt::LabelPeer>(qt::WidgetOf(parent));
}

std::unique_ptr<EditPeer> CreateEditPeer(TEdit& /*edit*/, ControlPeer& parent) {
  return std::make_unique<qt::EditPeer>(qt::WidgetOf(parent));
}

std::unique_ptr<ControlPeer> CreateGroupBoxPeer(TGroupBox& /*box*/, ControlPeer& parent) {
  return std::make_unique<qt::GroupBoxPeer>(qt::WidgetOf(parent));
}

// GaugeWidget holds the gauge by reference, not as a copy, so the gauge has to outlive the widget.
std::unique_ptr<GaugePeer> CreateGaugePeer(TGauge& gauge, ControlPeer& parent) {
  return std::make_unique<qt::GaugePeer>(gauge, qt::WidgetOf(parent));
}

std::unique_ptr<ListPeer> CreateDriveComboBoxPeer(TDriveComboBox& box, ControlPeer& parent) {
  return std::make_unique<qt::DriveComboBoxPeer>(box, qt::WidgetOf(parent));
}

std::unique_ptr<ListPeer> CreateDirectoryListBoxPeer(TDirectoryListBox& list, ControlPeer& parent) {
  return std::make_unique<qt::DirectoryListBoxPeer>(list, qt::WidgetOf(parent));
}

// No parent is needed: the QTimer is a member of the peer, so destroying the peer also ends a
// running timer.
std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer) {
  return std::make_unique<qt::TimerPeer>(timer);
}

}  // namespace vcl::ws
