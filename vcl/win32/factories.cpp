// The factories of the Win32 widget set: what a port supplies, one peer for
// each kind of neutral control (peers.h).
#include <memory>

#include "vcl/filectrl.h"
#include "vcl/widgetset.h"
#include "vcl/win32/peers.h"

namespace vcl::ws {

namespace {

// ContainerOf casts by reference, so a parent that is no Container throws std::bad_cast here
// instead of yielding a null window.
HWND ParentWindow(ControlPeer& parent) { return win32::ContainerOf(parent).ClientWindow(); }

}  // namespace

std::unique_ptr<ApplicationPeer> CreateApplicationPeer(int& /*argc*/, char** /*argv*/) {
  return std::make_unique<win32::ApplicationPeer>();
}

// Without an owner the window handle stays null, and the form peer then takes the overlapped style
// instead of the pop-up one.
std::unique_ptr<FormPeer> CreateFormPeer(TForm& form, FormPeer* owner) {
  HWND ownerWindow = owner != nullptr ? static_cast<HWND>(owner->Handle()) : nullptr;
  return std::make_unique<win32::FormPeer>(form, ownerWindow);
}

std::unique_ptr<ControlPeer> CreateButtonPeer(TButton& button, ControlPeer& parent) {
  return std::make_unique<win32::ButtonPeer>(button, ParentWindow(parent));
}

// A label has no window of its own, so it gets the container itself. It enters itself in the
// container's list and leaves it in its destructor, so the container must outlive it.
std::unique_ptr<LabelPeer> CreateLabelPeer(TLabel& /*label*/, ControlPeer& parent) {
  return std::make_unique<win32::LabelPeer>(win32::ContainerOf(parent));
}

std::unique_ptr<EditPeer> CreateEditPeer(TEdit& /*edit*/, ControlPeer& parent) {
  return std::make_unique<win32::EditPeer>(ParentWindow(parent));
}

std::unique_ptr<ControlPeer> CreateGroupBoxPeer(TGroupBox& /*box*/, ControlPeer& parent) {
  return std::make_unique<win32::GroupBoxPeer>(ParentWindow(parent));
}

std::unique_ptr<GaugePeer> CreateGaugePeer(TGauge& gauge, ControlPeer& parent) {
  return std::make_unique<win32::GaugePeer>(gauge, ParentWindow(parent));
}

// The callback holds the box by reference, so the box must outlive the peer. An index of -1
// reports that the list closed without a choice.
std::unique_ptr<ListPeer> CreateDriveComboBoxPeer(TDriveComboBox& box, ControlPeer& parent) {
  return std::make_unique<win32::ListPeer>(
      win32::kDropDownList, [&box](int index) { box.LineChosen(index); }, ParentWindow(parent));
}

// Called on a double click or Enter with the current index, which is -1 when no line is selected.
std::unique_ptr<ListPeer> CreateDirectoryListBoxPeer(TDirectoryListBox& list, ControlPeer& parent) {
  return std::make_unique<win32::ListPeer>(
      win32::kListBox, [&list](int index) { list.LineOpened(index); }, ParentWindow(parent));
}

std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer) {
  return std::make_unique<win32::TimerPeer>(timer);
}

}  // namespace vcl::ws
