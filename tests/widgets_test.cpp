// SPDX-License-Identifier: GPL-3.0-or-later
// The real windows, headless: what the user sees and what reaches the logic.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <thread>

#include "RefusingPort.h"
#include "TempFolder.h"
#include "eeprom/DeviceInfoText.h"
#include "shell/CorvinaDevice.h"
#include "shell/QuillonDevice.h"
#include "shell/qt/FormBufferDialogs.h"
#include "shell/qt/FormAbout.h"
#include "shell/qt/FormDeviceInfo.h"
#include "shell/qt/FormLineTest.h"
#include "shell/qt/FormMainCorvina.h"
#include "shell/qt/FormMainQuillon.h"
#include "shell/qt/FormSplash.h"
#include "sim/BenchBoard.h"


namespace test {
namespace {

using shell::Ctl;
using namespace shell::qt;

// Each window keeps its settings in a folder of the test's own.
struct Settings {
    // Each Settings gets a temporary folder of its own, so a settings file a window saves or loads
    // never comes from another test or from the user's real settings.
    TempFolder folder;
    sim::BenchBoard board;
    // Names the settings file Test.set inside the temporary folder; the exit test reads this same
    // file back to check what the window saved.
    shell::SettingsLocation location() const { return shell::SettingsLocation("Test.set", {folder.path()}); }
    // Hands the window the simulated bench's port, timer and board with no device pointer; tests
    // that need a device layer of their own copy this value and set its device pointer.
    shell::Hardware hardware() { return {board.bench, board.timer, board.board}; }
};

template <class T>
T* Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

TEST(CorvinaWindow, FrameControlsAndMenus) {
    Settings settings;
    shell::CorvinaState state;
    TfrmMainCorvina window(state, settings.hardware(), settings.location());
    EXPECT_EQ(window.windowTitle(), "CORVINA Flash Programmer");
    // The central widget keeps its design size; with equal minimum and maximum sizes and no
    // maximize hint, the window cannot be resized.
    EXPECT_EQ(window.centralWidget()->size(), QSize(554, 374));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    EXPECT_EQ(Child<QPushButton>(window, "cmdRead")->geometry(), QRect(16, 264, 81, 25));
    EXPECT_EQ(Child<QPushButton>(window, "cmdVerify")->geometry(), QRect(208, 263, 81, 25));
    EXPECT_EQ(Child<QPushButton>(window, "cmdSignature")->toolTip(), "Read uController Signature");
    EXPECT_EQ(Child<QTableView>(window, "strGrid")->geometry(), QRect(16, 64, 365, 175));
    EXPECT_EQ(Child<QLabel>(window, "stxCkSum")->text(), "F000");
    // The command and address labels stay hidden until a command runs; isVisibleTo is used so the
    // check works while the window has not been shown.
    EXPECT_FALSE(Child<QLabel>(window, "stxCmd")->isVisibleTo(&window));
    EXPECT_FALSE(Child<QLabel>(window, "stxAdres")->isVisibleTo(&window));

    auto* type = Child<QComboBox>(window, "cboType");
    // Ten Corvina device types, from the 89C51 at index 0 to the 89C55WD at index 9, with the
    // first one selected by default.
    EXPECT_EQ(type->count(), 10);
    EXPECT_EQ(type->itemText(0), " Atmel  89C51");
    EXPECT_EQ(type->itemText(9), " Atmel  89C55WD");
    EXPECT_EQ(type->currentIndex(), 0);

    EXPECT_EQ(Child<QAction>(window, "mnuFileOpen")->text(), "&Open Program");
    EXPECT_EQ(Child<QAction>(window, "mnuFileExit")->shortcut(), QKeySequence(Qt::Key_F10));
    // With empty settings, LPT1 is the port checked at start.
    EXPECT_TRUE(Child<QAction>(window, "mnuPortLpt1")->isChecked());
    // Commands of later work are there, but cannot be used yet.
    for (const char* name : {"cmdRead", "cmdWrite", "cmdVerify", "cmdBlankChk", "cmdSignature"})
        EXPECT_FALSE(Child<QPushButton>(window, name)->isEnabled()) << name;
    EXPECT_EQ(Child<QMenu>(window, "mnuDevice")->title(), "&Device");
    EXPECT_EQ(Child<QAction>(window, "mnuDeviceErase")->text(), "&Erase uController");
    EXPECT_FALSE(Child<QAction>(window, "mnuDeviceErase")->isEnabled());
}

TEST(QuillonWindow, FrameControlsAndMenus) {
    Settings settings;
    shell::QuillonState state;
    TfrmMainQuillon window(state, settings.hardware(), settings.location());
    EXPECT_EQ(window.windowTitle(), "EEPROM  Programmer");
    EXPECT_EQ(Child<QPushButton>(window, "cmdVerify")->geometry(), QRect(112, 303, 81, 25));
    EXPECT_EQ(Child<QPushButton>(window, "cmdErase")->text(), "Era&se");
    EXPECT_EQ(Child<QLabel>(window, "stxCkSum")->text(), "E000");
    EXPECT_EQ(Child<QComboBox>(window, "cboType")->count(), 8);
    EXPECT_EQ(Child<QComboBox>(window, "cboWriteDelay")->currentText(), "  10 msec");
    // The buffer end starts at 1FFF, the last address of the default type, and the field takes
    // four hex digits.
    EXPECT_EQ(Child<QLineEdit>(window, "edtBufEnd")->text(), "1FFF");
    EXPECT_EQ(Child<QLineEdit>(window, "edtBufEnd")->maxLength(), 4);
    EXPECT_EQ(Child<QAction>(window, "mnuDeviceInfo")->text(), "Device &Info");
    EXPECT_EQ(Child<QMenu>(window, "mnuProtection")->title(), "&Protection");
    EXPECT_EQ(Child<QAction>(window, "mnuRemoveProtection")->text(), "&Remove Protection");
    EXPECT_EQ(Child<QAction>(window, "mnuSetProtection")->text(), "&Set Protection");
    auto* keep = Child<QAction>(window, "mnuKeepProtected");
    EXPECT_TRUE(keep->isCheckable());
    EXPECT_FALSE(state.KeepProtected);
    // Triggering the checkable action flips the state's flag each time, so the test toggles it on
    // and back off.
    keep->trigger();
    EXPECT_TRUE(state.KeepProtected) << "Keep Protected reaches Write and Erase";
    keep->trigger();
    EXPECT_FALSE(state.KeepProtected);
}

TEST(QuillonWindow, ProgrammaticSelectionRunsNoHandlerButTheUsersDoes) {
    Settings settings;
    shell::QuillonState state;
    TfrmMainQuillon window(state, settings.hardware(), settings.location());
    auto* delay = Child<QComboBox>(window, "cboWriteDelay");
    // Setting the combo from code moves its index without running its change handler: the box
    // shows index 0, yet the state keeps index 4 and its tick count.
    window.SetItemIndex(Ctl::cboWriteDelay, 0);
    EXPECT_EQ(state.WriteDelayIndex, 4);
    EXPECT_EQ(state.WriteDelayTicks, 11932);

    // Puts the box at index 3 from code, again leaving the state alone, so that the user's Down
    // key lands on index 4 and the Up key on 3, both through the handler.
    window.SetItemIndex(Ctl::cboWriteDelay, 3);
    delay->setFocus();
    QTest::keyClick(delay, Qt::Key_Down);  // the user picks "  10 msec"
    EXPECT_EQ(state.WriteDelayIndex, 4);
    QTest::keyClick(delay, Qt::Key_Up);  // and then "   5  msec"
    EXPECT_EQ(state.WriteDelayIndex, 3);
    // The tick count follows the index the user chose, not one the code set.
    EXPECT_EQ(state.WriteDelayTicks, 5965);
}

TEST(QuillonWindow, AFieldIsCheckedWhenItLosesTheFocus) {
    Settings settings;
    shell::QuillonState state;
    TfrmMainQuillon window(state, settings.hardware(), settings.location());
    window.show();
    // The window must be shown and active for setFocus to move focus, since moving it away from
    // the field is what triggers the field's check.
    QApplication::setActiveWindow(&window);
    auto* start = Child<QLineEdit>(window, "edtBufStart");
    start->setFocus();
    start->selectAll();
    // With the text selected, typing replaces it: lower case becomes upper case and the fifth key
    // is dropped at the four-character limit.
    QTest::keyClicks(start, "3abc9");  // five keys: the field takes four, in upper case
    EXPECT_EQ(start->text(), "3ABC");
    // Leaving the field runs its check: 3ABC is past the 28C64's last address 1FFF, so the field
    // goes back to 0000 and BufferStart stays 0.
    Child<QLineEdit>(window, "edtBufEnd")->setFocus();
    EXPECT_EQ(start->text(), "0000");  // beyond the 28C64
    EXPECT_EQ(state.BufferStart, 0);
}

TEST(CorvinaWindow, ClicksAndMenuChoicesReachTheLogic) {
    Settings settings;
    shell::CorvinaState state;
    TfrmMainCorvina window(state, settings.hardware(), settings.location());
    window.show();
    // A real mouse click on lock bit 2 runs the handler and sets bit 1 of ProgramBits, giving
    // 0x02.
    QTest::mouseClick(Child<QCheckBox>(window, "chkLB2"), Qt::LeftButton);
    EXPECT_EQ(state.ProgramBits, 0x02);

    QAction* lpt2 = Child<QAction>(window, "mnuPortLpt2");
    lpt2->trigger();
    EXPECT_EQ(state.PortBase, 0x278);
    // Triggering the item that is already checked must not uncheck it or change the port: the
    // items act as one exclusive group.
    lpt2->trigger();  // the checked item again: it stays checked
    EXPECT_TRUE(lpt2->isChecked());
    EXPECT_FALSE(Child<QAction>(window, "mnuPortLpt1")->isChecked());
    EXPECT_EQ(state.PortBase, 0x278);
}

// Both dialogs offer every format, Intel HEX first; a name saved without an
// extension gets the chosen filter's.
TEST(CorvinaWindow, TheFileDialogsOfferEveryFormat) {
    Settings settings;
    shell::CorvinaState state;
    TfrmMainCorvina window(state, settings.hardware(), settings.location());
    window.show();
    const QStringList filters{"Hex File (*.hex)", "SDCC Hex File (*.ihx)",
                              "S-Record File (*.s19 *.s28 *.s37 *.srec *.mot)", "Raw Image (*.bin)",
                              "All Files (*.*)"};
    for (const char* menu : {"mnuFileOpen", "mnuFileSave"}) {
        QStringList offered;
        QStringList suffixes;
        // The file dialog is modal, so trigger() below returns only after it closes; a zero-time
        // single shot queued beforehand runs inside the dialog's own event loop and inspects it
        // there.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                offered = dialog->nameFilters();
                for (const QString& filter : offered) {
                    dialog->selectNameFilter(filter);
                    // Emits filterSelected as a user's choice would, so whatever the window has
                    // connected to it sets the default suffix before it is read.
                    emit dialog->filterSelected(filter);
                    suffixes << dialog->defaultSuffix();
                }
                // Rejecting the dialog ends it without opening or saving any file.
                dialog->reject();
            }
        });
        Child<QAction>(window, menu)->trigger();
        EXPECT_EQ(offered, filters) << menu;
        // Each suffix is the first pattern of its filter: S-Record gives s19; All Files has no
        // single suffix and gives hex, the same as the first filter.
        EXPECT_EQ(suffixes, (QStringList{"hex", "ihx", "s19", "bin", "hex"})) << menu;
    }
}

