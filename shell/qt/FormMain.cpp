// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/FormMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <exception>

#include "device/BoardGuard.h"
#include "shell/qt/FormBufferDialogs.h"
#include "shell/qt/Fonts.h"
#include "shell/qt/FormLineTest.h"
#include "shell/qt/Glyphs.h"
#include "shell/qt/GridModel.h"
#include "shell/qt/MessageBox.h"

namespace shell::qt {
namespace {

// The client area is fixed at 554×374; the window adds the menu bar's height.
constexpr int kClientWidth = 554;
constexpr int kClientHeight = 374;
// Grid sections are 18 pixels plus a 1-pixel grid line, so 19 each.
constexpr int kDefaultColumnWidth = 18;
constexpr int kGridLine = 1;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A square 25-pixel tool button showing glyph at its own size, with a tooltip.
QToolButton* GlyphButton(QWidget* parent, const char* name, const QPixmap& glyph, const QString& hint, QPoint at) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(glyph));
    button->setIconSize(glyph.size());
    button->setToolTip(hint);
    button->setAutoRaise(false);
    button->setGeometry(at.x(), at.y(), 25, 25);
    return button;
}

}  // namespace

// The status bar is built after the controls, so its lower() can put it under them. The fixed size
// is taken once the menu bar exists, so its height is known.
TfrmMain::TfrmMain(const MainWindowLayout& layout) {
    setObjectName("frmMain");
    setWindowTitle(layout.caption);
    // Fixed single border: system menu, minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    client_ = new QWidget(this);
    client_->setObjectName("client");
    client_->setFixedSize(kClientWidth, kClientHeight);
    client_->setFont(PixelFont("Arial", 12));
    setCentralWidget(client_);
    BuildMenu(layout);
    BuildControls(layout);
    BuildStatusBar(layout);
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

// A window taken down in the middle of a command (a test's, or the end of the
// program) lets the command stop and rest the board first.
TfrmMain::~TfrmMain() {
    // With no command thread there is nothing to wait for. Otherwise the running command is asked
    // to stop and then joined, so the thread never outlives the window its lambdas capture.
    if (!worker_.joinable()) return;
    if (logic_) logic_->Stop().Request();
    worker_.join();
}

// WireCommon finds these items by their object names.
void TfrmMain::BuildMenu(const MainWindowLayout& layout) {
    QMenuBar* bar = menuBar();
    bar->setFont(PixelFont("Arial", 12));
    mnuFile = bar->addMenu("&File");
    mnuFile->setObjectName("mnuFile");
    AddMenuItem(mnuFile, "mnuFileOpen", layout.openMenuCaption);
    AddMenuItem(mnuFile, "mnuFileSave", layout.saveMenuCaption);
    mnuFile->addSeparator();
    QAction* mnuFileExit = AddMenuItem(mnuFile, "mnuFileExit", "E&xit");
    mnuFileExit->setShortcut(QKeySequence(Qt::Key_F10));
    // An application shortcut, so F10 works from any of the program's windows, not only this one.
    mnuFileExit->setShortcutContext(Qt::ApplicationShortcut);

    mnuEdit = bar->addMenu("&Edit");
    mnuEdit->setObjectName("mnuEdit");
    AddMenuItem(mnuEdit, "mnuEditClear", "Clear &Buffer");
    mnuEdit->addSeparator();
    AddMenuItem(mnuEdit, "mnuEditEdit", "E&dit Buffer");
    AddMenuItem(mnuEdit, "mnuEditFill", "&Fill  Buffer");

    QMenu* mnuPort = mnuPort_ = bar->addMenu("&Port");
    mnuPort->setObjectName("mnuPort");
    // The port items are checkable and registered under their Ctl, where SetChecked and Checked
    // find them.
    const Ctl ports[] = {Ctl::mnuPortLpt1, Ctl::mnuPortLpt2, Ctl::mnuPortLpt3};
    const char* names[] = {"mnuPortLpt1", "mnuPortLpt2", "mnuPortLpt3"};
    for (int i = 0; i < 3; ++i) {
        QAction* item = AddMenuItem(mnuPort, names[i], QString("LPT-&%1").arg(i + 1));
        item->setCheckable(true);
        Register(ports[i], item);
    }
    // Kept so SetPortCards can insert card items before Test Board.
    testBoardSeparator_ = mnuPort->addSeparator();
    AddMenuItem(mnuPort, "mnuPortTestBoard", "&Test Board");
    AddMenuItem(mnuPort, "mnuPortTestLines", "Test &Socket Lines");

    mnuHelp = bar->addMenu("&Help");
    mnuHelp->setObjectName("mnuHelp");
    AddMenuItem(mnuHelp, "mnuHelpAbout", "&About");
}

// Controls go at fixed pixel positions. Some positions, widths, captions and hints come from
// layout, so one window serves each layout it is given.
void TfrmMain::BuildControls(const MainWindowLayout& layout) {
    QWidget* c = client_;
    GlyphButton(c, "sbtOpenFile", OpenFolderGlyph(), "Open Hex File", {16, 8});
    GlyphButton(c, "sbtSaveFile", FloppyGlyph(), "Save Buffer to Hex File", {56, 8});
    GlyphButton(c, "sbtAbout", InfoGlyph(), layout.aboutHint, {120, 8});

    AddLabel("Type", layout.typeLabelAt);
    cboType = AddList(Ctl::cboType, "cboType", layout.typeHint, layout.typeListAt, layout.typeListWidth, true);
    AddLabel(layout.memoryLabel, {19, 46});

    strGrid_ = new QTableView(c);
    strGrid_->setObjectName("strGrid");
    // The grid is read-only with no selection, but it takes keyboard focus.
    grid_ = new GridModel(kGridColumns, kGridRows, strGrid_);
    strGrid_->setModel(grid_);
    strGrid_->setItemDelegate(new GridCellDelegate(strGrid_));
    strGrid_->setGeometry(16, 64, 365, 175);
    strGrid_->setToolTip(layout.gridHint);
    strGrid_->setFont(PixelFont("Arial", 11));
    strGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    strGrid_->setSelectionMode(QAbstractItemView::NoSelection);
    strGrid_->setFocusPolicy(Qt::StrongFocus);
    strGrid_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    strGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    strGrid_->setCornerButtonEnabled(false);
    // Both headers use 19-pixel sections, the same size as the cells, and cannot be resized or
    // clicked.
    for (QHeaderView* header : {strGrid_->horizontalHeader(), strGrid_->verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setDefaultSectionSize(kDefaultColumnWidth + kGridLine);
        header->setMinimumSectionSize(kDefaultColumnWidth + kGridLine);
        header->setDefaultAlignment(Qt::AlignCenter);
        header->setHighlightSections(false);
        header->setSectionsClickable(false);
        header->setFont(PixelFont("Arial", 11));
    }
    // The column header is one row high.
    strGrid_->horizontalHeader()->setFixedHeight(kDefaultColumnWidth + kGridLine);
    strGrid_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Register(Ctl::strGrid, strGrid_);

    AddLabel("CheckSum", layout.checksumLabelAt);
    auto* stxCkSum = new QLabel(" DCBA", c);
    stxCkSum->setObjectName("stxCkSum");
    stxCkSum->setGeometry(layout.checksumAt.x(), layout.checksumAt.y(), 41, 18);
    stxCkSum->setAlignment(Qt::AlignCenter);
    stxCkSum->setFont(PixelFont("Arial", 12, true));
    stxCkSum->setToolTip(layout.checksumHint);
    // The checksum's colour comes from layout, as a stylesheet.
    stxCkSum->setStyleSheet(QString("color: %1;").arg(layout.checksumColour.name()));
    Register(Ctl::stxCkSum, stxCkSum);

    const QString& chip = layout.chip;
    // Tooltips name the chip from layout, such as "Read from " + chip.
    AddButton("cmdRead", "&Read", "Read from " + chip, {16, 264});
    AddButton("cmdWrite", "&Write", "Program " + chip, {112, 264});
    AddButton("cmdVerify", "&Verify", "Verify " + chip + " with Buffer", layout.verifyAt);
    AddButton("cmdOpenFile", "&Open File", "Open Hex File", {304, 264});
    AddButton("cmdBlankChk", "&Blank Check", chip + " Blank Check", {16, 304});
    AddButton("cmdReloadFile", "Reloa&d File", "Reload Current Hex File", {208, 304});
    AddButton("cmdSaveFile", "S&ave File", "Save Buffer to Hex File", {304, 304});

    auto* stxCmd = new QLabel(c);
    stxCmd->setObjectName("stxCmd");
    stxCmd->setGeometry(460, 312, 90, 18);
    stxCmd->setAlignment(Qt::AlignCenter);
    stxCmd->setFont(PixelFont("Arial Narrow", 13));
    // Hidden until the logic shows it through SetVisible.
    stxCmd->hide();
    Register(Ctl::stxCmd, stxCmd);

    auto* stxAdres = new QLabel(c);
    stxAdres->setObjectName("stxAdres");
    stxAdres->setGeometry(460, 336, 91, 35);
    stxAdres->setAlignment(Qt::AlignCenter);
    stxAdres->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Address digits are drawn green on black in a 27-pixel bold monospaced font.
    stxAdres->setFont(PixelFont("Courier New", 27, true));
    stxAdres->setStyleSheet("QLabel { color: #00FF00; background: black; }");
    stxAdres->hide();
    Register(Ctl::stxAdres, stxAdres);

    // Where the status bar's first panel is while no command runs: how far it has come, and its times.
    auto* stxTime = new QLabel(c);
    stxTime->setObjectName("stxTime");
    stxTime->setGeometry(4, kClientHeight - 23, 450, 20);
    stxTime->setFont(PixelFont("Arial", 12, true));
    stxTime->hide();
    Register(Ctl::stxTime, stxTime);
}

void TfrmMain::BuildStatusBar(const MainWindowLayout& layout) {
    stsBar_ = new QWidget(client_);
    stsBar_->setObjectName("stsBar");
    // The bar spans the bottom 25 pixels of the client area.
    stsBar_->setGeometry(0, kClientHeight - 25, kClientWidth, 25);
    stsBar_->setFont(PixelFont("Arial", 12, true));
    // Two sunken panels, 475 and 554 − 475 − 4 = 75 pixels wide, 2 apart, so the second ends at
    // 477 + 75 = 552. The second holds the version.
    const int widths[2] = {475, kClientWidth - 475 - 4};
    int left = 0;
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(stsBar_);
        panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_[i]->setGeometry(left, 2, widths[i], 23);
        left += widths[i] + 2;
    }
    panels_[1]->setText(layout.version);
    Register(Ctl::stsBar, stsBar_);
    stsBar_->lower();  // stxCmd and stxAdres stand over its right end
}

// Every main-window button is 81×25. None is auto-default, so Enter presses none of them.
QPushButton* TfrmMain::AddButton(const char* name, const QString& caption, const QString& hint, QPoint at) {
    auto* button = new QPushButton(caption, client_);
    button->setObjectName(name);
    button->setGeometry(at.x(), at.y(), 81, 25);
    button->setToolTip(hint);
    button->setFont(PixelFont("MS Sans Serif", 11));
    button->setAutoDefault(false);
    return button;
}

// The label is sized to its text after moving.
QLabel* TfrmMain::AddLabel(const QString& caption, QPoint at, QWidget* parent) {
    auto* label = new QLabel(caption, parent ? parent : client_);
    label->move(at);
    label->adjustSize();
    return label;
}

// Registered under ctl, where SetItemIndex and ItemIndex find it.
QComboBox* TfrmMain::AddList(Ctl ctl, const char* name, const QString& hint, QPoint at, int width, bool bold) {
    auto* list = new QComboBox(client_);
    list->setObjectName(name);
    list->setEditable(false);
    list->setToolTip(hint);
    list->setFont(PixelFont("Arial", 12, bold));
    list->setGeometry(at.x(), at.y(), width, 22);
    Register(ctl, list);
    return list;
}

QAction* TfrmMain::AddMenuItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

// Sets logic_. Until this runs, Esc, port cards, the line test and closeEvent act without logic.
// Each control is connected to its MainLogic handler, run inside Guard. logic is captured by
// reference, so it must outlive these connections.
void TfrmMain::WireCommon(MainLogic& logic) {
    logic_ = &logic;
    // Esc reaches the window itself while its controls are held.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setContext(Qt::WindowShortcut);
    // The shortcut is enabled only while HoldControls holds the window.
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, [this] { Guard([this] { logic_->AskToStop(); }); });
    // Both buffer dialogs are children of this window and attach themselves to the logic's dialog
    // objects as they are built.
    auto* edit = new TfrmEditBuffer(logic.EditDialog(), this);
    auto* fill = new TfrmFillBuffer(logic.FillDialog(), this);
    SetModalWindow(Window::EditBuffer, edit);
    SetModalWindow(Window::FillBuffer, fill);

    const std::pair<const char*, void (MainLogic::*)()> buttons[] = {
        {"sbtOpenFile", &MainLogic::sbtOpenFileClick}, {"cmdOpenFile", &MainLogic::cmdOpenFileClick},
        {"sbtSaveFile", &MainLogic::sbtSaveFileClick}, {"cmdSaveFile", &MainLogic::cmdSaveFileClick},
        {"cmdReloadFile", &MainLogic::cmdReloadFileClick}, {"sbtAbout", &MainLogic::sbtAboutClick},
    };
    for (const auto& [name, handler] : buttons)
        connect(findChild<QAbstractButton*>(name), &QAbstractButton::clicked, this,
                [this, &logic, handler = handler] { Guard([&] { (logic.*handler)(); }); });
    const std::pair<const char*, void (MainLogic::*)()> items[] = {
        {"mnuFileOpen", &MainLogic::mnuFileOpenClick},
        {"mnuFileSave", &MainLogic::mnuFileSaveClick},
        {"mnuEditEdit", &MainLogic::mnuEditEditClick},
        {"mnuEditFill", &MainLogic::mnuEditFillClick},
        {"mnuEditClear", &MainLogic::mnuEditClearClick},
        {"mnuFileExit", &MainLogic::mnuFileExitClick},
        {"mnuHelpAbout", &MainLogic::mnuHelpAboutClick},
        {"mnuPortTestBoard", &MainLogic::mnuPortTestBoardClick},
        {"mnuPortTestLines", &MainLogic::mnuPortTestLinesClick},
    };
    for (const auto& [name, handler] : items)
        connect(findChild<QAction*>(name), &QAction::triggered, this,
                [this, &logic, handler = handler] { Guard([&] { (logic.*handler)(); }); });
    const std::pair<const char*, void (MainLogic::*)()> commands[] = {
        {"cmdBlankChk", &MainLogic::cmdBlankChkClick},
        {"cmdRead", &MainLogic::cmdReadClick},
        {"cmdWrite", &MainLogic::cmdWriteClick},
        {"cmdVerify", &MainLogic::cmdVerifyClick},
    };
    for (const auto& [name, handler] : commands)
        WireDeviceCommand(findChild<QAbstractButton*>(name), logic, [&logic, handler = handler] { (logic.*handler)(); });
    // activated, not currentIndexChanged, so only the user's choices reach the logic.
    connect(cboType, &QComboBox::activated, this, [this, &logic] { Guard([&] { logic.cboTypeChange(); }); });
    // Any scroll of the grid reports the new top row to the logic.
    connect(strGrid_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this, &logic] { Guard([&] { logic.strGridTopLeftChanged(); }); });

    // A checkable item flips its own mark before it reports the click; put the
    // mark back, the logic decides what is checked.
    const std::pair<Ctl, void (MainLogic::*)()> ports[] = {
        {Ctl::mnuPortLpt1, &MainLogic::mnuPortLpt1Click},
        {Ctl::mnuPortLpt2, &MainLogic::mnuPortLpt2Click},
        {Ctl::mnuPortLpt3, &MainLogic::mnuPortLpt3Click},
    };
    for (const auto& [ctl, handler] : ports) {
        QAction* item = actions_.at(ctl);
        connect(item, &QAction::triggered, this, [this, item, &logic, handler = handler](bool checked) {
            // An unchecked item clicked arrives with checked = true. It is set back to false
            // before the logic runs, and the logic then checks its choice through SetChecked.
            item->setChecked(!checked);
            Guard([&] { (logic.*handler)(); });
        });
    }
}

