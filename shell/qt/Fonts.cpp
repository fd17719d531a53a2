// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/Fonts.h"

namespace shell::qt {

// Qt's substitution table is global, so each family named here falls back to its Liberation match
// in every font lookup made afterwards.
void InstallFontSubstitutes() {
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Arial Narrow", "Liberation Sans Narrow");
    QFont::insertSubstitution("Courier New", "Liberation Mono");
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
}

// Sized in pixels, not points, to fit the forms' fixed pixel geometry whatever the screen's DPI.
QFont PixelFont(const char* family, int pixels, bool bold) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace shell::qt