TEST(CorvinaWindow, ScrollingToTheEndShowsTheLastEightRows) {
    Settings settings;
    shell::CorvinaState state;
    TfrmMainCorvina window(state, settings.hardware(), settings.location());
    window.show();
    auto* grid = Child<QTableView>(window, "strGrid");
    // Marks the last byte so the bottom-right cell can be checked after scrolling.
    state.DataBuffer[0x7FFF] = 0x0A;
    QScrollBar* bar = grid->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_EQ(window.GridTopRow(), 2041);
    const QAbstractItemModel* model = grid->model();
    // Row 2047, column 15 is address 2047 × 16 + 15 = 0x7FFF, the byte set above, shown as two
    // upper-case hex digits.
    EXPECT_EQ(model->data(model->index(2047, 15)).toString(), "0A");
    // Row headers are the row's first address with a leading space: row 2040 × 16 = 0x7F80.
    EXPECT_EQ(model->headerData(2040, Qt::Vertical).toString(), " 7F80");
    EXPECT_EQ(model->headerData(15, Qt::Horizontal).toString(), "0F");
}

TEST(AboutBox, BeepsOnEveryShowingWithTheCreditLines) {
    int beeps = 0;
    // The beep callback is counted in place of a real sound, so each showing can be checked.
    TfrmAbout about(shell::Program::Quillon, nullptr, [&] { ++beeps; });
    EXPECT_EQ(about.windowTitle(), "About  Quillon");
    for (int showing = 1; showing <= 2; ++showing) {
        // The accept is queued before exec, so it fires from inside the dialog's event loop and
        // closes it; each exec must beep once more.
        QTimer::singleShot(0, &about, &QDialog::accept);
        about.exec();
        EXPECT_EQ(beeps, showing);
    }
    EXPECT_FALSE(Child<QLabel>(about, "lblAboutM1")->text().isEmpty());
    EXPECT_EQ(Child<QLabel>(about, "lblAboutVer")->text(), "Version  1.0");
}