// The enabled state is set once here, from HasDevice.
void TfrmMain::WireDeviceCommand(QAbstractButton* button, const MainLogic& logic, std::function<void()> handler) {
    button->setEnabled(logic.HasDevice());
    connect(button, &QAbstractButton::clicked, this, [this, handler = std::move(handler)] { Guard(handler); });
}

void TfrmMain::WireDeviceCommand(QAction* item, const MainLogic& logic, std::function<void()> handler) {
    item->setEnabled(logic.HasDevice());
    connect(item, &QAction::triggered, this, [this, handler = std::move(handler)] { Guard(handler); });
}

// One worker at a time: an earlier thread is joined first. work runs on the worker thread; done is
// posted to the GUI thread and runs under Guard after the worker is joined.
void TfrmMain::RunOffThread(std::function<void()> work, std::function<void()> done) {
    if (worker_.joinable()) worker_.join();  // the last one has ended: its end was handled
    worker_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        // A program ending in exit() has stopped listening; the board is at rest by now.
        if (device::ProcessIsEnding()) return;
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done)] {
                // The posted call is the worker's last step, so this join ends at once. It leaves
                // worker_ unjoinable for the next RunOffThread and the destructor.
                if (worker_.joinable()) worker_.join();
                Guard(done);
            },
            Qt::QueuedConnection);
    });
}

