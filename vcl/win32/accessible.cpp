/*
 * Gives screen readers an account of a window by laying the program's own names, roles, values and
 * states over the accessibility object that Windows makes for it. A control passed to
 * AnswerForReaders gets ControlProc as its window procedure, which sends WM_GETOBJECT on to
 * AnswerGetObject; other callers can pass that function a finder of their own. AnswerGetObject
 * wraps the system's object in an Accessible, which asks the source again at each query and falls
 * back on the system's object where the source has no answer. The Notify functions work the other
 * way: they announce a change, so that a reader comes back and asks.
 */
#include "vcl/win32/accessible.h"

#include <map>
#include <optional>
#include <utility>

#include "vcl/win32/win32peer.h"
#include "win/windows/system_dll.h"

// IAccessible, CreateStdAccessibleObject, LresultFromObject; after the
// Windows API, which they need.
#include <oleacc.h>

namespace vcl::win32 {

namespace {

// IAccessible's interface id, spelt out: the one in mingw-w64's import
// library did not match what oleacc asks for.
constexpr GUID kIidAccessible = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Maps the neutral role to the MSAA constant. The switch has no default label, so a compiler that
// warns about unhandled enumerators points here when a role is added.
long Role(TAccessibleRole role) {
  switch (role) {
    case TAccessibleRole::kWindow:
      // The object stands for the window's client area (OBJID_CLIENT), hence the client role and
      // not the window role.
      return ROLE_SYSTEM_CLIENT;
    case TAccessibleRole::kDialog:
      return ROLE_SYSTEM_DIALOG;
    case TAccessibleRole::kLabel:
      return ROLE_SYSTEM_STATICTEXT;
    case TAccessibleRole::kButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    case TAccessibleRole::kEdit:
      return ROLE_SYSTEM_TEXT;
    case TAccessibleRole::kGroupBox:
      return ROLE_SYSTEM_GROUPING;
    case TAccessibleRole::kProgressBar:
      return ROLE_SYSTEM_PROGRESSBAR;
    case TAccessibleRole::kComboBox:
      return ROLE_SYSTEM_COMBOBOX;
    case TAccessibleRole::kList:
      return ROLE_SYSTEM_LIST;
    case TAccessibleRole::kImage:
      return ROLE_SYSTEM_GRAPHIC;
  }
  return ROLE_SYSTEM_CLIENT;
}

// Copies the text into a new BSTR that the caller must free. An empty text still gives a valid,
// empty BSTR, so a null result can only mean that memory ran out.
HRESULT Text(const std::wstring& text, BSTR* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Windows' own object of a window, with the source's answers laid over
// it. Children 1..n are Windows' own (child windows, list lines); the
// painted parts follow as n+1, n+2 ...
class Accessible : public IAccessible {
 public:
  // Takes over the caller's reference to `standard` without adding one; the destructor gives it
  // back.
  Accessible(HWND hwnd, IAccessible* standard, SourceFinder find)
      : hwnd_(hwnd), standard_(standard), find_(find) {}
  virtual ~Accessible() { standard_->Release(); }
  Accessible(const Accessible&) = delete;
  Accessible& operator=(const Accessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, kIidAccessible)) {
      *out = static_cast<IAccessible*>(this);
      // COM's rule: a pointer handed out carries a reference that the receiver releases.
      AddRef();
      return S_OK;
    }
    // IOleWindow tells a reader the window; the child enumeration is left
    // out, since it would not hold the painted parts.
    if (IsEqualIID(iid, IID_IOleWindow)) return standard_->QueryInterface(iid, out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first, because `references_` is gone once the object has deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return standard_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  // The ids found here are the ones Invoke takes, so both calls must go to the same object.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argument) override {
    return standard_->Invoke(id, iid, locale, flags, params, result, exception, argument);
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  // Adds the painted parts to Windows' own children. Part() counts the same way, so the two must
  // change together: with 3 child windows and 2 parts the answer is 5, and ids 4 and 5 are the
  // parts.
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (count == nullptr) return E_INVALIDARG;
    const HRESULT result = standard_->get_accChildCount(count);
    if (FAILED(result)) return result;
    if (AccessibleSource* source = Source())
      *count += static_cast<long>(source->AccessibleParts().size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (Part(child).has_value()) {
      if (out == nullptr) return E_INVALIDARG;
      *out = nullptr;
      return S_FALSE;  // a simple element, answered by this object
    }
    return standard_->get_accChild(child, out);
  }
  // Looks for a name in this order: the painted part, the source's name for the whole control, the
  // source's name for a single child, then Windows' own. An empty text from the source means that
  // it has no answer, not that the name is empty.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (const auto part = Part(child)) return Text(part->name, name);
    AccessibleSource* source = Source();
    if (IsSelf(child) && source != nullptr) {
      const std::string own = source->Accessibility().name;
      if (!own.empty()) return Text(Wide(own), name);
    }
    if (!IsSelf(child) && child.vt == VT_I4 && source != nullptr) {
      const std::wstring own = source->ChildName(child.lVal);
      if (!own.empty()) return Text(own, name);
    }
    return standard_->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    AccessibleSource* source = Source();
    // A source's value counts for the control as a whole, never for one of its children.
    if (IsSelf(child) && source != nullptr && !source->AccessibleValue().empty()) {
      return Text(source->AccessibleValue(), value);
    }
    // Windows' object knows nothing of ids beyond its own children, so a painted part is answered
    // here, as having no such property, and is not passed on. The other properties below do the
    // same.
    if (Part(child).has_value()) return DISP_E_MEMBERNOTFOUND;
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (Part(child).has_value()) return DISP_E_MEMBERNOTFOUND;
    if (AccessibleSource* source = Source()) {
      const std::wstring own = IsSelf(child) ? Wide(source->Accessibility().description)
                                             : source->ChildDescription(child.lVal);
      if (!own.empty()) return Text(own, description);
    }
    return standard_->get_accDescription(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_INVALIDARG;
    const auto part = Part(child);
    AccessibleSource* source = Source();
    // The source's role replaces Windows' own for the control itself and for painted parts;
    // Windows' own children keep the role Windows gives them.
    if (part || (IsSelf(child) && source != nullptr)) {
      role->vt = VT_I4;
      role->lVal = Role(part ? part->role : source->Accessibility().role);
      return S_OK;
    }
    return standard_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (state == nullptr) return E_INVALIDARG;
    if (Part(child).has_value()) {
      state->vt = VT_I4;
      state->lVal = STATE_SYSTEM_READONLY;
      return S_OK;
    }
    AccessibleSource* source = Source();
    if (!IsSelf(child) && child.vt == VT_I4 && source != nullptr) {
      // Zero means that the source leaves this child to Windows; any other value replaces Windows'
      // state entirely.
      if (const long own = source->ChildState(child.lVal)) {
        state->vt = VT_I4;
        state->lVal = own;
        return S_OK;
      }
    }
    const HRESULT result = standard_->get_accState(child, state);
    // For the control itself the source's bits are added to what Windows reports, so states such
    // as focused or unavailable survive. The union is touched only when it really holds a number.
    if (SUCCEEDED(result) && IsSelf(child) && source != nullptr && state->vt == VT_I4) {
      state->lVal |= source->ExtraState();
    }
    return result;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    if (Part(child).has_value()) return DISP_E_MEMBERNOTFOUND;
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    if (Part(child).has_value()) return DISP_E_MEMBERNOTFOUND;
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    if (Part(child).has_value()) return DISP_E_MEMBERNOTFOUND;
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    return standard_->get_accFocus(focus);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return standard_->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (Part(child).has_value()) return DISP_E_MEMBERNOTFOUND;
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    if (Part(child).has_value()) return DISP_E_MEMBERNOTFOUND;
    return standard_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (const auto part = Part(child)) {
      if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
        return E_INVALIDARG;
      }
      // A part's bounds are relative to the client area, while MSAA wants screen coordinates and a
      // size in place of the right and bottom edges: a part from 10 to 110 across is 100 wide.
      POINT origin{part->bounds.left, part->bounds.top};
      ClientToScreen(hwnd_, &origin);
      *left = origin.x;
      *top = origin.y;
      *width = part->bounds.right - part->bounds.left;
      *height = part->bounds.bottom - part->bounds.top;
      return S_OK;
    }
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
    return standard_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (Part(child).has_value()) return DISP_E_MEMBERNOTFOUND;
    return standard_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT /*child*/, BSTR /*name*/) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  // CHILDID_SELF is 0, the id by which a caller means the object itself and not one of its
  // children.
  static bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
  }