TEST(DeviceInfo, ShowsTheReadOnlyReferenceCard) {
    TfrmDeviceInfo info;
    EXPECT_EQ(info.windowTitle(), "Device Info");
    EXPECT_EQ(info.size(), QSize(353, 303));
    auto* text = Child<QPlainTextEdit>(info, "mmoDeviceInfo");
    EXPECT_TRUE(text->isReadOnly());
    const QStringList lines = text->toPlainText().split('\n');
    // The reference card has 35 lines; blank and heading lines are kept, which is why the count is
    // exact.
    ASSERT_EQ(lines.size(), 35);
    EXPECT_EQ(lines[0], "     EEPROM  Write Delay Info");
    EXPECT_EQ(lines[29], "     M28C64-A       1 msec");
    EXPECT_EQ(lines[34], "     X28HC256       5 msec");
    for (const QString& line : lines) {
        if (line.startsWith("     ") && line.endsWith("msec")) {
            // Every device line is padded to 26 characters: five spaces, "M28C64-A" (8) padded to
            // column 20, then "1 msec" (6) gives 5 + 15 + 6 = 26.
            EXPECT_EQ(line.size(), 26) << line.toStdString();
        }
    }
}

TEST(Splash, FramelessOnTopAndGoneAfterItsTimer) {
    // The QPointer becomes null when the splash is deleted, so the test can see the window deleted
    // rather than only hidden.
    QPointer<TfrmSplash> splash = new TfrmSplash(shell::Program::Corvina);
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(splash->size(), QSize(548, 405));
    EXPECT_EQ(splash->Timer1()->interval(), 5000);
    EXPECT_TRUE(splash->Timer1()->isSingleShot());
    splash->show();
    // Restarting the single-shot timer at 1 ms runs the same timeout path as the five-second one.
    splash->Timer1()->start(1);  // no need to wait five seconds here
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 2000));
}

