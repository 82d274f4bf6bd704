// What a screen reader asks the Win32 windows through MSAA (oleacc): role,
// name, value, description and state of each window and control, the
// painted labels as children of their window, and the gauge's value as it
// moves. Under Wine, Windows' own objects for standard buttons answer
// "client" where Windows says "push button"; their names are Windows' own
// and not asked here.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "src/install/install.h"
#include "src/installPath/installPath.h"
#include "src/installPath1/installPath1.h"
#include "support/driver.h"
#include "support/tempdrive.h"
#include "support/win32/driver_win32.h"
#include "vcl/application.h"
#include "vcl/form.h"
#include "vcl/gauge.h"
#include "win/windows/api.h"

// AccessibleObjectFromWindow and the roles; after the Windows API.
#include <oleacc.h>

namespace {

// IAccessible's id spelt out: mingw-w64's import library's did not work.
constexpr GUID kIidAccessible = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

HWND WindowOf(const vcl::TControl& control) { return static_cast<HWND>(control.Peer().Handle()); }

VARIANT Self(long child = CHILDID_SELF) {
  VARIANT id;
  VariantInit(&id);
  id.vt = VT_I4;
  id.lVal = child;
  return id;
}

std::string Utf8(BSTR text) {
  if (text == nullptr) return {};
  const std::wstring wide(text, SysStringLen(text));
  SysFreeString(text);
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), result.data(), size,
                      nullptr, nullptr);
  return result;
}

// What MSAA says of a window's client area, or of one of its children.
struct Answer {
  long role = 0;
  std::string name;
  std::string value;
  std::string description;
  long state = 0;
};

class Object {
 public:
  explicit Object(HWND hwnd) {
    EXPECT_EQ(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                         reinterpret_cast<void**>(&accessible_)),
              S_OK);
  }
  ~Object() {
    if (accessible_ != nullptr) accessible_->Release();
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Answer Ask(long child = CHILDID_SELF) const {
    Answer answer;
    if (accessible_ == nullptr) return answer;
    VARIANT role;
    VariantInit(&role);
    if (accessible_->get_accRole(Self(child), &role) == S_OK && role.vt == VT_I4) {
      answer.role = role.lVal;
    }
    BSTR text = nullptr;
    if (accessible_->get_accName(Self(child), &text) == S_OK) answer.name = Utf8(text);
    text = nullptr;
    if (accessible_->get_accValue(Self(child), &text) == S_OK) answer.value = Utf8(text);
    text = nullptr;
    if (accessible_->get_accDescription(Self(child), &text) == S_OK) {
      answer.description = Utf8(text);
    }
    VARIANT state;
    VariantInit(&state);
    if (accessible_->get_accState(Self(child), &state) == S_OK && state.vt == VT_I4) {
      answer.state = state.lVal;
    }
    return answer;
  }

  // The children that are no window of their own (painted labels,
  // pictures): role and name.
  std::vector<std::pair<long, std::string>> SimpleChildren() const {
    std::vector<std::pair<long, std::string>> children;
    long count = 0;
    if (accessible_ == nullptr || accessible_->get_accChildCount(&count) != S_OK) return children;
    for (long child = 1; child <= count; ++child) {
      IDispatch* window = nullptr;
      if (accessible_->get_accChild(Self(child), &window) == S_OK) {
        window->Release();
        continue;
      }
      // Wine's own object gives no window of a child window, nor a role.
      const Answer answer = Ask(child);
      if (answer.role != 0) children.emplace_back(answer.role, answer.name);
    }
    return children;
  }

 private:
  IAccessible* accessible_ = nullptr;
};

void ExpectAnswer(HWND hwnd, long role, const std::string& name, const std::string& what) {
  const Answer answer = Object(hwnd).Ask();
  EXPECT_EQ(answer.role, role) << what;
  EXPECT_EQ(answer.name, name) << what;
}

// The windows whose value changes were told, in turn.
std::vector<HWND>& ValueChanges() {
  static std::vector<HWND> windows;
  return windows;
}

void CALLBACK ValueChanged(HWINEVENTHOOK /*hook*/, DWORD /*event*/, HWND hwnd, LONG object,
                           LONG /*child*/, DWORD /*thread*/, DWORD /*time*/) {
  if (object == OBJID_CLIENT) ValueChanges().push_back(hwnd);
}