// Posts update to run later on the GUI thread, for callers on the worker thread.
void TfrmMain::OnViewThread(std::function<void()> update) {
    QMetaObject::invokeMethod(this, [update = std::move(update)] { update(); }, Qt::QueuedConnection);
}

// Holding disables every enabled button, list, line edit and the grid, and remembers them.
// Releasing re-enables only those, so controls the logic disabled stay disabled. Focus returns to
// its widget if that widget is enabled again.
void TfrmMain::HoldControls(bool held) {
    if (held) {
        focusBefore_ = focusWidget();
        held_.clear();
        for (QWidget* control : client_->findChildren<QWidget*>())
            if ((qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                 qobject_cast<QLineEdit*>(control) || control == strGrid_) &&
                control->isEnabled()) {
                control->setEnabled(false);
                held_.push_back(control);
            }
        menuBar()->setEnabled(false);
        escape_->setEnabled(true);
        return;
    }
    escape_->setEnabled(false);
    menuBar()->setEnabled(true);
    for (QWidget* control : held_) control->setEnabled(true);
    held_.clear();
    if (focusBefore_ && focusBefore_->isEnabled()) focusBefore_->setFocus();
    focusBefore_ = nullptr;
}

// Answers No only when the active modal widget is a message box with a No button. Other boxes and
// dialogs are left alone.
void TfrmMain::DismissQuestion() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        if (box->button(QMessageBox::No)) box->done(QMessageBox::No);
}