TEST(CorvinaWindow, ExitSavesTheSettingsAndCloses) {
    Settings settings;
    shell::CorvinaState state;
    TfrmMainCorvina window(state, settings.hardware(), settings.location());
    window.show();
    // Calls the logic directly rather than the menu, to change a setting the exit must then save.
    window.Logic().mnuPortLpt3Click();
    Child<QAction>(window, "mnuFileExit")->trigger();
    EXPECT_FALSE(window.isVisible());
    const std::string bytes = TempFolder::Read(settings.folder / "Test.set");
    ASSERT_EQ(bytes.size(), 255u);
    // The settings file is a fixed 255 bytes; after choosing LPT3 its third byte holds 3.
    EXPECT_EQ(bytes[2], 3);
}

// A device layer whose Read runs, showing its progress, until the test lets
// it finish or it is asked to stop.
struct SlowDevice : shell::DeviceLayer {
    // Atomic because the window runs the command on another thread while the test sets finish and
    // reads shown from the GUI thread.
    std::atomic<bool> finish{false};
    std::atomic<int> shown{0};
    std::string BlankCheckDevice(device::ProgressSink&) override { return "OK"; }
    // Each pass checks for a stop first, then shows the end of a 256-byte page: page 0 shows
    // 0x00FF, page 1 shows 0x01FF, and so on until finish is set.
    std::string ReadDevice(device::ProgressSink& progress) override {
        for (uint16_t page = 0; !finish.load(); ++page) {
            // A fixed message, so the tests can expect the exact text in the outcome box.
            if (progress.StopRequested()) return "Stopped at 0100: the read did not finish; the buffer is as it was.";
            progress.ShowProgress(static_cast<uint16_t>(page << 8 | 0xFF));
            shown.store(page);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return "OK";
    }
    std::string WriteDevice(device::ProgressSink&) override { return "OK"; }
    std::string VerifyDevice(device::ProgressSink&) override { return "OK"; }
    void BoardIdle() override {}
};

// Answers each message box as it opens, keeping its title and text: a
// question with `answer` once the command has shown progress behind it
// (it runs on while the question is open), any other box with OK.
struct BoxAnswerer {
    std::vector<std::pair<QString, QString>> shown;
    QMessageBox::StandardButton answer = QMessageBox::No;
    // Set by the test to the window's address label; without it, a question is answered on the
    // first tick.
    QLabel* progress = nullptr;
    QString progressAtQuestion;
    // Remembers the question already recorded, so a box that stays open over several ticks is
    // recorded only once.
    QPointer<QMessageBox> question;
    QTimer timer;
    BoxAnswerer() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            // Only a question shows the button named by `answer`; any box without that button is
            // recorded and closed on the spot.
            if (QAbstractButton* button = box->button(answer)) {
                if (box != question) {
                    shown.emplace_back(box->windowTitle(), box->text());
                    question = box;
                    progressAtQuestion = progress ? progress->text() : QString();
                }
                // Holds the answer until the progress label changes after the question opened,
                // which shows the command kept running behind the question.
                if (progress && progress->text() == progressAtQuestion) return;  // not yet
                button->click();
                return;
            }
            shown.emplace_back(box->windowTitle(), box->text());
            box->close();
        });
        // Polls every 10 ms, because a modal box runs its own event loop and only timers can reach
        // it from the test.
        timer.start(10);
    }
};

