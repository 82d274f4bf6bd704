// The controls on the Win32 widget set: Windows' own controls where there
// is one (owner-drawn where lines carry pictures and indents), and the
// labels and the gauge painted here.
#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "vcl/filectrl.h"
#include "vcl/gauge.h"
#include "vcl/timer.h"
#include "vcl/win32/peers.h"

// ExtractIconExW; after the Windows API, which it needs.
#include <shellapi.h>

namespace vcl::win32 {

NativeControl* NativeControl::Of(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  return FromNumber<NativeControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void NativeControl::Adopt(HWND hwnd) {
  hwnd_ = hwnd;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void NativeControl::CreateChild(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent) {
  Adopt(Checked(CreateWindowExW(exStyle, className, L"", style | WS_CHILD, 0, 0, 0, 0, parent,
                                nullptr, Instance(), nullptr),
                "CreateWindowExW"));
}

void NativeControl::DestroyNative() {
  if (hwnd_ == nullptr) return;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

void NativeControl::SetAccessible(const TAccessibility& accessibility) {
  const bool renamed = accessibility.name != accessibility_.name ||
                       accessibility.description != accessibility_.description;
  accessibility_ = accessibility;
  if (renamed) NotifyNameChange(hwnd_);
}

HBRUSH NativeControl::Colors(HDC dc) {
  SetTextColor(dc, ToColorRef(font_.Color));
  SetBkColor(dc, ToColorRef(color_));
  return ColorBrush(color_);
}

LabelPeer::LabelPeer(Container& parent) : parent_(parent) { parent_.AddLabel(this); }

LabelPeer::~LabelPeer() {
  Invalidate();
  parent_.RemoveLabel(this);
}

void LabelPeer::SetBounds(const TRect& r) {
  Invalidate();
  bounds_ = r;
  Invalidate();
}

void LabelPeer::SetVisible(bool visible) { Change(visible_, visible); }

void LabelPeer::SetEnabled(bool /*enabled*/) {}

void LabelPeer::SetText(const std::string& text) { Change(text_, Wide(text)); }

void LabelPeer::SetFont(const TFont& font) { Change(font_, font); }

void LabelPeer::SetColor(TColor color) { Change(color_, color); }

void LabelPeer::SetTransparent(bool transparent) { Change(transparent_, transparent); }

void LabelPeer::SetFocus() {}

bool LabelPeer::Focused() const { return false; }

bool LabelPeer::Showing() const {
  return visible_ && IsWindowVisible(parent_.ClientWindow()) != FALSE;
}

void* LabelPeer::Handle() const { return parent_.ClientWindow(); }

void LabelPeer::SetAccessibility(const TAccessibility& accessibility) {
  accessibility_ = accessibility;
}

std::optional<AccessiblePart> LabelPeer::Part() const {
  if (!visible_ || accessibility_.hidden) return std::nullopt;
  return AccessiblePart{
      accessibility_.role,
      text_,
      {bounds_.Left, bounds_.Top, bounds_.Left + bounds_.Width, bounds_.Top + bounds_.Height}};
}

void LabelPeer::Paint(HDC dc) const {
  if (!visible_) return;
  RECT rect{bounds_.Left, bounds_.Top, bounds_.Left + bounds_.Width, bounds_.Top + bounds_.Height};
  if (!transparent_) FillRect(dc, &rect, ColorBrush(color_));
  HGDIOBJ old = SelectObject(dc, FontHandle(font_));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ToColorRef(font_.Color));
  DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &rect,
            DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP);
  SelectObject(dc, old);
}

template <class T>
void LabelPeer::Change(T& member, const T& value) {
  if (member == value) return;
  member = value;
  Invalidate();
}

void LabelPeer::Invalidate() const {
  const RECT rect{bounds_.Left, bounds_.Top, bounds_.Left + bounds_.Width,
                  bounds_.Top + bounds_.Height};
  InvalidateRect(parent_.ClientWindow(), &rect, TRUE);
}

void Container::RemoveLabel(LabelPeer* label) { std::erase(labels_, label); }

void Container::SetBackgroundColor(TColor color) {
  background_ = color;
  InvalidateRect(ClientWindow(), nullptr, TRUE);
}

std::vector<AccessiblePart> Container::LabelParts() const {
  std::vector<AccessiblePart> parts;
  for (const LabelPeer* label : labels_) {
    if (auto part = label->Part()) parts.push_back(*part);
  }
  return parts;
}

void Container::Paint(HDC dc, const RECT& area) const {
  FillRect(dc, &area, ColorBrush(background_));
  for (const LabelPeer* label : labels_) label->Paint(dc);
}

namespace {

constexpr DWORD kControlStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

// The small picture of a line: the shell's own, by its resource number in
// shell32.dll.
HICON LineIcon(TLineIcon icon) {
  static std::map<TLineIcon, HICON> icons;
  int resource = 0;
  switch (icon) {
    case TLineIcon::kNone:
      return nullptr;
    case TLineIcon::kDriveRemovable:
      resource = 8;
      break;
    case TLineIcon::kDriveFixed:
      resource = 9;
      break;
    case TLineIcon::kDriveCdRom:
      resource = 12;
      break;
    case TLineIcon::kDriveRemote:
      resource = 10;
      break;
    case TLineIcon::kFolderOpen:
      resource = 5;
      break;
    case TLineIcon::kFolderClosed:
      resource = 4;
      break;
  }
  auto found = icons.find(icon);
  if (found != icons.end()) return found->second;
  HICON small = nullptr;
  ExtractIconExW(L"shell32.dll", -resource, nullptr, &small, 1);
  icons[icon] = small;
  return small;
}

// Draws one line of a list: its picture and its text, indented, and
// highlighted when selected.
void DrawLine(const DRAWITEMSTRUCT& item, const std::vector<TListLine>& lines, bool showIndent) {
  HDC dc = item.hDC;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (item.itemID >= lines.size()) return;
  const TListLine& line = lines[item.itemID];
  const int height = item.rcItem.bottom - item.rcItem.top;
  int left = item.rcItem.left + 2 + (showIndent ? line.indent : 0);
  // A picture higher than the line is drawn smaller, to fit it.
  const int iconSize = std::min<int>(GetSystemMetrics(SM_CXSMICON), height);
  if (HICON icon = LineIcon(line.icon)) {
    DrawIconEx(dc, left, item.rcItem.top + (height - iconSize) / 2, icon, iconSize, iconSize, 0,
               nullptr, DI_NORMAL);
    left += iconSize + 4;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT text = item.rcItem;
  text.left = left;
  const std::wstring wide = Wide(line.text);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if ((item.itemState & ODS_FOCUS) != 0) DrawFocusRect(dc, &item.rcItem);
}

// The height of a line: the text's. That is the height the forms store
// for their lines (19 px, the text height of their font at 120 pixels per
// inch), rescaled as the forms are, by the text height of the new font;
// the system's small pictures (20 px at 120 pixels per inch) are drawn to
// fit it.
int LineHeight(const TFont& font) { return ScreenText(FontHandle(font)).LineHeight(); }

// Thread timers: each one calls back with its own number.
std::map<UINT_PTR, TTimer*>& Timers() {
  static std::map<UINT_PTR, TTimer*> timers;
  return timers;
}

}  // namespace

ButtonPeer::ButtonPeer(TButton& button, HWND parent) : button_(button) {
  CreateChild(L"BUTTON", kControlStyle | WS_TABSTOP | BS_PUSHBUTTON, 0, parent);
}

void ButtonPeer::Command(int code) {
  if (code == BN_CLICKED) button_.Click();
}

EditPeer::EditPeer(HWND parent) {
  CreateChild(L"EDIT", kControlStyle | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, parent);
  AnswerForReaders(Window());
}

void EditPeer::SetText(const std::string& text) {
  const bool changed = Text() != text;
  Peer::SetText(text);
  // Typing goes on at the end of the text.
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(Window()));
  SendMessageW(Window(), EM_SETSEL, end, static_cast<LPARAM>(end));
  // The path edit follows the chooser beside it: a reader is told. (Wine's
  // own edit tells nothing; Windows' tells it too, and a reader hears the
  // same text twice, which readers pass over.)
  if (changed) NotifyValueChange(Window());
}

std::string EditPeer::Text() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(Window())) + 1, L'\0');
  const int length = GetWindowTextW(Window(), text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(length, 0)));
  return Utf8(text);
}

