// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/FormMainQuillon.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "eeprom/EepromCatalogue.h"
#include "shell/qt/Fonts.h"
#include "shell/qt/UpperCaseValidator.h"

namespace shell::qt {
namespace {

// Quillon's layout values for the shared window: its own captions and positions, a 91-pixel type
// list and a black checksum.
MainWindowLayout QuillonLayout() {
    return {
        .caption = "EEPROM  Programmer",
        .version = "   Ver  1.0",
        .aboutHint = "About Quillon",
        .typeHint = "Select Eeprom",
        .typeLabelAt = {403, 13},
        .typeListAt = {438, 9},
        .typeListWidth = 91,
        .memoryLabel = "Buffer Contents",
        .gridHint = "Buffer Contents (Hex)",
        .checksumLabelAt = {419, 222},
        .checksumAt = {488, 221},
        .checksumHint = "Buffer Check Sum (Hex)",
        .checksumColour = Qt::black,
        .verifyAt = {112, 303},
        .chip = "Eeprom",
        .openMenuCaption = "&Open Hex File",
        .saveMenuCaption = "&Save  Hex File",
    };
}

// Builds a QString from the bytes read as UTF-8, with the length given so the view needs no
// terminating zero.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), int(text.size())); }

}  // namespace

// The base builds the shared controls from the layout before logic_ is constructed with this
// window as its view, so the body can add to cboType, mnuHelp and Client().
TfrmMainQuillon::TfrmMainQuillon(QuillonState& state, Hardware hardware, SettingsLocation settings)
    : TfrmMain(QuillonLayout()), logic_(state, *this, hardware, std::move(settings)) {
    // Every catalogue entry gets a row, so list rows follow catalogue order one to one.
    for (const eeprom::DeviceEntry& device : eeprom::Catalogue()) cboType->addItem(Q(device.listText));

    QPushButton* cmdErase = AddButton("cmdErase", "Era&se", "Erase Eeprom", {208, 264});
    WireDeviceCommand(cmdErase, logic_, [this] { logic_.cmdEraseClick(); });

    AddLabel("Write  Delay", {441, 62});
    QComboBox* cboWriteDelay =
        AddList(Ctl::cboWriteDelay, "cboWriteDelay", "Select Byte Write Delay Time", {439, 80}, 91, false);
    for (const eeprom::WriteDelay& delay : eeprom::WriteDelays()) cboWriteDelay->addItem(Q(delay.listText));
    // activated is emitted only for a user's choice, so an index set from code does not call the
    // logic's change handler.
    connect(cboWriteDelay, &QComboBox::activated, this, [this] { Guard([&] { logic_.cboWriteDelayChange(); }); });

    struct Field {
        Ctl ctl;
        const char* name;
        const char* label;
        const char* hint;
        int labelTop, top;
    };
    const Field fields[] = {
        {Ctl::edtBufStart, "edtBufStart", "Buffer Start", "Buffer Start Address (Hex)", 143, 141},
        {Ctl::edtBufEnd, "edtBufEnd", "Buffer End", "Buffer End Address (Hex)", 167, 165},
        {Ctl::edtE2Start, "edtE2Start", "Device Start", "Eeprom Start Address (Hex)", 191, 189},
    };
    // Each field starts at 0000, takes at most four characters through the UpperCaseValidator, is
    // registered under its Ctl, and has this window filter its events so that leaving it runs the
    // logic's exit check.
    for (const Field& field : fields) {
        AddLabel(field.label, {419, field.labelTop});
        auto* edit = new QLineEdit("0000", Client());
        edit->setObjectName(field.name);
        edit->setGeometry(488, field.top, 41, 19);
        // Four characters hold a hex address from 0000 to FFFF.
        edit->setMaxLength(4);
        edit->setValidator(new UpperCaseValidator(edit));
        edit->setToolTip(field.hint);
        edit->setFont(PixelFont("Arial", 12, true));
        edit->setStyleSheet("QLineEdit { color: blue; }");
        // No signal is connected to these fields; their check runs from the focus-out seen in
        // eventFilter below.
        edit->installEventFilter(this);
        Register(field.ctl, edit);
    }

    auto* mnuProtection = new QMenu("&Protection", this);
    mnuProtection->setObjectName("mnuProtection");
    menuBar()->insertMenu(mnuHelp->menuAction(), mnuProtection);
    QAction* remove = AddMenuItem(mnuProtection, "mnuRemoveProtection", "&Remove Protection");
    WireDeviceCommand(remove, logic_, [this] { logic_.mnuRemoveProtectionClick(); });
    QAction* set = AddMenuItem(mnuProtection, "mnuSetProtection", "&Set Protection");
    WireDeviceCommand(set, logic_, [this] { logic_.mnuSetProtectionClick(); });
    mnuProtection->addSeparator();
    QAction* keep = AddMenuItem(mnuProtection, "mnuKeepProtected", "&Keep Protected");
    // toggled passes the new state, which goes straight to the logic as checked.
    keep->setCheckable(true);
    keep->setToolTip("Write and Erase open every write cycle with the protection's sequence");
    connect(keep, &QAction::toggled, this, [this](bool checked) { Guard([&] { logic_.mnuKeepProtectedClick(checked); }); });

    // Device Info is appended to the shared Help menu after its existing items.
    QAction* info = mnuHelp->addAction("Device &Info");
    info->setObjectName("mnuDeviceInfo");
    connect(info, &QAction::triggered, this, [this] { Guard([&] { logic_.mnuDeviceInfoClick(); }); });

    // Common wiring and FormCreate run only after every Quillon control is registered, so the
    // logic's first updates find them.
    WireCommon(logic_);
    logic_.FormCreate();
}

// logic_ is destroyed when this body ends, before the base deletes the fields, which is why the
// filter must come off here and not later.
TfrmMainQuillon::~TfrmMainQuillon() {
    // The fields outlive the logic; no focus change may reach it from here on.
    for (Ctl ctl : {Ctl::edtBufStart, Ctl::edtBufEnd, Ctl::edtE2Start}) Control(ctl)->removeEventFilter(this);
}

// The address fields check what was typed when they lose the focus.
bool TfrmMainQuillon::eventFilter(QObject* watched, QEvent* event) {
    // Only FocusOut is acted on; every event, handled or not, still goes on to the base filter, so
    // nothing is swallowed.
    if (event->type() == QEvent::FocusOut) {
        const std::pair<Ctl, void (QuillonMain::*)()> exits[] = {
            {Ctl::edtBufStart, &QuillonMain::edtBufStartExit},
            {Ctl::edtBufEnd, &QuillonMain::edtBufEndExit},
            {Ctl::edtE2Start, &QuillonMain::edtE2StartExit},
        };
        // The init-capture copies the member pointer because a structured binding cannot be
        // captured by name before C++20; at most one field matches watched.
        for (const auto& [ctl, handler] : exits)
            if (watched == Control(ctl)) Guard([&, handler = handler] { (logic_.*handler)(); });
    }
    // Passing the base result back means the field still receives its focus-out after the logic's
    // check has run.
    return TfrmMain::eventFilter(watched, event);
}

}  // namespace shell::qt
