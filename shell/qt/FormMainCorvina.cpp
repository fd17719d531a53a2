// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/FormMainCorvina.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "flash/FlashCatalogue.h"
#include "shell/qt/Fonts.h"

namespace shell::qt {
namespace {

// The layout values the shared window builds its common controls from; Corvina's differ from
// Quillon's in captions, positions, the 129-pixel type list and a blue checksum.
MainWindowLayout CorvinaLayout() {
    return {
        .caption = "CORVINA Flash Programmer",
        .version = "   Ver  2.0",
        .aboutHint = "About CORVINA",
        .typeHint = "Select uController",
        .typeLabelAt = {363, 12},
        .typeListAt = {401, 8},
        .typeListWidth = 129,
        .memoryLabel = "Program Memory",
        .gridHint = "Buffer Contents Display",
        .checksumLabelAt = {419, 229},
        .checksumAt = {488, 228},
        .checksumHint = "Buffer Check Sum",
        .checksumColour = Qt::blue,
        .verifyAt = {208, 263},
        .chip = "uController",
        .openMenuCaption = "&Open Program",
        .saveMenuCaption = "&Save  Program",
    };
}

}  // namespace

// The base is built first from the layout, so cboType, mnuHelp and Client() already exist when the
// body runs; logic_ is then constructed with this window as its view.
TfrmMainCorvina::TfrmMainCorvina(CorvinaState& state, Hardware hardware, SettingsLocation settings)
    : TfrmMain(CorvinaLayout()), logic_(state, *this, hardware, std::move(settings)) {
    // Catalogue entries with an empty listText get no row, so when such an entry comes before
    // others a row index in cboType differs from that entry's catalogue index.
    for (const flash::DeviceEntry& device : flash::Catalogue())
        if (!device.listText.empty()) cboType->addItem(QString::fromUtf8(device.listText.data(), int(device.listText.size())));

    QPushButton* cmdSignature = AddButton("cmdSignature", "&Signature", "Read uController Signature", {112, 304});
    WireDeviceCommand(cmdSignature, logic_, [this] { logic_.cmdSignatureClick(); });

    auto* mnuDevice = new QMenu("&Device", this);
    mnuDevice->setObjectName("mnuDevice");
    // Inserting before Help's menu action keeps Help the last menu in the bar.
    menuBar()->insertMenu(mnuHelp->menuAction(), mnuDevice);
    QAction* erase = AddMenuItem(mnuDevice, "mnuDeviceErase", "&Erase uController");
    WireDeviceCommand(erase, logic_, [this] { logic_.mnuDeviceEraseClick(); });

    auto* fraProgBits = new QGroupBox("Program Bits", Client());
    fraProgBits->setObjectName("fraProgBits");
    fraProgBits->setGeometry(416, 66, 113, 143);
    struct Box {
        Ctl ctl;
        const char* name;
        const char* caption;
        int top;
        // A member of CorvinaMain, called on logic_ when the box is clicked.
        void (CorvinaMain::*click)();
    };
    const Box boxes[] = {
        {Ctl::chkLB1, "chkLB1", "  Lock Bit-1", 24, &CorvinaMain::chkLB1Click},
        {Ctl::chkLB2, "chkLB2", "  Lock Bit-2", 53, &CorvinaMain::chkLB2Click},
        {Ctl::chkLB3, "chkLB3", "  Lock Bit-3", 84, &CorvinaMain::chkLB3Click},
        {Ctl::chkISP, "chkISP", "  ISP Fuse", 114, &CorvinaMain::chkISPClick},
    };
    // Each box gets a fixed 97 by 17 slot inside the group at its own top, is registered under its
    // Ctl so the view methods can reach it, and gets its click handler.
    for (const Box& box : boxes) {
        auto* check = new QCheckBox(box.caption, fraProgBits);
        check->setObjectName(box.name);
        check->setGeometry(12, box.top, 97, 17);
        Register(box.ctl, check);
        // The member pointer is copied into the lambda because box ends with the loop; clicked is
        // not emitted by setChecked, so only a user's click reaches the handler.
        connect(check, &QCheckBox::clicked, this, [this, click = box.click] { Guard([&] { (logic_.*click)(); }); });
    }

    // Common wiring and then FormCreate run after every Corvina control is registered, so the
    // logic's first updates find all of them.
    WireCommon(logic_);
    logic_.FormCreate();
}

}  // namespace shell::qt
