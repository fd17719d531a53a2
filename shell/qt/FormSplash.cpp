// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/FormSplash.h"

#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "shell/qt/Pictures.h"

namespace shell::qt {

TfrmSplash::TfrmSplash(Program program) : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("frmSplash");
    // Paired with the single-shot timer's close, this deletes the window after five seconds, so
    // whoever creates it need not keep or free the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(548, 405);
    auto* image = new QLabel(this);
    image->setObjectName("Image1");
    image->setGeometry(rect());
    // The 526 x 335 picture is stretched to fill the whole 548 x 405 window.
    image->setScaledContents(true);
    image->setPixmap(SplashPicture(program));
    // With no screen, the window stays wherever the system places it.
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(kSplashMilliseconds);
    connect(timer_, &QTimer::timeout, this, &QWidget::close);
    timer_->start();
}

}  // namespace shell::qt
