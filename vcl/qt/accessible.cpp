#include "vcl/qt/accessible.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <algorithm>

#include "vcl/gauge.h"
#include "vcl/qt/peers.h"

namespace vcl::qt {

namespace {

// The core's decisions, kept on the widget for the interfaces below.
constexpr char kRoleProperty[] = "vclAccessibleRole";
constexpr char kHiddenProperty[] = "vclAccessibleHidden";

bool HiddenFromReader(const QObject* object) { return object->property(kHiddenProperty).toBool(); }

// A form: a frame or a dialog named by its caption, whose children are the
// controls the reader is to know (no shadows, no label out of sight).
class FormAccessible : public QAccessibleWidget {
 public:
  explicit FormAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Window) {}

  QAccessible::Role role() const override {
    const bool dialog =
        widget()->property(kRoleProperty).toInt() == static_cast<int>(TAccessibleRole::kDialog);
    return dialog ? QAccessible::Dialog : QAccessible::Window;
  }

  int childCount() const override { return static_cast<int>(Children().size()); }

  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = Children();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    return static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  QList<QWidget*> Children() const {
    QList<QWidget*> children;
    for (QObject* object : widget()->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (child != nullptr && !child->isWindow() && !HiddenFromReader(child))
        children.append(child);
    }
    return children;
  }
};

// The gauge: a progress bar from 0 to 100 with its percentage as text.
class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  GaugeAccessible(GaugeWidget* widget, const TGauge& gauge)
      : QAccessibleWidget(widget, QAccessible::ProgressBar), gauge_(gauge) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // The percentage, "42%", as its value text and its description.
  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Value || type == QAccessible::Description) {
      return ToQString(gauge_.Text());
    }
    return QAccessibleWidget::text(type);
  }

  QVariant currentValue() const override { return gauge_.Progress(); }
  void setCurrentValue(const QVariant& /*value*/) override {}  // the program sets it
  QVariant maximumValue() const override { return TGauge::kMaxValue; }
  QVariant minimumValue() const override { return TGauge::kMinValue; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  const TGauge& gauge_;
};

// The path edit: named by its label, and read-only to the reader while it
// is read-only to the user (Qt's own interface calls it editable always).
class EditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit EditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = Edit()->isReadOnly();
    state.editable = !Edit()->isReadOnly();
    return state;
  }

  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Value) return Edit()->text();
    return QAccessibleWidget::text(type);
  }

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !Edit()->hasSelectedText()) return;
    *startOffset = Edit()->selectionStart();
    *endOffset = *startOffset + static_cast<int>(Edit()->selectedText().size());
  }
  int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override {
    Edit()->setSelection(startOffset, endOffset - startOffset);
  }
  void removeSelection(int /*selectionIndex*/) override { Edit()->deselect(); }
  void setSelection(int /*selectionIndex*/, int startOffset, int endOffset) override {
    addSelection(startOffset, endOffset);
  }
  int cursorPosition() const override { return Edit()->cursorPosition(); }
  void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
  QString text(int startOffset, int endOffset) const override {
    return Edit()->text().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
  QRect characterRect(int /*offset*/) const override { return {}; }
  int offsetAtPoint(const QPoint& point) const override {
    return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
  }
  void scrollToSubstring(int startIndex, int /*endIndex*/) override {
    Edit()->setCursorPosition(startIndex);
  }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = std::max(characterCount(), offset);
    return {};
  }

 private:
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
};

// The drive box, named by its group box (Qt names a drop-down list after
// its current line); its value is the current line, its one child the
// list of lines, each with its text and its kind as description. The
// current line is also its text, read-only, which is where a reader looks
// for what a closed drop-down list shows.
class ComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  void selection(int /*selectionIndex*/, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int /*startOffset*/, int /*endOffset*/) override {}
  void removeSelection(int /*selectionIndex*/) override {}
  void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int /*position*/) override {}
  QString text(int startOffset, int endOffset) const override {
    return Box()->currentText().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Box()->currentText().size()); }
  QRect characterRect(int /*offset*/) const override { return {}; }
  int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
  void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = std::max(characterCount(), offset);
    return {};
  }

  QString text(QAccessible::Text type) const override {
    const int index = Box()->currentIndex();
    switch (type) {
      case QAccessible::Value:
        return Box()->currentText();
      case QAccessible::Description:
        return index < 0 ? QString()
                         : Box()->itemData(index, Qt::AccessibleDescriptionRole).toString();
      default:
        return QAccessibleWidget::text(type);
    }
  }

  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && child->object() == Box()->view() ? 0 : -1;
  }

  QStringList actionNames() const override {
    return QStringList(showMenuAction()) + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& actionName) override {
    if (actionName == showMenuAction()) {
      Box()->showPopup();
      return;
    }
    QAccessibleWidget::doAction(actionName);
  }

 private:
  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* Factory(const QString& /*className*/, QObject* object) {
  if (auto* gauge = dynamic_cast<GaugeWidget*>(object)) {
    return new GaugeAccessible(gauge, gauge->Gauge());
  }
  if (auto* form = dynamic_cast<FormWidget*>(object)) return new FormAccessible(form);
  // Every edit and drop-down list of the program is one of its controls.
  if (auto* edit = qobject_cast<QLineEdit*>(object)) return new EditAccessible(edit);
  if (auto* box = qobject_cast<QComboBox*>(object)) return new ComboBoxAccessible(box);
  return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(&Factory); }

void ApplyAccessibility(QWidget* widget, const TAccessibility& accessibility) {
  widget->setProperty(kRoleProperty, static_cast<int>(accessibility.role));
  widget->setProperty(kHiddenProperty, accessibility.hidden);
  widget->setAccessibleName(ToQString(accessibility.name));
  widget->setAccessibleDescription(ToQString(accessibility.description));
}

void AnnounceValue(QWidget* widget, int value) {
  QAccessibleValueChangeEvent event(widget, value);
  QAccessible::updateAccessibility(&event);
}

}  // namespace vcl::qt