TEST(CorvinaWindow, DuringACommandItsControlsAreHeldAndEscAndTheCloseBoxAskToStop) {
    // Runs the same scenario twice: first the questions are all answered No and the read finishes,
    // then the last is answered Yes and the read stops.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "answered Yes" : "answered No");
        Settings settings;
        SlowDevice device;
        shell::CorvinaState state;
        shell::Hardware hardware = settings.hardware();
        hardware.device = &device;
        TfrmMainCorvina window(state, hardware, settings.location());
        window.show();
        window.activateWindow();  // Esc is the active window's shortcut
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto* label = Child<QLabel>(window, "stxAdres");
        auto* lockBit = Child<QCheckBox>(window, "chkLB1");
        BoxAnswerer boxes;
        boxes.progress = label;
        Child<QPushButton>(window, "cmdRead")->click();
        // The label shows progress only once the read is running, so this wait orders the checks
        // below after the command started.
        ASSERT_TRUE(QTest::qWaitFor([&] { return label->isVisible() && !label->text().isEmpty(); }, 5000))
            << "the window draws the progress while the command runs";
        EXPECT_FALSE(lockBit->isEnabled()) << "the controls are held";
        // A click on the disabled check box does nothing, so ProgramBits is still 0 at the end.
        QTest::mouseClick(lockBit, Qt::LeftButton);
        EXPECT_FALSE(lockBit->isChecked());
        // The key press returns only after the modal question is answered; meanwhile the answerer
        // waits for progress and then clicks No.
        QTest::keyClick(&window, Qt::Key_Escape);  // asks; the command runs on meanwhile
        window.close();                            // the close box asks too; No: nothing closes
        EXPECT_TRUE(window.isVisible()) << "a command is never cut off by closing";
        // The answer changes only after the first two questions were both answered No, so the yes
        // case asks a third time.
        boxes.answer = yes ? QMessageBox::Yes : QMessageBox::No;
        if (yes) window.close();  // Yes: stopped, and closed once the command is over
        else device.finish.store(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Logic().Busy(); }, 5000));
        EXPECT_TRUE(lockBit->isEnabled()) << "and given back after it";
        EXPECT_EQ(state.ProgramBits, 0);
        // Both earlier questions come first; the yes case adds the third; last comes the outcome
        // box, either the stop message or the normal completion.
        std::vector<std::pair<QString, QString>> expected{{"READ", "Stop the command?"}, {"READ", "Stop the command?"}};
        if (yes) expected.push_back({"READ", "Stop the command?"});
        expected.push_back({"READ", yes ? "Stopped at 0100: the read did not finish; the buffer is as it was."
                                        : "Data Reading Complete"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() == expected.size(); }, 5000));
        EXPECT_EQ(boxes.shown, expected);
        // The window closes within 500 ms only when the close was answered Yes; after No it must
        // stay open.
        EXPECT_EQ(QTest::qWaitFor([&] { return !window.isVisible(); }, 500), yes) << "closed after a stop only";
        EXPECT_FALSE(label->isVisibleTo(&window));
    }
}

