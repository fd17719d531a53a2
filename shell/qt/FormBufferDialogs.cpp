// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/FormBufferDialogs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "shell/qt/Fonts.h"
#include "shell/qt/UpperCaseValidator.h"
#include "shell/qt/MessageBox.h"

namespace shell::qt {
namespace {

// Width shared by both buffer dialogs.
constexpr int kWidth = 232;

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int left, int top) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(left, top, 75, 25);
    button->setAutoDefault(false);  // Enter belongs to the key filter
    return button;
}

// The character a key press types, as the key filter sees it; 0 for keys that
// type nothing (arrows, Tab, Delete), which the filter never sees.
char TypedCharacter(const QKeyEvent& key) {
    // Enter, Backspace and Esc become CR, BS and ESC, so every key that matters reaches KeyPress
    // as one char.
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) return '\r';
    if (key.key() == Qt::Key_Backspace) return '\b';
    if (key.key() == Qt::Key_Escape) return '\x1b';
    const QString text = key.text();
    // Empty text, multi-unit text and control characters all give 0. Any printable non-ASCII
    // character becomes 0x7f instead of a truncated byte: 'é' (U+00E9) gives 0x7f.
    if (text.size() != 1 || text[0].unicode() < 0x20) return 0;
    return text[0].unicode() < 0x80 ? static_cast<char>(text[0].unicode()) : '\x7f';
}

}  // namespace

// The frame has a title and a close button only, and the dialog stays on top. The font set here is
// inherited by the field labels.
BufferDialogWindow::BufferDialogWindow(const char* name, const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    setFont(PixelFont("Arial", 12));
}

// Each field gets a 110-pixel label at left 16 and a 60-pixel edit at left 130. The edit's
// validator handles case, and its keys pass through this dialog's filter. A second call with the
// same field replaces the map entry.
QLineEdit* BufferDialogWindow::AddField(Field field, const char* name, const QString& label, int maxLength, int top) {
    auto* text = new QLabel(label, this);
    text->setGeometry(16, top + 2, 110, 18);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setGeometry(130, top, 60, 21);
    edit->setMaxLength(maxLength);
    edit->setValidator(new UpperCaseValidator(edit));
    edit->setFont(PixelFont("Arial", 12, true));
    edit->installEventFilter(this);
    fields_[field] = edit;
    return edit;
}

// Only key presses are taken over; other events go to QDialog. A key that types nothing returns
// false, so Qt handles it as usual (arrows move the cursor). For the rest, KeyPress decides: Pass
// lets the edit take the character, Swallow drops it, and SwallowAndStep drops it and calls Step.
bool BufferDialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const char key = TypedCharacter(*static_cast<QKeyEvent*>(event));
    if (key == 0) return false;
    switch (KeyPress(key, watched)) {
        case KeyAction::Pass: return false;
        case KeyAction::Swallow: return true;
        case KeyAction::SwallowAndStep: Step(); return true;
    }
    // Any value outside the three listed drops the key.
    return true;
}

// Esc reaches the dialog itself from wherever the focus is.
void BufferDialogWindow::keyPressEvent(QKeyEvent* event) {
    // Other keys keep QDialog's handling. Esc skips QDialog's own Esc handling, which would call
    // reject().
    if (event->key() == Qt::Key_Escape)
        KeyPress('\x1b', this);
    else
        QDialog::keyPressEvent(event);
}

// at() throws std::out_of_range for a field this dialog never added, such as edtStart in Edit
// Buffer.
void BufferDialogWindow::SetText(Field field, const std::string& text) {
    fields_.at(field)->setText(QString::fromStdString(text));
}

std::string BufferDialogWindow::Text(Field field) const { return fields_.at(field)->text().toStdString(); }

// The edit takes focus first, so the selection shows in the focused field.
void BufferDialogWindow::SelectAll(Field field) {
    fields_.at(field)->setFocus();
    fields_.at(field)->selectAll();
}