  // Looked up at each call and not kept, since a reader may hold this object longer than the
  // control's source exists. On null the methods fall back on the standard object.
  AccessibleSource* Source() const { return find_(hwnd_); }

  // The painted part a child id stands for, if it is one.
  std::optional<AccessiblePart> Part(const VARIANT& child) const {
    AccessibleSource* source = Source();
    // Zero is the control itself, and negative ids are not positions among the children.
    if (child.vt != VT_I4 || child.lVal <= 0 || source == nullptr) return std::nullopt;
    long own = 0;
    if (FAILED(standard_->get_accChildCount(&own))) return std::nullopt;
    const std::vector<AccessiblePart> parts = source->AccessibleParts();
    // Part ids start right after Windows' own children. With 3 of those and 2 parts, id 4 gives
    // index 0 and id 5 index 1; id 3 gives -1 and id 6 gives 2, and both are refused. The count is
    // asked for each time because the number of children can change.
    const long index = child.lVal - own - 1;
    if (index < 0 || index >= static_cast<long>(parts.size())) return std::nullopt;
    return parts[static_cast<std::size_t>(index)];
  }

  HWND hwnd_;
  IAccessible* standard_;
  SourceFinder find_;
  // Starts at 1 for whoever creates the object, who must call Release when done with it.
  ULONG references_ = 1;
};

// Each such control's own window procedure. Kept in the program's memory,
// not in a window property: a property is read through the window server
// under Wine, once for every message, and a list that takes 30,000 lines
// gets as many messages.
std::map<HWND, WNDPROC>& OwnProcedures() {
  static std::map<HWND, WNDPROC> procedures;
  return procedures;
}

// Stands in front of a control's own procedure: answers WM_GETOBJECT itself and passes the rest
// on.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Copied out of the map, because WM_NCDESTROY erases the entry and the procedure is still called
  // after that. at() throws for a window that was never entered.
  const WNDPROC own = OwnProcedures().at(hwnd);
  if (message == WM_GETOBJECT) return AnswerGetObject(hwnd, wParam, lParam, &NativeSource);
  // The last message a window gets. The entry must go now, since Windows may give the same handle
  // to a later window.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    OwnProcedures().erase(hwnd);
  }
  return CallWindowProcW(own, hwnd, message, wParam, lParam);
}

}  // namespace