// A command that ends while the question is open closes the question; its
// outcome shows, and nothing is stopped.
TEST(CorvinaWindow, ACommandThatEndsWhileTheQuestionIsOpenClosesIt) {
    Settings settings;
    SlowDevice device;
    shell::CorvinaState state;
    shell::Hardware hardware = settings.hardware();
    hardware.device = &device;
    TfrmMainCorvina window(state, hardware, settings.location());
    window.show();
    window.activateWindow();  // Esc is the active window's shortcut
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::vector<QString> shown;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The watcher records a box once: it skips ticks while the same text is still the last one
        // recorded.
        if (!box || (!shown.empty() && shown.back() == box->text())) return;
        shown.push_back(box->text());
        // Finishing the read while the question is open makes the command end under it; the window
        // itself must close the question, since the watcher never answers it.
        if (box->button(QMessageBox::No)) device.finish.store(true);  // the command ends under the question
        else box->close();
    });
    watcher.start(10);
    Child<QPushButton>(window, "cmdRead")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.shown.load() > 0; }, 5000));
    QTest::keyClick(&window, Qt::Key_Escape);
    // Exactly two boxes, the unanswered question and the completion, show that nothing was
    // stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Logic().Busy() && shown.size() == 2; }, 5000));
    EXPECT_EQ(shown, (std::vector<QString>{"Stop the command?", "Data Reading Complete"}));
}

// Closes each message box as it opens, keeping its title and text.
struct BoxCloser {
    std::vector<std::pair<QString, QString>> shown;
    QTimer closer;
    BoxCloser() {
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown.emplace_back(box->windowTitle(), box->text());
                box->close();
            }
        });
        // Polls every 20 ms for the active modal message box.
        closer.start(20);
    }
};

TEST(CorvinaWindow, WithoutThePortBlankCheckAndReadSayWhyAndTouchNothing) {
    Settings settings;
    // The port refuses with this message and counts any access in touched.
    RefusingPort port("Cannot reach the parallel port at 0x378.");
    io::SteadyClock clock;
    io::Timer timer(port, clock);
    io::Board board(port, timer);
    shell::CorvinaState state;
    shell::CorvinaDevice device(state, board);
    TfrmMainCorvina window(state, {port, timer, board, &device}, settings.location());
    window.show();
    BoxCloser boxes;
    const auto& shown = boxes.shown;
    for (const char* button : {"cmdBlankChk", "cmdRead"}) {
        auto* command = Child<QPushButton>(window, button);
        // Both commands stay enabled without a port; the reason is given only when one is clicked.
        ASSERT_TRUE(command->isEnabled()) << button;
        const size_t before = shown.size();
        command->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() > before; }, 5000)) << button;
    }
    const std::vector<std::pair<QString, QString>> expected{
        {"BLANK CHECK", "Cannot reach the parallel port at 0x378."}, {"READ", "Cannot reach the parallel port at 0x378."}};
    EXPECT_EQ(shown, expected);
    // No port access was made by either command.
    EXPECT_EQ(port.touched, 0);
}

