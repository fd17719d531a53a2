// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/Pictures.h"

#include <QLinearGradient>
#include <QPainter>

#include "shell/qt/Fonts.h"

namespace shell::qt {
namespace {

// A chip seen from above: a black body with its pins on two sides.
void DrawChip(QPainter& p, QRectF body, int pinsPerSide, const QString& marking) {
    // Pins go first so the body painted over them hides any overlap; each pin is half a pitch
    // wide, centred in its pitch, and sticks out 18 % of the body's height above and below.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 190, 200));
    // For the splash chip, 240 wide with 20 pins a side, the pitch is 12, so pin 0 spans x 146 to
    // 152.
    const double pitch = body.width() / pinsPerSide;
    for (int i = 0; i < pinsPerSide; ++i) {
        const double x = body.left() + pitch * (i + 0.25);
        p.drawRect(QRectF(x, body.top() - body.height() * 0.18, pitch * 0.5, body.height() * 0.18));
        p.drawRect(QRectF(x, body.bottom(), pitch * 0.5, body.height() * 0.18));
    }
    p.setBrush(QColor(25, 25, 30));
    p.drawRoundedRect(body, 3, 3);
    p.setBrush(QColor(60, 60, 70));
    // The pin-1 dot sits at the body's left end, a fifth of its height in, on the vertical centre
    // line.
    p.drawEllipse(QPointF(body.left() + body.height() * 0.2, body.center().y()), body.height() * 0.09,
                  body.height() * 0.09);
    p.setPen(QColor(230, 230, 230));
    // The marking's size follows the body height: 70 gives 21 on the splash.
    p.setFont(PixelFont("Arial", int(body.height() * 0.3), true));
    p.drawText(body, Qt::AlignCenter, marking);
}

}  // namespace

QPixmap SplashPicture(Program program) {
    const bool corvina = program == Program::Corvina;
    // Not cleared first: the gradient fill below covers every pixel.
    QPixmap pixmap(526, 335);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 335);
    sky.setColorAt(0, corvina ? QColor(10, 40, 110) : QColor(70, 20, 90));
    sky.setColorAt(1, corvina ? QColor(0, 120, 160) : QColor(150, 60, 120));
    p.fillRect(pixmap.rect(), sky);
    // board traces
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    // Each trace falls 60 pixels across the width; starting at y 40 and every 36 pixels gives nine
    // lines, the last from y 328.
    for (int y = 40; y < 335; y += 36) p.drawLine(0, y, 526, y + 60);
    // Centred across the width: (526 - 240) / 2 = 143.
    DrawChip(p, QRectF(143, 150, 240, 70), 20, corvina ? "AT89C51" : "AT28C64");
    p.setPen(Qt::white);
    p.setFont(PixelFont("Arial", 54, true));
    p.drawText(QRect(0, 22, 526, 80), Qt::AlignCenter, corvina ? "CORVINA" : "QUILLON");
    p.setFont(PixelFont("Arial", 20, true));
    p.drawText(QRect(0, 92, 526, 30), Qt::AlignCenter,
               corvina ? "ATMEL 89 Series Flash Programmer" : "Parallel EEPROM Programmer");
    p.setFont(PixelFont("Arial", 16));
    p.drawText(QRect(0, 270, 526, 30), Qt::AlignCenter, corvina ? "Version 2.0" : "Version 1.0");
    return pixmap;
}

QPixmap AboutPicture(Program program) {
    const bool corvina = program == Program::Corvina;
    QPixmap pixmap(corvina ? QSize(145, 52) : QSize(156, 103));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (corvina) {
        DrawChip(p, QRectF(8, 12, 129, 28), 20, "AT89C51");
    } else {
        // Quillon's chip sits higher, leaving room for the caption drawn from y 76.
        DrawChip(p, QRectF(20, 22, 116, 40), 14, "28C64");
        p.setPen(QColor(0, 0, 128));
        p.setFont(PixelFont("Arial", 14, true));
        p.drawText(QRect(0, 76, 156, 24), Qt::AlignCenter, "EEPROM");
    }
    return pixmap;
}

}  // namespace shell::qt