void EditPeer::SetReadOnly(bool readOnly) {
  SendMessageW(Window(), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

// Read-only to the reader while it is to the user.
long EditPeer::ExtraState() const {
  return (GetWindowLongPtrW(Window(), GWL_STYLE) & ES_READONLY) != 0 ? STATE_SYSTEM_READONLY : 0;
}

HBRUSH EditPeer::Colors(HDC dc) {
  SetTextColor(dc, ToColorRef(font().Color));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return GetSysColorBrush(COLOR_WINDOW);
}

GroupBoxPeer::GroupBoxPeer(HWND parent) {
  CreateChild(L"BUTTON", kControlStyle | WS_CLIPCHILDREN | BS_GROUPBOX, WS_EX_CONTROLPARENT,
              parent);
  buttonProc_ = FromNumber<WNDPROC>(
      SetWindowLongPtrW(Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GroupBoxProc)));
}

GroupBoxPeer::~GroupBoxPeer() {
  SetWindowLongPtrW(Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buttonProc_));
}

HWND GroupBoxPeer::ClientWindow() const { return Window(); }

void GroupBoxPeer::SetColor(TColor color) {
  Peer::SetColor(color);
  SetBackgroundColor(color);
}

LRESULT CALLBACK GroupBoxPeer::GroupBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* peer = dynamic_cast<GroupBoxPeer*>(NativeControl::Of(hwnd));
  if (peer == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  if (HandleControlMessage(hwnd, message, wParam, lParam, result)) return result;
  if (message == WM_GETOBJECT) return AnswerGetObject(hwnd, wParam, lParam, &NativeSource);
  if (message == WM_ERASEBKGND) {
    RECT client;
    GetClientRect(hwnd, &client);
    peer->Paint(FromNumber<HDC>(static_cast<LONG_PTR>(wParam)), client);
    return 1;
  }
  return CallWindowProcW(peer->buttonProc_, hwnd, message, wParam, lParam);
}