// An event a reader hears, with what AccessibleObjectFromEvent then
// gives for it.
struct Heard {
  DWORD event;
  HWND hwnd;
  long child;
  std::string name;
  std::string value;
  long state;
};

std::vector<Heard>& HeardEvents() {
  static std::vector<Heard> events;
  return events;
}

void CALLBACK Hear(HWINEVENTHOOK /*hook*/, DWORD event, HWND hwnd, LONG object, LONG child,
                   DWORD /*thread*/, DWORD /*time*/) {
  if (object != OBJID_CLIENT) return;
  Heard heard{event, hwnd, child, {}, {}, 0};
  IAccessible* accessible = nullptr;
  VARIANT id;
  VariantInit(&id);
  if (AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object), static_cast<DWORD>(child),
                                &accessible, &id) == S_OK) {
    BSTR text = nullptr;
    if (accessible->get_accName(id, &text) == S_OK) heard.name = Utf8(text);
    text = nullptr;
    if (accessible->get_accValue(id, &text) == S_OK) heard.value = Utf8(text);
    VARIANT state;
    VariantInit(&state);
    if (accessible->get_accState(id, &state) == S_OK && state.vt == VT_I4) heard.state = state.lVal;
    accessible->Release();
  }
  HeardEvents().push_back(heard);
}

