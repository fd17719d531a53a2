// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/FormDeviceInfo.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "eeprom/DeviceInfoText.h"
#include "shell/qt/Fonts.h"

namespace shell::qt {

// A fixed 353×303 silver box. It shows eeprom::DeviceInfoLines read-only, unwrapped, in a
// monospaced font, over the tooltip background colour.
TfrmDeviceInfo::TfrmDeviceInfo(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("frmDeviceInfo");
    setWindowTitle("Device Info");
    setModal(true);
    setFixedSize(353, 303);
    setAutoFillBackground(true);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(silver);

    auto* text = new QPlainTextEdit(this);
    text->setObjectName("mmoDeviceInfo");
    text->setGeometry(16, 16, 321, 233);
    text->setReadOnly(true);
    // Read-only still lets the user select and copy with mouse or keyboard.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each line stays on one row, so columns in the fixed-width font line up.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(PixelFont("Courier New", 15, true));
    QPalette tip = text->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::Text, Qt::black);
    text->setPalette(tip);
    QStringList lines;
    // Each string_view is converted with its length, so lines need no null terminator.
    for (std::string_view line : eeprom::DeviceInfoLines()) lines << QString::fromUtf8(line.data(), int(line.size()));
    text->setPlainText(lines.join('\n'));

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OkButton");
    // The 89-pixel button sits near the centre of the 353-pixel width: (353 − 89) / 2 = 132.
    ok->setGeometry(133, 265, 89, 25);
    ok->setAutoDefault(false);  // Enter in the text does nothing
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);  // hidden, shown again next time
}

}  // namespace shell::qt