// The line test dialog is made on first use and reused. Its answers reach the logic once one is
// attached.
void TfrmMain::ShowLineScreen(const device::LineScreen& screen) {
    if (!lineTest_)
        lineTest_ = new TfrmLineTest(this, [this](device::LineAnswer answer) {
            if (logic_) logic_->LineTestAnswer(answer);
        });
    lineTest_->Show(screen);
}

void TfrmMain::CloseLineScreen() {
    if (lineTest_) lineTest_->Finish();
}

// A nonzero signal while busy goes into the stop request. closeEvent then sees the busy command
// and defers the close.
void TfrmMain::EndProgram(int signal) {
    if (logic_ && logic_->Busy() && signal) logic_->Stop().Request(signal);
    close();
}

// A std::exception from a handler is shown in a critical box instead of leaving the event loop. If
// a close was deferred and the logic is now idle, close is posted rather than called, so it runs
// after the current handler returns.
void TfrmMain::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        QMessageBox::critical(this, windowTitle(), QString::fromLocal8Bit(error.what()));
    }
    if (closeWhenIdle_ && !(logic_ && logic_->Busy())) {
        closeWhenIdle_ = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

// nullptr for a Ctl never registered.
QWidget* TfrmMain::Control(Ctl ctl) const {
    auto it = widgets_.find(ctl);
    return it == widgets_.end() ? nullptr : it->second;
}

QAction* TfrmMain::MenuItem(Ctl ctl) const {
    auto it = actions_.find(ctl);
    return it == actions_.end() ? nullptr : it->second;
}

// Only labels and line edits take text; other widgets ignore it. at() throws for an unregistered
// Ctl.
void TfrmMain::SetText(Ctl ctl, const std::string& text) {
    QWidget* widget = widgets_.at(ctl);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(Q(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(Q(text));
    }
}

std::string TfrmMain::Text(Ctl ctl) const {
    QWidget* widget = widgets_.at(ctl);
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
    // Widgets that are neither labels nor line edits read as empty.
    return {};
}

void TfrmMain::SetVisible(Ctl ctl, bool visible) { widgets_.at(ctl)->setVisible(visible); }

void TfrmMain::SetEnabled(Ctl ctl, bool enabled) {
    // The grid is refilled within one call; holding back its repaint keeps user
    // input out just as well, without moving the keyboard focus away from it.
    if (ctl == Ctl::strGrid)
        strGrid_->viewport()->setUpdatesEnabled(enabled);
    else
        widgets_.at(ctl)->setEnabled(enabled);
}

void TfrmMain::SetItemIndex(Ctl list, int index) {
    // Only `activated` is wired, which a programmatic selection never raises.
    qobject_cast<QComboBox*>(widgets_.at(list))->setCurrentIndex(index);
}

int TfrmMain::ItemIndex(Ctl list) const { return qobject_cast<QComboBox*>(widgets_.at(list))->currentIndex(); }

// Menu items are checked first, so a Ctl with a menu item never reaches the widget map.
void TfrmMain::SetChecked(Ctl ctl, bool checked) {
    if (QAction* item = MenuItem(ctl)) {
        item->setChecked(checked);
    } else if (auto* box = qobject_cast<QAbstractButton*>(widgets_.at(ctl))) {
        box->setChecked(checked);  // only `clicked` is wired, which this does not raise
    }
}

bool TfrmMain::Checked(Ctl ctl) const {
    if (QAction* item = MenuItem(ctl)) return item->isChecked();
    auto* box = qobject_cast<QAbstractButton*>(widgets_.at(ctl));
    // False when the widget is not a button.
    return box && box->isChecked();
}

// Each call rebuilds the cards. Old items are deleted, then a separator and one checkable item per
// caption go in before testBoardSeparator_. Two captions give portCards_ = {separator, card0,
// card1}; an empty list leaves no separator.
void TfrmMain::SetPortCards(const std::vector<std::string>& captions) {
    for (QAction* item : portCards_) delete item;
    portCards_.clear();
    if (captions.empty()) return;
    portCards_.push_back(mnuPort_->insertSeparator(testBoardSeparator_));
    for (size_t i = 0; i < captions.size(); ++i) {
        auto* item = new QAction(Q(captions[i]), mnuPort_);
        item->setObjectName(QString("mnuPortCard%1").arg(i));
        item->setCheckable(true);
        mnuPort_->insertAction(testBoardSeparator_, item);
        // As the three ports: the logic decides what is checked.
        connect(item, &QAction::triggered, this, [this, item, i](bool checked) {
            item->setChecked(!checked);
            // i is the caption's index in the list passed in.
            if (logic_) Guard([&] { logic_->mnuPortCardClick(i); });
        });
        portCards_.push_back(item);
    }
}

void TfrmMain::SetPortCardChecked(size_t index, bool checked) {
    // Index 1 sets portCards_[2]. An index past the cards is ignored.
    const size_t item = index + 1;  // after the separator
    if (item < portCards_.size()) portCards_[item]->setChecked(checked);
}

void TfrmMain::SetStatusPanel(int panel, const std::string& text) {
    if (panel >= 0 && panel < 2) panels_[panel]->setText(Q(text));
}

void TfrmMain::SetCell(int col, int row, const std::string& text) { grid_->SetCell(col, row, Q(text)); }

// Adds the grid line, as for the other sections.
void TfrmMain::SetColumn0Width(int pixels) { strGrid_->verticalHeader()->setFixedWidth(pixels + kGridLine); }

int TfrmMain::DefaultColumnWidth() const { return kDefaultColumnWidth; }

// Scroll value 0, with the first row at the top, gives 1.
int TfrmMain::GridTopRow() const { return strGrid_->verticalScrollBar()->value() + 1; }

// Qt stacks override cursors, so each busy = true needs one busy = false.
void TfrmMain::SetBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    QApplication::restoreOverrideCursor();
}

Answer TfrmMain::MessageBox(const std::string& text, const std::string& title, Box kind) {
    return ShowMessageBox(this, Q(text), Q(title), kind);
}

// A window never registered is ignored. exec() blocks in a nested event loop until the dialog
// closes.
void TfrmMain::ShowModal(Window window) {
    auto it = modal_.find(window);
    if (it == modal_.end()) return;
    if (auto* dialog = qobject_cast<QDialog*>(it->second)) dialog->exec();
}

void TfrmMain::CloseMain() { close(); }

namespace {

// "Hex File (*.hex)|*.hex|..." as the file dialogs take it: the descriptions,
// which carry their patterns, one after the other.
QString DialogFilter(const char* filter) {
    // "Hex File (*.hex)|*.hex|All (*.*)|*.*" splits into four parts. Parts 0 and 2 are kept,
    // giving "Hex File (*.hex);;All (*.*)".
    const QStringList parts = QString(filter).split('|');
    QStringList descriptions;
    for (int i = 0; i < parts.size(); i += 2) descriptions << parts[i];
    return descriptions.join(";;");
}

// A filter's default extension: the first of its patterns, "hex" for all files.
QString DefaultSuffix(const QString& filter) {
    // "Hex File (*.hex)" gives "hex". "All (*.*)" gives "*", and a filter with no "(*." gives
    // nothing; both fall back to kHexDefaultExt.
    const qsizetype star = filter.indexOf("(*.");
    const qsizetype end = filter.indexOf(QRegularExpression("[ )]"), star + 3);
    const QString suffix = star < 0 || end < 0 ? QString() : filter.mid(star + 3, end - star - 3);
    return suffix.isEmpty() || suffix == "*" ? QString(kHexDefaultExt) : suffix;
}

std::optional<std::string> RunFileDialog(QWidget* parent, const char* title, const std::string& folder,
                                         QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, title, Q(folder), DialogFilter(kImageFilter));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(kHexDefaultExt);
    // The default suffix follows the chosen filter and is added when the typed name has none.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(DefaultSuffix(filter)); });
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the program asks itself
    // Cancel, or no selected file, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace

std::optional<std::string> TfrmMain::OpenFileDialog(const std::string& folder) {
    return RunFileDialog(this, kOpenDialogTitle, folder, QFileDialog::AcceptOpen);
}

std::optional<std::string> TfrmMain::SaveFileDialog(const std::string& folder) {
    return RunFileDialog(this, kSaveDialogTitle, folder, QFileDialog::AcceptSave);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Never in the middle of a write: the command is stopped at its next byte
    // (after a signal, or when the user says so), and the window closes once
    // the board is at rest.
    if (logic_ && logic_->Busy()) {
        event->ignore();
        // The close is deferred when a signal is pending or the user agrees to stop; Guard posts
        // it once the logic is idle. If the user declines, the window stays open.
        if (logic_->Stop().Signal() || logic_->AskToStop()) closeWhenIdle_ = true;
        return;
    }
    // FormClose runs only when no command is busy.
    if (logic_) Guard([this] { logic_->FormClose(); });
    QMainWindow::closeEvent(event);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Centring happens on the first show only. Frame geometry is used so the title bar counts, and
    // later shows keep the user's position.
    if (centred_) return;
    centred_ = true;
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace shell::qt
