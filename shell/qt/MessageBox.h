// SPDX-License-Identifier: GPL-3.0-or-later
// The message boxes of both programs, by kind.
#pragma once

#include <QString>

#include "shell/MainView.h"

class QWidget;

namespace shell::qt {

Answer ShowMessageBox(QWidget* parent, const QString& text, const QString& title, Box kind);

}  // namespace shell::qt