// The box is parented to this dialog, so it appears over the dialog.
Answer BufferDialogWindow::MessageBox(const std::string& text, const std::string& title, Box kind) {
    return ShowMessageBox(this, QString::fromStdString(text), QString::fromStdString(title), kind);
}

// OK is created first and placed first in the tab order, before Address and Data.
TfrmEditBuffer::TfrmEditBuffer(EditBufferDialog& logic, QWidget* parent)
    : BufferDialogWindow("frmEditBuffer", "Edit Buffer", parent), logic_(logic) {
    setFixedSize(kWidth, 130);
    QPushButton* ok = Button(this, "btnOk", "OK", (kWidth - 75) / 2, 88);
    QLineEdit* address = AddField(Field::edtAdr, "edtAdr", "Address :", 4, 16);
    QLineEdit* value = AddField(Field::edtData, "edtData", "Data :", 2, 48);
    setTabOrder(ok, address);
    setTabOrder(address, value);
    struct Stepper {
        const char* name;
        Qt::ArrowType arrow;
        int left;
        void (EditBufferDialog::*click)();
    };
    // The steppers sit 33 pixels left and 8 pixels right of OK: decrement at 78 − 33 = 45,
    // increment at 153 + 8 = 161. They take no focus, so clicking one leaves the keyboard in its
    // field.
    for (const Stepper& s : {Stepper{"sbtDec", Qt::LeftArrow, (kWidth - 75) / 2 - 33, &EditBufferDialog::sbtDecClick},
                             Stepper{"sbtInc", Qt::RightArrow, (kWidth + 75) / 2 + 8, &EditBufferDialog::sbtIncClick}}) {
        auto* button = new QToolButton(this);
        button->setObjectName(s.name);
        button->setArrowType(s.arrow);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(s.left, 88, 25, 25);
        // Each button captures its own member pointer, so each click calls the matching logic
        // method.
        connect(button, &QToolButton::clicked, this, [this, click = s.click] { (logic_.*click)(); });
    }
    connect(ok, &QPushButton::clicked, this, [this] { logic_.btnOkClick(); });
    // Attach comes last, when both fields are registered, so view calls from the logic find them.
    logic_.Attach(*this);
}

KeyAction TfrmEditBuffer::KeyPress(char key, QObject* target) {
    if (key == '\x1b') return KeyAction::Swallow;  // only the close box ends this dialog
    // FormKeyPress is told whether the key was typed in one of the two edits.
    return EditBufferDialog::FormKeyPress(key, target == Edit(Field::edtAdr) || target == Edit(Field::edtData));
}

TfrmFillBuffer::TfrmFillBuffer(FillBufferDialog& logic, QWidget* parent)
    : BufferDialogWindow("frmFillBuffer", "Fill Buffer", parent), logic_(logic) {
    setFixedSize(kWidth, 160);
    QPushButton* cancel = Button(this, "btnCancel", "Cancel", 32, 120);
    QPushButton* ok = Button(this, "btnOk", "OK", kWidth - 32 - 75, 120);
    QLineEdit* start = AddField(Field::edtStart, "edtStart", "Start Address :", 4, 16);
    QLineEdit* end = AddField(Field::edtEnd, "edtEnd", "End Address :", 4, 48);
    QLineEdit* value = AddField(Field::edtData, "edtData", "Data :", 2, 80);
    setTabOrder(cancel, ok);
    setTabOrder(ok, start);
    setTabOrder(start, end);
    setTabOrder(end, value);
    connect(cancel, &QPushButton::clicked, this, [this] { logic_.btnCancelClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { logic_.btnOkClick(); });
    logic_.Attach(*this);
}

// The target is unused: Fill Buffer treats keys the same in every field.
KeyAction TfrmFillBuffer::KeyPress(char key, QObject*) {
    if (key == '\x1b') {  // the cancel button's key
        logic_.btnCancelClick();
        return KeyAction::Swallow;
    }
    return FillBufferDialog::FormKeyPress(key);
}

}  // namespace shell::qt