AccessibleSource* NativeSource(HWND hwnd) { return NativeControl::Of(hwnd); }

// Answers a reader's request for the client-area object. Other object ids, windows without a
// source and failures to get the system's object go to DefWindowProcW, so the reader still gets
// the plain answer.
LRESULT AnswerGetObject(HWND hwnd, WPARAM wParam, LPARAM lParam, SourceFinder find) {
  // The cast keeps the low 32 bits: OBJID_CLIENT is negative, and a 64-bit lParam may arrive
  // without its sign extended.
  if (static_cast<long>(lParam) != OBJID_CLIENT || find(hwnd) == nullptr) {
    return DefWindowProcW(hwnd, WM_GETOBJECT, wParam, lParam);
  }
  // oleacc is no known DLL: from the system folder only.
  static auto* const createStandard = win::SystemFunction<decltype(CreateStdAccessibleObject)>(
      L"oleacc.dll", "CreateStdAccessibleObject");
  static auto* const lresultFromObject =
      win::SystemFunction<decltype(LresultFromObject)>(L"oleacc.dll", "LresultFromObject");
  IAccessible* standard = nullptr;
  if (createStandard == nullptr || lresultFromObject == nullptr ||
      FAILED(createStandard(hwnd, OBJID_CLIENT, kIidAccessible,
                            reinterpret_cast<void**>(&standard)))) {
    return DefWindowProcW(hwnd, WM_GETOBJECT, wParam, lParam);
  }
  auto* accessible = new Accessible(hwnd, standard, find);
  const LRESULT result = lresultFromObject(kIidAccessible, wParam, accessible);
  // Drops the creator's reference. If lresultFromObject failed and took none, this deletes the
  // object and its error code is returned.
  accessible->Release();  // the result holds it
  return result;
}

// Must be called once per control: a second call would record ControlProc as the control's own
// procedure, and it would then call itself without end.
void AnswerForReaders(HWND control) {
  // Known before the first message reaches ControlProc.
  OwnProcedures()[control] = FromNumber<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
  SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc));
}

void NotifyValueChange(HWND hwnd) {
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void NotifyLineChange(HWND hwnd, int index) {
  // No line is current. Going on with -1 would name child 0, the list itself.
  if (index < 0) return;
  NotifyWinEvent(EVENT_OBJECT_SELECTION, hwnd, OBJID_CLIENT, index + 1);
  // A focus event draws a reader to the line, so it is sent only while the list really has the
  // focus.
  if (GetFocus() == hwnd) NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, index + 1);
}

// One event for the whole list, however many lines changed.
void NotifyLinesReplaced(HWND hwnd) {
  NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

// Name and description have separate events; both are sent, whichever of them changed.
void NotifyNameChange(HWND hwnd) {
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
  NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace vcl::win32
