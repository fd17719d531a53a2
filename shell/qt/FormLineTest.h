// SPDX-License-Identifier: GPL-3.0-or-later
// The socket line test's dialog: the socket drawn with the step's pin marked
// and its ground pin, what the meter should read, and Back, Next and Stop.
// It shows what the walk sends and passes the buttons on; Esc and the close
// box are Stop.
#pragma once

#include <QDialog>
#include <functional>

#include "device/LineTest.h"

class QLabel;
class QPushButton;

namespace shell::qt {

// A DIP socket from above, pin 1 at the top left, its pins named.
class SocketPicture : public QWidget {
    Q_OBJECT
public:
    explicit SocketPicture(QWidget* parent);
    // The socket's pin names and the pins to mark: 0 for none.
    void Draw(const device::SocketWalk& walk, int marked, int ground);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const device::SocketWalk* walk_ = nullptr;
    int marked_ = 0;
    int ground_ = 0;
};

class TfrmLineTest : public QDialog {
    Q_OBJECT
public:
    TfrmLineTest(QWidget* parent, std::function<void(device::LineAnswer)> answer);

    void Show(const device::LineScreen& screen);
    // The walk has ended: closes without answering.
    void Finish();

    QLabel* Heading() const { return heading_; }
    QLabel* Line() const { return line_; }

protected:
    void reject() override;  // Esc and the close box

private:
    std::function<void(device::LineAnswer)> answer_;
    SocketPicture* picture_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* line_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    bool finishing_ = false;
};

}  // namespace shell::qt
