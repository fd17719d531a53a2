// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/FormLineTest.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/qt/Fonts.h"

namespace shell::qt {
namespace {

constexpr int kRow = 15;         // between pin centres
constexpr int kBodyWidth = 124;  // the package between its pin rows
constexpr int kLead = 10;        // a pin's stub
constexpr int kNumber = 28;      // room for the pin numbers outside
constexpr int kMargin = 8;

// kMarked colours the step's pin, kGround the socket's ground pin.
const QColor kMarked(200, 0, 0);
const QColor kGround(0, 70, 160);

// The length is passed explicitly, so views that are not null-terminated convert correctly.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

}  // namespace

SocketPicture::SocketPicture(QWidget* parent) : QWidget(parent) {
    setObjectName("socketPicture");
    // Pin numbers and names are drawn in this font, made bold for picked pins.
    setFont(PixelFont("Arial", 11));
}

// Keeps a pointer to walk, not a copy, so walk must outlive the picture or the next Draw.
// updateGeometry makes the layout ask sizeHint again, since another pin count changes the height.
void SocketPicture::Draw(const device::SocketWalk& walk, int marked, int ground) {
    walk_ = &walk;
    marked_ = marked;
    ground_ = ground;
    updateGeometry();
    update();
}

// Before any Draw, the hint is sized for 20 rows. Width is 2 × (8 + 28 + 10) + 124 = 216. Height
// is 2 × 8 + (rows + 1) × 15; for 28 pins, 16 + 15 × 15 = 241.
QSize SocketPicture::sizeHint() const {
    const int rows = walk_ ? static_cast<int>(walk_->pins.size()) / 2 : 20;
    return {2 * (kMargin + kNumber + kLead) + kBodyWidth, 2 * kMargin + (rows + 1) * kRow};
}

void SocketPicture::paintEvent(QPaintEvent*) {
    // Nothing is drawn until Draw supplies a walk.
    if (!walk_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int count = static_cast<int>(walk_->pins.size());
    const int rows = count / 2;
    const int left = kMargin + kNumber + kLead;
    // The body is one row taller than the pin rows, leaving one pin pitch above the first pin and
    // below the last.
    const QRect body(left, kMargin, kBodyWidth, (rows + 1) * kRow);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(QColor(235, 235, 235));
    painter.drawRect(body);
    // The notch at the pin 1 end.
    painter.setBrush(palette().window());
    // Qt angles are in sixteenths of a degree. This fills the lower half of a 20-pixel circle
    // centred on the top edge in the window colour, so it cuts into the body.
    painter.drawChord(QRect(body.center().x() - 10, body.top() - 10, 20, 20), 180 * 16, 180 * 16);

    for (int pin = 1; pin <= count; ++pin) {
        // Pins 1 to count/2 down the left side, the rest up the right.
        const bool leftSide = pin <= rows;
        // For 28 pins, pin 15 lands on row 13 at the bottom right, and pin 28 on row 0, opposite
        // pin 1.
        const int row = leftSide ? pin - 1 : count - pin;
        const int y = body.top() + kRow * (row + 1);
        // When the marked pin is also the ground pin, the marked colour wins.
        const QColor colour = pin == marked_ ? kMarked : pin == ground_ ? kGround : QColor(Qt::black);
        const bool picked = pin == marked_ || pin == ground_;
        QFont font = this->font();
        font.setBold(picked);
        painter.setFont(font);
        painter.setPen(QPen(colour, picked ? 3 : 1.5));
        // The stub runs kLead pixels outward from the body's edge. Picked pins get a dot at its
        // outer end.
        const int outer = leftSide ? body.left() - kLead : body.right() + kLead;
        painter.drawLine(leftSide ? body.left() : body.right(), y, outer, y);
        if (picked) {
            painter.setBrush(colour);
            painter.drawEllipse(QPoint(outer, y), 3, 3);
        }
        // Numbers stand outside the stubs: right-aligned against the left stub, left-aligned 8
        // pixels past the right one.
        const QRect number(leftSide ? kMargin : body.right() + kLead + 8, y - kRow / 2, kNumber - 8, kRow);
        painter.drawText(number, (leftSide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, QString::number(pin));
        // Names sit inside the body, each in nearly half its width. Left names align left and
        // right names align right, so the two columns do not meet.
        const QRect name(leftSide ? body.left() + 4 : body.center().x(), y - kRow / 2, kBodyWidth / 2 - 5, kRow);
        painter.drawText(name, (leftSide ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                         Q(walk_->pins[static_cast<size_t>(pin - 1)]));
    }
}

// WindowModal blocks only the parent window. Every button, Esc and the close box report through
// answer.
TfrmLineTest::TfrmLineTest(QWidget* parent, std::function<void(device::LineAnswer)> answer)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      answer_(std::move(answer)) {
    setObjectName("frmLineTest");
    setWindowTitle("Test Socket Lines");
    setWindowModality(Qt::WindowModal);
    setFont(PixelFont("Arial", 12));

    picture_ = new SocketPicture(this);
    heading_ = new QLabel(this);
    heading_->setObjectName("stxStep");
    heading_->setFont(PixelFont("Arial", 14, true));
    line_ = new QLabel(this);
    line_->setObjectName("stxLine");
    line_->setWordWrap(true);
    line_->setFont(PixelFont("Arial", 13, true));
    note_ = new QLabel(this);
    note_->setObjectName("stxNote");
    note_->setWordWrap(true);

    // Each button sends its fixed answer. autoDefault is off, so only the default Next responds to
    // Enter.
    const auto button = [this](const char* name, const QString& caption, device::LineAnswer said) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, said] { answer_(said); });
        return b;
    };
    back_ = button("cmdBack", "&Back", device::LineAnswer::Back);
    next_ = button("cmdNext", "&Next", device::LineAnswer::Next);
    auto* stop = button("cmdStop", "&Stop", device::LineAnswer::Stop);
    next_->setDefault(true);  // Enter goes on, as on a terminal

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(stop);
    auto* words = new QVBoxLayout;
    words->addWidget(heading_);
    words->addWidget(line_);
    words->addWidget(note_);
    words->addStretch();
    words->addLayout(buttons);
    auto* whole = new QHBoxLayout(this);
    whole->addWidget(picture_);
    whole->addLayout(words, 1);
    // Width 640. Height is the picture's hint plus 24 for layout margins.
    resize(640, picture_->sizeHint().height() + 24);
}

void TfrmLineTest::Show(const device::LineScreen& screen) {
    const device::SocketWalk& walk = *screen.walk;
    // A screen without a step is the opening screen: socket name, opening text in a plain font,
    // nothing marked, and Back disabled.
    if (!screen.step) {
        heading_->setText("Test Socket Lines: " + Q(walk.socket));
        line_->setText(Q(device::OpeningText(walk)));
        line_->setFont(PixelFont("Arial", 12));
        note_->clear();
        picture_->Draw(walk, 0, 0);
    } else {
        const device::LineStep& step = walk.steps[*screen.step];
        heading_->setText(Q(device::StepHeading(walk, *screen.step)));
        line_->setText(Q(device::StepText(walk, step)));
        line_->setFont(PixelFont("Arial", 13, true));
        note_->setText(Q(device::StepNote(step)) +
                       (step.shows.onPort ? " This line is measured at the board's port connector, not at the socket."
                                          : ""));
        // A line measured at the port marks no socket pin, not even ground.
        picture_->Draw(walk, step.shows.onPort ? 0 : step.shows.pin, step.shows.onPort ? 0 : walk.ground);
    }
    back_->setEnabled(screen.step.has_value());
    next_->setText(screen.Last() ? "&Finish" : "&Next");
    // The minimum height is set again because another walk may have a different pin count.
    setMinimumHeight(picture_->sizeHint().height() + 24);
    // show() runs only the first time; later screens update the visible dialog.
    if (!isVisible()) show();
    // Next takes focus so Enter continues the walk.
    next_->setFocus();
}

void TfrmLineTest::Finish() {
    // finishing_ is raised around hide(). Any reject reached meanwhile then sends no Stop to a
    // walk that is already ending.
    finishing_ = true;
    hide();
    finishing_ = false;
}

void TfrmLineTest::reject() {
    // QDialog::reject is not called, so Esc or the close box only sends Stop. The dialog stays up
    // until the walk calls Finish.
    if (!finishing_) answer_(device::LineAnswer::Stop);
}

}  // namespace shell::qt