// The Port menu of both windows: the three ports, then Test Board, whose
// report comes in a box.
template <class Window, class State, class Device>
void ExpectTestBoardInThePortMenu(const char* program) {
    SCOPED_TRACE(program);
    Settings settings;
    State state;
    // The device runs on the same simulated board whose bench lines are checked after the test.
    Device device(state, settings.board.board);
    Window window(state, {settings.board.bench, settings.board.timer, settings.board.board, &device},
                  settings.location());
    window.show();
    QStringList items;
    // Separators are listed as "-" so the menu's layout can be compared in one list.
    for (QAction* item : Child<QMenu>(window, "mnuPort")->actions()) items << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(items, (QStringList{"LPT-&1", "LPT-&2", "LPT-&3", "-", "&Test Board", "Test &Socket Lines"}));
    BoxCloser boxes;
    const auto& shown = boxes.shown;
    Child<QAction>(window, "mnuPortTestBoard")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 5000));
    EXPECT_EQ(shown[0].first, "TEST BOARD");
    EXPECT_TRUE(shown[0].second.startsWith("The board answers at 0x378")) << shown[0].second.toStdString();
    // Test Board leaves the socket's supply off when it is done.
    EXPECT_FALSE(settings.board.bench.Lines().SupplyOn());
}

TEST(PortMenu, TestBoardReportsInABox) {
    ExpectTestBoardInThePortMenu<TfrmMainCorvina, shell::CorvinaState, shell::CorvinaDevice>("Corvina");
    ExpectTestBoardInThePortMenu<TfrmMainQuillon, shell::QuillonState, shell::QuillonDevice>("Quillon");
}

// Test Socket Lines: a dialog over the window, the main window's controls
// held, Next holding each step's line on the board, Esc stopping the walk
// with the board at rest and a box that says where it stopped.
TEST(PortMenu, TestSocketLinesWalksInADialog) {
    Settings settings;
    shell::CorvinaState state;
    shell::CorvinaDevice device(state, settings.board.board);
    TfrmMainCorvina window(state, {settings.board.bench, settings.board.timer, settings.board.board, &device},
                           settings.location());
    window.show();
    const sim::Bench& bench = settings.board.bench;
    Child<QAction>(window, "mnuPortTestLines")->trigger();
    TfrmLineTest* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (dialog = window.findChild<TfrmLineTest*>("frmLineTest")) && dialog->isVisible(); }, 5000));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->Heading()->text(), "Test Socket Lines: the 40-pin socket");
    EXPECT_FALSE(Child<QPushButton>(*dialog, "cmdBack")->isEnabled()) << "nothing before the opening screen";
    EXPECT_FALSE(Child<QPushButton>(window, "cmdRead")->isEnabled()) << "the window's controls are held";

    Child<QPushButton>(*dialog, "cmdNext")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Heading()->text() == "Step 1 of 33"; }, 5000));
    EXPECT_EQ(dialog->Line()->text(),
              "Pin 40 (VCC): about 5 V against pin 20 (GND). Pin 31 (EA/VPP) comes up with it: about 5 V.");
    // Step 1 holds the supply on, as its line text says.
    EXPECT_TRUE(bench.Lines().SupplyOn());
    QTest::keyClick(dialog, Qt::Key_Return);  // Next is the default
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Heading()->text() == "Step 2 of 33"; }, 5000));
    EXPECT_FALSE(bench.Lines().SupplyOn());
    // A clear control bit 1 means the programming voltage is on, for step 2's pin 31.
    EXPECT_FALSE(bench.Lines().controlPort & 0x02) << "the programming voltage on";
    EXPECT_TRUE(Child<QPushButton>(*dialog, "cmdBack")->isEnabled());

    BoxCloser boxes;
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() == 1; }, 5000));
    EXPECT_EQ(boxes.shown[0].first, "TEST SOCKET LINES");
    EXPECT_EQ(boxes.shown[0].second, "The line test was stopped at step 2 of 33 (pin 31, EA/VPP). The board is at "
                                     "rest, with the socket's supply off.");
    EXPECT_FALSE(dialog->isVisible());
    // After Esc the board is at rest: control bit 1 set again, so the programming voltage is off,
    // and the supply off.
    EXPECT_TRUE(bench.Lines().controlPort & 0x02) << "the programming voltage off";
    EXPECT_FALSE(bench.Lines().SupplyOn());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Child<QPushButton>(window, "cmdRead")->isEnabled(); }, 5000));
}