GaugePeer::GaugePeer(const TGauge& gauge, HWND parent) : gauge_(gauge) {
  CreateChild(kGaugeClass, kControlStyle, 0, parent);
}

void GaugePeer::Repaint() {
  InvalidateRect(Window(), nullptr, FALSE);
  UpdateWindow(Window());
}

void GaugePeer::ValueChanged() { NotifyValueChange(Window()); }

std::wstring GaugePeer::AccessibleValue() const { return Wide(gauge_.Text()); }

// The percentage is also the description, as the Linux program has it.
TAccessibility GaugePeer::Accessibility() const {
  TAccessibility accessibility = NativeControl::Accessibility();
  accessibility.description = gauge_.Text();
  return accessibility;
}

void GaugePeer::Paint(HDC dc) const {
  RECT client;
  GetClientRect(Window(), &client);
  FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT interior = client;
  InflateRect(&interior, -1, -1);
  FillRect(dc, &interior, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const int barWidth = gauge_.BarWidth(std::max<int>(interior.right - interior.left, 0));
  RECT bar = interior;
  bar.right = bar.left + barWidth;
  FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

  TFont bold = font();
  bold.Bold = true;
  HGDIOBJ old = SelectObject(dc, FontHandle(bold));
  SetBkMode(dc, TRANSPARENT);
  const std::wstring text = Wide(gauge_.Text());
  const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  // White where the text crosses the bar, black on the white interior.
  RECT rest = interior;
  rest.left = bar.right;
  const std::pair<RECT, COLORREF> parts[] = {{bar, ToColorRef(TColor::clWhite)},
                                             {rest, ToColorRef(TColor::clBlack)}};
  for (const auto& [clip, colour] : parts) {
    SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    SetTextColor(dc, colour);
    RECT area = interior;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
    RestoreDC(dc, -1);
  }
  SelectObject(dc, old);
}

const ListKind kDropDownList{
    L"COMBOBOX",
    WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
    0,
    true,
    CB_RESETCONTENT,
    CB_ADDSTRING,
    CB_INITSTORAGE,
    CB_SETCURSEL,
    CB_GETCURSEL,
    CB_SETITEMHEIGHT,
};

const ListKind kListBox{
    L"LISTBOX",
    WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
    WS_EX_CLIENTEDGE,
    false,
    LB_RESETCONTENT,
    LB_ADDSTRING,
    LB_INITSTORAGE,
    LB_SETCURSEL,
    LB_GETCURSEL,
    LB_SETITEMHEIGHT,
};

ListPeer::ListPeer(const ListKind& kind, std::function<void(int)> chosen, HWND parent)
    : kind_(kind), chosen_(std::move(chosen)) {
  CreateChild(kind.className, kControlStyle | WS_TABSTOP | kind.style, kind.exStyle, parent);
  AnswerForReaders(Window());
}

// A drop-down list is described by the kind of its current line.
TAccessibility ListPeer::Accessibility() const {
  TAccessibility accessibility = NativeControl::Accessibility();
  const int index = ItemIndex();
  if (kind_.dropDown && index >= 0 && index < static_cast<int>(lines_.size())) {
    accessibility.description = LineDescription(lines_[static_cast<std::size_t>(index)]);
  }
  return accessibility;
}

// A drop-down list's value is its current line, as it shows it.
std::wstring ListPeer::AccessibleValue() const {
  const int index = ItemIndex();
  if (!kind_.dropDown || index < 0 || index >= static_cast<int>(lines_.size())) return {};
  return Wide(lines_[static_cast<std::size_t>(index)].text);
}

// In a list box, Windows' own children are the lines: each named by its
// text, described by its kind, selected when it is the current line.
const TListLine* ListPeer::ChildLine(long child) const {
  if (kind_.dropDown || child < 1 || child > static_cast<long>(lines_.size())) return nullptr;
  return &lines_[static_cast<std::size_t>(child - 1)];
}

std::wstring ListPeer::ChildDescription(long child) const {
  const TListLine* line = ChildLine(child);
  return line != nullptr ? Wide(LineDescription(*line)) : std::wstring();
}

std::wstring ListPeer::ChildName(long child) const {
  const TListLine* line = ChildLine(child);
  return line != nullptr ? Wide(line->text) : std::wstring();
}

long ListPeer::ChildState(long child) const {
  if (ChildLine(child) == nullptr) return 0;
  long state = STATE_SYSTEM_READONLY | STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
  if (child == ItemIndex() + 1) {
    state |= STATE_SYSTEM_SELECTED;
    if (GetFocus() == Window()) state |= STATE_SYSTEM_FOCUSED;
  }
  return state;
}

void ListPeer::CurrentLineChanged() const {
  if (kind_.dropDown) {
    NotifyValueChange(Window());
  } else {
    NotifyLineChange(Window(), ItemIndex());
  }
}

void ListPeer::SetBounds(const TRect& r) {
  bounds_ = r;
  if (!kind_.dropDown) {
    Peer::SetBounds(r);
    return;
  }
  // The window includes its drop-down list; the box itself keeps the
  // stored height.
  MoveWindow(Window(), r.Left, r.Top, r.Width, r.Height + 8 * LineHeight(font()), TRUE);
  // The box is its selection field and a frame round it, whose height the
  // system knows: the field gets what the frame leaves of the stored
  // height, as the box turned out with a first guess shows.
  const int frame = 2 * GetSystemMetrics(SM_CYEDGE) + 2;
  int field = std::max(r.Height - frame, 1);
  SendMessageW(Window(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
  RECT box{};
  GetWindowRect(Window(), &box);
  const int height = static_cast<int>(box.bottom - box.top);
  if (height != r.Height) {
    field = std::max(field + r.Height - height, 1);
    SendMessageW(Window(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
  }
}

void ListPeer::SetFont(const TFont& font) {
  Peer::SetFont(font);
  SendMessageW(Window(), kind_.setItemHeight, 0, LineHeight(font));
  // A drop-down list makes its box as high as the new font would have it.
  if (kind_.dropDown && bounds_.Height > 0) SetBounds(bounds_);
}

void ListPeer::SetLines(const std::vector<TListLine>& lines) {
  lines_ = lines;
  HWND window = Window();
  // All lines go in with painting held and their storage reserved at once,
  // and the list is painted once, when they are all there. A hidden list
  // paints nothing anyway (and turning painting back on would show it).
  const bool shown = IsWindowVisible(window) != FALSE;
  if (shown) SendMessageW(window, WM_SETREDRAW, FALSE, 0);
  SendMessageW(window, kind_.resetContent, 0, 0);
  std::size_t bytes = 0;
  for (const TListLine& line : lines) bytes += (line.text.size() + 1) * sizeof(wchar_t);
  SendMessageW(window, kind_.initStorage, lines.size(), static_cast<LPARAM>(bytes));
  for (const TListLine& line : lines) {
    SendMessageW(window, kind_.addString, 0, reinterpret_cast<LPARAM>(Wide(line.text).c_str()));
  }
  if (shown) {
    SendMessageW(window, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
  }
  NotifyLinesReplaced(window);
}

void ListPeer::SetItemIndex(int index) {
  SendMessageW(Window(), kind_.setCurSel, index, 0);
  CurrentLineChanged();
}

int ListPeer::ItemIndex() const {
  return static_cast<int>(SendMessageW(Window(), kind_.getCurSel, 0, 0));
}

void ListPeer::Command(int code) {
  // The highlight moved (a key, a click). Wine's own list tells no reader
  // of it; Windows' own does, and a reader is told the same line twice,
  // which readers pass over. (A drop-down list's CBN_SELCHANGE and a list
  // box's LBN_SELCHANGE are the same code.)
  static_assert(CBN_SELCHANGE == LBN_SELCHANGE);
  if (code == LBN_SELCHANGE) CurrentLineChanged();
  // The open list closed without a choice (Esc, a click elsewhere): the
  // box shows what it showed before, not the highlighted line.
  if (kind_.dropDown && code == CBN_SELENDCANCEL) {
    chosen_(-1);
    return;
  }
  // A line chosen in the open list is taken once the list has closed and
  // the window has been painted again without it, so that the user sees
  // the choice at once, whatever it then sets off.
  if (kind_.dropDown && code == CBN_SELENDOK && Dropped()) {
    closing_ = ItemIndex();
    return;
  }
  if (kind_.dropDown && code == CBN_CLOSEUP) {
    const int chosen = std::exchange(closing_, -1);
    if (chosen < 0) return;
    RedrawWindow(GetAncestor(Window(), GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    chosen_(chosen);
    return;
  }
  // A line chosen in the open list, or with the arrow keys in the closed
  // box; a double click in the list box.
  const bool chosen = kind_.dropDown ? code == CBN_SELENDOK || (code == CBN_SELCHANGE && !Dropped())
                                     : code == LBN_DBLCLK;
  if (chosen) chosen_(ItemIndex());
}

void ListPeer::DrawItem(const DRAWITEMSTRUCT& item) { DrawLine(item, lines_, !kind_.dropDown); }

bool ListPeer::WantsEscape() const { return Dropped(); }

// Enter in the open drop-down list takes the highlighted line (the list
// closes and reports it); in the list box it opens the highlighted line.
bool ListPeer::HandleEnter() {
  if (!kind_.dropDown) {
    chosen_(ItemIndex());
    return true;
  }
  if (!Dropped()) return false;
  SendMessageW(Window(), WM_KEYDOWN, VK_RETURN, 0);
  return true;
}

HBRUSH ListPeer::Colors(HDC dc) {
  if (kind_.dropDown) return NativeControl::Colors(dc);
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return GetSysColorBrush(COLOR_WINDOW);
}

bool ListPeer::Dropped() const {
  return kind_.dropDown && SendMessageW(Window(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

TimerPeer::TimerPeer(TTimer& timer) : timer_(timer) {}

TimerPeer::~TimerPeer() { Stop(); }

void TimerPeer::Start(int milliseconds) {
  Stop();
  id_ = SetTimer(nullptr, 0, static_cast<UINT>(milliseconds), &TimerPeer::Elapsed);
  Timers()[id_] = &timer_;
}

void TimerPeer::Stop() {
  if (id_ == 0) return;
  KillTimer(nullptr, id_);
  Timers().erase(id_);
  id_ = 0;
}

void CALLBACK TimerPeer::Elapsed(HWND /*hwnd*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
  auto found = Timers().find(id);
  if (found != Timers().end()) found->second->Tick();
}

LRESULT CALLBACK GaugeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* peer = dynamic_cast<GaugePeer*>(NativeControl::Of(hwnd));
  if (peer != nullptr) {
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      peer->Paint(dc);
      EndPaint(hwnd, &paint);
      return 0;
    }
    if (message == WM_PRINTCLIENT) {  // into a device context of the caller's
      peer->Paint(FromNumber<HDC>(static_cast<LONG_PTR>(wParam)));
      return 0;
    }
    if (message == WM_GETOBJECT) return AnswerGetObject(hwnd, wParam, lParam, &NativeSource);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vcl::win32