// Listens, as a screen reader does, to focus, selection, value and
// reordering events of this process while it lives.
class Listener {
 public:
  Listener()
      : hook_(SetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_VALUECHANGE, nullptr, &Hear,
                              GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT)) {
    EXPECT_NE(hook_, nullptr);
    HeardEvents().clear();
  }
  ~Listener() { UnhookWinEvent(hook_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // What was heard since the last call, once the events have come.
  std::vector<Heard> Take() {
    const std::size_t before = HeardEvents().size();
    vcl::Application->ProcessMessagesUntil([] { return true; });
    for (int round = 0; round < 20 && HeardEvents().size() == before; ++round) Sleep(10);
    vcl::Application->ProcessMessagesUntil([] { return true; });
    return std::exchange(HeardEvents(), {});
  }

 private:
  HWINEVENTHOOK hook_;
};

bool HeardOn(const std::vector<Heard>& heard, DWORD event, HWND hwnd) {
  for (const Heard& one : heard) {
    if (one.event == event && one.hwnd == hwnd) return true;
  }
  return false;
}

// The last such event about a child (a line) of the window.
const Heard* FindLine(const std::vector<Heard>& heard, DWORD event, HWND hwnd) {
  const Heard* found = nullptr;
  for (const Heard& one : heard) {
    if (one.event == event && one.hwnd == hwnd && one.child != CHILDID_SELF) found = &one;
  }
  return found;
}

const Heard* Find(const std::vector<Heard>& heard, DWORD event, HWND hwnd) {
  for (const Heard& one : heard) {
    if (one.event == event && one.hwnd == hwnd) return &one;
  }
  return nullptr;
}

std::string Describe(const std::vector<Heard>& heard) {
  std::string text;
  for (const Heard& one : heard) {
    std::ostringstream line;
    line << "\n  event 0x" << std::hex << one.event << std::dec << " child " << one.child
         << " name \"" << one.name << "\" value \"" << one.value << "\" state 0x" << std::hex
         << one.state;
    text += line.str();
  }
  return text;
}

// Closes the chooser and the target dialog, and lets the forms go.
void CloseAll(TFrmVerzeichniswahl& chooser) {
  chooser.Close();
  FrmPath->Close();
  delete FrmPath;
  FrmPath = nullptr;
  delete FrmSetup;
  FrmSetup = nullptr;
}

const std::string kSetupTitle = "NAL TEP TRAINING Merrow Version 1.1";
const std::string kLabel = "Installiere im Verzeichnis...";

// The setup window: its titles once each, the shadows left out; the gauge
// a progress bar whose value is its percentage, each change told.
TEST(Win32Accessibility, SetupWindowAndGauge) {
  testsupport::TempDrive drive;
  vcl::Application->CreateForm(FrmSetup);
  FrmSetup->Show();
  const Object window(WindowOf(*FrmSetup));
  EXPECT_EQ(window.Ask().name, "Setup ...");
  EXPECT_EQ(window.SimpleChildren(),
            (std::vector<std::pair<long, std::string>>{{ROLE_SYSTEM_STATICTEXT, "Setup"},
                                                       {ROLE_SYSTEM_STATICTEXT, kSetupTitle}}));

  HWND gauge = WindowOf(*FrmSetup->Gauge1);
  ExpectAnswer(gauge, ROLE_SYSTEM_PROGRESSBAR, "Fortschritt", "the gauge");
  FrmSetup->Gauge1->SetVisible(true);
  ValueChanges().clear();
  HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, &ValueChanged,
                      GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  for (int value = 10; value <= 100; value += 10) {
    FrmSetup->Gauge1->SetProgress(value);
    if (value == 40) {
      const Answer answer = Object(gauge).Ask();
      EXPECT_EQ(answer.value, "40%");
      EXPECT_EQ(answer.description, "40%");
    }
  }
  vcl::Application->ProcessMessagesUntil([] { return ValueChanges().size() >= 10; });
  UnhookWinEvent(hook);
  EXPECT_EQ(ValueChanges(), std::vector<HWND>(10, gauge)) << "one value change told for each step";
  delete FrmSetup;
  FrmSetup = nullptr;
}

// The target dialog is a dialog; its path edit is named by its label and
// read-only, until the chooser opens. The chooser's drive box and
// directory list are named by their group boxes, their lines described by
// their kind. The hidden path label is left out.
TEST(Win32Accessibility, TargetDialogAndChooser) {
  testsupport::TempDrive drive;
  vcl::Application->CreateForm(FrmSetup);
  vcl::Application->CreateForm(FrmPath);
  FrmPath->Show();
  const Object dialog(WindowOf(*FrmPath));
  EXPECT_EQ(dialog.Ask().role, ROLE_SYSTEM_DIALOG);
  EXPECT_EQ(dialog.Ask().name, "Zielverzeichnis...");
  EXPECT_EQ(dialog.SimpleChildren(),
            (std::vector<std::pair<long, std::string>>{{ROLE_SYSTEM_STATICTEXT, kLabel}}));
  HWND edit = WindowOf(*FrmPath->EdtPath);
  ExpectAnswer(edit, ROLE_SYSTEM_TEXT, kLabel, "the path edit");
  EXPECT_NE(Object(edit).Ask().state & STATE_SYSTEM_READONLY, 0) << "the path edit is read-only";

  FrmPath->BttnAendern->Click();
  TFrmVerzeichniswahl* chooser = FrmPath->ChooserForm;
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(Object(edit).Ask().state & STATE_SYSTEM_READONLY, 0) << "writable beside the chooser";
  ExpectAnswer(WindowOf(*chooser), ROLE_SYSTEM_CLIENT, "Verzeichniswahl", "the chooser");
  ExpectAnswer(WindowOf(*chooser->DriveComboBox1), ROLE_SYSTEM_COMBOBOX, "Laufwerk", "drive box");
  EXPECT_EQ(Object(WindowOf(*chooser->DriveComboBox1)).Ask().description, "Festplatte");
  const Object list(WindowOf(*chooser->DirectoryListBox1));
  EXPECT_EQ(list.Ask().role, ROLE_SYSTEM_LIST);
  EXPECT_EQ(list.Ask().name, "Verzeichnis");
  EXPECT_EQ(list.Ask(1).description, "Geöffneter Ordner") << "the root's line";
  CloseAll(*chooser);
}

// What a reader hears in the chooser: in the directory list each line the
// highlight moves to, as the focused and selected child with its name; on a
// change of drive the drive box's new value, while the directory list,
// whose lines are replaced, does not take the reader's focus away.
// Windows' own list box tells a reader of its highlight itself; Wine's
// tells nothing, and the program tells it.
TEST(Win32Accessibility, ChooserTellsItsChanges) {
  testsupport::TempDrive drive;
  vcl::Application->CreateForm(FrmSetup);
  vcl::Application->CreateForm(FrmPath);
  FrmPath->Show();
  FrmPath->BttnAendern->Click();
  TFrmVerzeichniswahl* chooser = FrmPath->ChooserForm;
  ASSERT_NE(chooser, nullptr);
  vcl::TDirectoryListBox& folders = *chooser->DirectoryListBox1;
  vcl::TDriveComboBox& drives = *chooser->DriveComboBox1;
  HWND list = WindowOf(folders);
  HWND box = WindowOf(drives);
  ASSERT_GE(folders.Lines().size(), 1U);
  ASSERT_GE(drives.Lines().size(), 2U) << "a second drive to change to";

  const Object lines(list);
  EXPECT_EQ(lines.Ask(1).name, folders.Lines()[0].text) << "a line is named by its text";
  EXPECT_NE(lines.Ask(folders.ItemIndex() + 1).state & STATE_SYSTEM_SELECTED, 0)
      << "the current line is selected";
  EXPECT_EQ(Object(box).Ask().value, drives.Lines()[drives.ItemIndex()].text)
      << "the drive box's value is its current line";

  Listener listener;
  folders.SetFocus();
  listener.Take();
  const int start = folders.ItemIndex();
  testdriver::PressKey(folders, start == 0 ? testdriver::Key::kDown : testdriver::Key::kUp);
  const int moved = folders.ItemIndex();
  ASSERT_NE(moved, start);
  std::vector<Heard> heard = listener.Take();
  const Heard* focus = FindLine(heard, EVENT_OBJECT_FOCUS, list);
  ASSERT_NE(focus, nullptr) << "the highlight's move is told as a focus move" << Describe(heard);
  EXPECT_EQ(focus->child, moved + 1);
  EXPECT_EQ(focus->name, folders.Lines()[static_cast<std::size_t>(moved)].text);
  EXPECT_NE(focus->state & STATE_SYSTEM_FOCUSED, 0) << Describe(heard);
  EXPECT_NE(focus->state & STATE_SYSTEM_SELECTED, 0);
  const Heard* selection = FindLine(heard, EVENT_OBJECT_SELECTION, list);
  ASSERT_NE(selection, nullptr) << "and as the selection" << Describe(heard);
  EXPECT_EQ(selection->child, moved + 1);

  // The line opened: the path edit beside the chooser follows, and says so.
  HWND edit = WindowOf(*FrmPath->EdtPath);
  testdriver::PressKey(folders, testdriver::Key::kReturn);
  heard = listener.Take();
  const Heard* path = Find(heard, EVENT_OBJECT_VALUECHANGE, edit);
  ASSERT_NE(path, nullptr) << "the path edit's change is told" << Describe(heard);
  EXPECT_EQ(path->value, FrmPath->EdtPath->Text());

  drives.SetFocus();
  listener.Take();
  const int before = drives.ItemIndex();
  testdriver::PressKey(drives, before == 0 ? testdriver::Key::kDown : testdriver::Key::kUp);
  ASSERT_NE(drives.ItemIndex(), before);
  heard = listener.Take();
  const Heard* value = Find(heard, EVENT_OBJECT_VALUECHANGE, box);
  ASSERT_NE(value, nullptr) << "the change of drive is told" << Describe(heard);
  EXPECT_EQ(value->value, drives.Lines()[static_cast<std::size_t>(drives.ItemIndex())].text);
  EXPECT_TRUE(HeardOn(heard, EVENT_OBJECT_REORDER, list)) << "the new lines are told";
  EXPECT_FALSE(HeardOn(heard, EVENT_OBJECT_FOCUS, list))
      << "the reader stays in the drive box" << Describe(heard);

  CloseAll(*chooser);
}

// A message window is a dialog named by its caption, with its text as a
// label beside its named picture; not as its description too, which a
// reader would read as well.
TEST(Win32Accessibility, MessageWindow) {
  const std::string text = "Folgender Fehler trat auf: Datei nicht gefunden";
  const auto shown = vcl::Application->Peer().ShowMessage(
      {vcl::MessageKind::kMessageDialog, "Fehler", text, vcl::MessageIcon::kStop});
  HWND window = testdriver::OwnMessageWindow();
  ASSERT_NE(window, nullptr);
  const Object message(window);
  EXPECT_EQ(message.Ask().role, ROLE_SYSTEM_DIALOG);
  EXPECT_EQ(message.Ask().name, "Fehler");
  EXPECT_EQ(message.Ask().description, "");
  EXPECT_EQ(message.SimpleChildren(),
            (std::vector<std::pair<long, std::string>>{{ROLE_SYSTEM_GRAPHIC, "Stopp"},
                                                       {ROLE_SYSTEM_STATICTEXT, text}}));
}

}  // namespace