TEST(PortMenu, PortCardsComeAfterTheThreePortsAndTakeTheCheckMark) {
    Settings settings;
    shell::CorvinaState state;
    shell::Hardware hardware = settings.hardware();
    // A card at index 1, base 0xD010, device /dev/parport1; its menu item shows as "parport1 at
    // 0xD010" between two separators.
    hardware.cards = {{1, 0xD010, "/dev/parport1"}};
    TfrmMainCorvina window(state, hardware, settings.location());
    QStringList items;
    for (QAction* item : Child<QMenu>(window, "mnuPort")->actions()) items << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(items, (QStringList{"LPT-&1", "LPT-&2", "LPT-&3", "-", "parport1 at 0xD010", "-", "&Test Board",
                                  "Test &Socket Lines"}));
    // Card items are named by their place in the cards list, starting at mnuPortCard0.
    Child<QAction>(window, "mnuPortCard0")->trigger();
    EXPECT_EQ(state.PortBase, 0xD010);
    EXPECT_TRUE(Child<QAction>(window, "mnuPortCard0")->isChecked());
    EXPECT_FALSE(Child<QAction>(window, "mnuPortLpt1")->isChecked());
    Child<QAction>(window, "mnuPortLpt3")->trigger();
    // Choosing a fixed port takes the check mark away from the card, so cards and LPT items share
    // one exclusive group.
    EXPECT_FALSE(Child<QAction>(window, "mnuPortCard0")->isChecked());
}

TEST(EditBufferWindow, TypingIsFilteredAndEnterSteps) {
    shell::Buffer buffer;
    // Filled with 0xFF so the next address's byte is known when Enter steps on to it.
    buffer.fill(0xFF);
    shell::EditBufferDialog logic(buffer);
    TfrmEditBuffer dialog(logic);
    logic.Open();
    dialog.show();
    QLineEdit* data = dialog.Edit(shell::Field::edtData);
    data->setFocus();
    data->selectAll();
    // g, the dash and the space are dropped, 5 and a get in as 5A, and the 7 is refused because
    // the field holds two digits.
    QTest::keyClicks(data, "g-5 a7");  // only hex digits get in, upper case, two at most
    EXPECT_EQ(data->text(), "5A");
    QTest::keyClick(data, Qt::Key_Return);
    EXPECT_EQ(buffer[0], 0x5A);
    // Enter writes 0x5A at address 0000, moves the address to 0001 and selects that byte's text,
    // FF, for the next entry.
    EXPECT_EQ(dialog.Edit(shell::Field::edtAdr)->text(), "0001");
    EXPECT_EQ(data->selectedText(), "FF");
    QTest::keyClick(data, Qt::Key_Escape);  // only the close box ends it
    EXPECT_TRUE(dialog.isVisible());
}

TEST(FillBufferWindow, EscapeCancels) {
    shell::Buffer buffer;
    shell::FillBufferDialog logic(buffer);
    TfrmFillBuffer dialog(logic);
    logic.Open();
    dialog.show();
    // The fill end defaults to 7FFF and takes at most four hex digits.
    EXPECT_EQ(dialog.Edit(shell::Field::edtEnd)->text(), "7FFF");
    EXPECT_EQ(dialog.Edit(shell::Field::edtEnd)->maxLength(), 4);
    QTest::keyClick(dialog.Edit(shell::Field::edtStart), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // Escape closes the dialog without marking the buffer changed.
    EXPECT_FALSE(logic.BufferChanged());
}

}  // namespace
}  // namespace test

int main(int argc, char** argv) {
    // Uses the offscreen platform unless the environment names one, so the windows run with no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication must exist before any test creates a widget; it is built with the raw arguments
    // before Google Test parses its own.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
