// Every peer of the Win32 widget set, as factories.cpp makes them: the
// application in application.cpp, the controls in controls.cpp, the form in
// form.cpp, where their members are defined.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcl/win32/win32peer.h"

namespace vcl::win32 {

class ApplicationPeer : public ws::ApplicationPeer {
 public:
  ApplicationPeer();

  void SetDefaultFont(const TFont& font) override;
  void SetIcon(const char* const* xpm) override;
  bool WaitForMessages() override;
  void Wake() override;
  void ProcessDesktopMessages() override;
  int ScreenWidth() const override;
  int ScreenHeight() const override;
  int PixelsPerInch() const override;
  TSize TextExtent(const TFont& font, const std::string& text) const override;
  std::unique_ptr<ws::MessageWindowPeer> ShowMessage(const MessageRequest& request) override;

 private:
  TFont defaultFont_;
};

class ButtonPeer : public Peer<ws::ControlPeer> {
 public:
  ButtonPeer(TButton& button, HWND parent);
  void Command(int code) override;

 private:
  TButton& button_;
};

// A label has no window: the window it lies on paints it, in the order the
// labels were made, each over its own background or, transparent, over
// whatever lies beneath.
class LabelPeer : public ws::LabelPeer {
 public:
  explicit LabelPeer(Container& parent);
  ~LabelPeer() override;
  LabelPeer(const LabelPeer&) = delete;
  LabelPeer& operator=(const LabelPeer&) = delete;

  void SetBounds(const TRect& r) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void SetText(const std::string& text) override;
  void SetFont(const TFont& font) override;
  void SetColor(TColor color) override;
  void SetTransparent(bool transparent) override;
  void SetFocus() override;
  bool Focused() const override;
  bool Showing() const override;
  void* Handle() const override;
  void SetAccessibility(const TAccessibility& accessibility) override;

  void Paint(HDC dc) const;
  // The label as a reader knows it; none when out of sight or decoration.
  std::optional<AccessiblePart> Part() const;

 private:
  template <class T>
  void Change(T& member, const T& value);
  void Invalidate() const;

  Container& parent_;
  TRect bounds_;
  bool visible_ = true;
  std::wstring text_;
  TFont font_;
  TColor color_ = TColor::clBtnFace;
  bool transparent_ = false;
  TAccessibility accessibility_;
};

// The edit keeps the colours of an editable one when it is read-only.
class EditPeer : public Peer<ws::EditPeer> {
 public:
  explicit EditPeer(HWND parent);
  void SetText(const std::string& text) override;
  std::string Text() const override;
  void SetReadOnly(bool readOnly) override;
  HBRUSH Colors(HDC dc) override;
  long ExtraState() const override;
};

// A group box: Windows' own, which holds the controls in it. It paints
// its frame and caption over a background painted here, and passes its
// controls' notifications to their peers.
class GroupBoxPeer : public Peer<ws::ControlPeer>, public Container {
 public:
  explicit GroupBoxPeer(HWND parent);
  ~GroupBoxPeer() override;
  HWND ClientWindow() const override;
  void SetColor(TColor color) override;
  std::vector<AccessiblePart> AccessibleParts() const override { return LabelParts(); }

 private:
  static LRESULT CALLBACK GroupBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  WNDPROC buttonProc_;
};

// The gauge has no native control: a frame, the bar, and the percentage
// inverted against what lies beneath it.
class GaugePeer : public Peer<ws::GaugePeer> {
 public:
  GaugePeer(const TGauge& gauge, HWND parent);
  void Repaint() override;
  void ValueChanged() override;
  std::wstring AccessibleValue() const override;
  TAccessibility Accessibility() const override;

  void Paint(HDC dc) const;

 private:
  const TGauge& gauge_;
};

// What tells a drop-down list (the drive box) and a list box (the
// directory list) apart: their window class and style, and the messages
// of their lines.
struct ListKind {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
  bool dropDown;
  UINT resetContent;
  UINT addString;
  UINT initStorage;
  UINT setCurSel;
  UINT getCurSel;
  UINT setItemHeight;
};

extern const ListKind kDropDownList;
extern const ListKind kListBox;

// The drive box and the directory list: Windows' own list, owner-drawn for
// the pictures (and, in a list box, the indents). `chosen` hands back the
// line the user chose in the drop-down list or opened in the list box.
class ListPeer : public Peer<ws::ListPeer> {
 public:
  ListPeer(const ListKind& kind, std::function<void(int)> chosen, HWND parent);
  void SetBounds(const TRect& r) override;
  void SetFont(const TFont& font) override;
  void SetLines(const std::vector<TListLine>& lines) override;
  void SetItemIndex(int index) override;
  int ItemIndex() const override;
  void Command(int code) override;
  void DrawItem(const DRAWITEMSTRUCT& item) override;
  bool WantsEscape() const override;
  bool HandleEnter() override;
  HBRUSH Colors(HDC dc) override;
  TAccessibility Accessibility() const override;
  std::wstring AccessibleValue() const override;
  std::wstring ChildDescription(long child) const override;
  std::wstring ChildName(long child) const override;
  long ChildState(long child) const override;

 private:
  bool Dropped() const;
  // A list box's line that a reader knows as the child `child` (from 1);
  // none for a drop-down list, whose lines are not its children.
  const TListLine* ChildLine(long child) const;
  // Tells a reader where the current line is now.
  void CurrentLineChanged() const;

  const ListKind& kind_;
  std::function<void(int)> chosen_;
  std::vector<TListLine> lines_;
  int closing_ = -1;  // the line chosen in the open list, taken once it has closed
  TRect bounds_{};    // as the core placed it: a new font makes a box's height anew
};

class TimerPeer : public ws::TimerPeer {
 public:
  explicit TimerPeer(TTimer& timer);
  ~TimerPeer() override;
  TimerPeer(const TimerPeer&) = delete;
  TimerPeer& operator=(const TimerPeer&) = delete;

  void Start(int milliseconds) override;
  void Stop() override;

 private:
  static void CALLBACK Elapsed(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

  TTimer& timer_;
  UINT_PTR id_ = 0;
};

// A form: a top-level window that hands its keys, its close box and its
// activation (gained and lost) to the neutral form, passes its controls'
// notifications to their peers, and paints its background and labels.
class FormPeer : public Peer<ws::FormPeer>, public Container, public FormWindow {
 public:
  FormPeer(TForm& form, HWND owner);
  ~FormPeer() override;

  HWND ClientWindow() const override;
  std::vector<AccessiblePart> AccessibleParts() const override { return LabelParts(); }
  void SetBounds(const TRect& r) override;
  void SetVisible(bool visible) override;
  void SetColor(TColor color) override;
  TRect FrameBounds() const override;
  TSize FrameExtra() const override;
  void Move(int left, int top) override;
  void SetBorder(bool fixedSize, bool dialogFrame, bool stayOnTop) override;
  void Show() override;
  void Hide() override;
  void SetModal(bool modal) override;

  bool KeyDown(TKey key) override;
  HWND SavedFocus() const override;
  void SaveFocus(HWND control) override;

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void ApplyIcon();
  void ResizeClient();  // to client_, in the frame of the current style

  TForm& form_;
  bool owned_;
  DWORD style_ = WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  DWORD exStyle_ = WS_EX_CONTROLPARENT;
  bool dialogFrame_ = false;
  bool modal_ = false;
  DisabledWindows disabled_;
  HWND savedFocus_ = nullptr;
  SIZE client_{};         // the client size the form asked for
  int sizeRestored_ = 0;  // times it was put back since then
};

}  // namespace vcl::win32
