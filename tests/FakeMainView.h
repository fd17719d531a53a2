// SPDX-License-Identifier: GPL-3.0-or-later
// A main window without a window: it keeps what the logic sets, answers
// message boxes from a script and records what was asked.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/MainView.h"

namespace test {

using shell::Answer;
using shell::Box;
using shell::Ctl;
using shell::Window;

// One message box the fake was asked to show. The defaulted equality compares text, title and
// kind, so a test can compare whole vectors of boxes. PrintTo is the hook gtest uses to print a
// box in a failure message.
struct ShownBox {
    std::string text;
    std::string title;
    Box kind;
    bool operator==(const ShownBox&) const = default;
    friend void PrintTo(const ShownBox& box, std::ostream* out) {
        *out << "{\"" << box.text << "\", \"" << box.title << "\", kind " << static_cast<int>(box.kind) << "}";
    }
};

class FakeMainView : public shell::MainView {
public:
    void SetText(Ctl ctl, const std::string& text) override {
        texts[ctl] = text;
        // labelTexts keeps every text given to the two progress labels, repeats included, while
        // texts keeps only the latest text of each control.
        if (ctl == Ctl::stxCmd || ctl == Ctl::stxAdres) labelTexts.push_back(text);
        // The hook runs after the text is stored, so a hook that reads Text(ctl) sees the new
        // value.
        if (onText) onText(ctl, text);
    }
    // A control that was never set reads as empty text. Likewise ItemIndex gives -1 and Checked
    // gives false.
    std::string Text(Ctl ctl) const override { return Get(texts, ctl, std::string()); }
    void SetVisible(Ctl ctl, bool on) override { visible[ctl] = on; }
    void SetEnabled(Ctl ctl, bool on) override { enabled[ctl] = on; }
    void SetItemIndex(Ctl list, int index) override { items[list] = index; }
    int ItemIndex(Ctl list) const override { return Get(items, list, -1); }
    void SetChecked(Ctl ctl, bool on) override { checked[ctl] = on; }
    bool Checked(Ctl ctl) const override { return Get(checked, ctl, false); }
    void SetPortCards(const std::vector<std::string>& captions) override { portCards = captions; }
    void SetPortCardChecked(size_t index, bool on) override { portCardChecked[index] = on; }
    void SetStatusPanel(int panel, const std::string& text) override { panels[panel] = text; }
    void SetCell(int col, int row, const std::string& text) override {
        cells[{col, row}] = text;
        ++cellWrites;
    }
    void SetColumn0Width(int pixels) override { column0Width = pixels; }
    int DefaultColumnWidth() const override { return 18; }
    int GridTopRow() const override { return topRow; }
    void SetBusyCursor(bool on) override { busy = on; }
    Answer MessageBox(const std::string& text, const std::string& title, Box kind) override {
        boxes.push_back({text, title, kind});
        // The box is recorded before it is answered. With no scripted answer left, Question and
        // WarningYesNo get No and every other kind gets Ok.
        if (answers.empty()) return kind == Box::Question || kind == Box::WarningYesNo ? Answer::No : Answer::Ok;
        Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The window is recorded even when no onModal hook is set.
    void ShowModal(Window window) override {
        shown.push_back(window);
        if (onModal) onModal(window);
    }
    void CloseMain() override { closed = true; }
    // Both file dialogs record the folder and give the same chosenFile, so a test cannot give them
    // different answers.
    std::optional<std::string> OpenFileDialog(const std::string& folder) override {
        dialogFolders.push_back(folder);
        return chosenFile;
    }
    std::optional<std::string> SaveFileDialog(const std::string& folder) override {
        dialogFolders.push_back(folder);
        return chosenFile;
    }
    // A command runs at once, on the test's thread: its steps stay in order.
    void RunOffThread(std::function<void()> work, std::function<void()> done) override {
        // done runs only after work has returned.
        ++commandsRun;
        work();
        done();
    }
    // The update runs at once, inside the caller.
    void OnViewThread(std::function<void()> update) override { update(); }
    void HoldControls(bool held) override { controlsHeld = held; }
    void DismissQuestion() override { ++questionsDismissed; }
    void ShowLineScreen(const device::LineScreen& screen) override {
        lineScreens.push_back(screen);
        if (onLineScreen) onLineScreen(screen);
    }
    void CloseLineScreen() override { ++lineScreensClosed; }

    // Enabled and Visible default to true for a control never set, unlike Checked, which defaults
    // to false.
    std::string Cell(int col, int row) const { return Get(cells, std::pair{col, row}, std::string()); }
    bool Enabled(Ctl ctl) const { return Get(enabled, ctl, true); }
    bool Visible(Ctl ctl) const { return Get(visible, ctl, true); }

    std::map<Ctl, std::string> texts;
    std::vector<std::string> labelTexts;  // every text the two progress labels were given, in order
    std::map<Ctl, bool> visible, enabled, checked;
    std::vector<std::string> portCards;
    std::map<size_t, bool> portCardChecked;
    std::map<Ctl, int> items;
    std::map<int, std::string> panels;
    std::map<std::pair<int, int>, std::string> cells;
    // Counts every SetCell call, including rewrites of a cell that already holds the same text.
    int cellWrites = 0;
    int commandsRun = 0;
    bool controlsHeld = false;
    int questionsDismissed = 0;
    int column0Width = 0;
    // GridTopRow returns this value, which starts at 1; a test may change it.
    int topRow = 1;
    bool busy = false;
    bool closed = false;
    std::deque<Answer> answers;  // scripted replies, in order
    std::vector<ShownBox> boxes;
    std::vector<Window> shown;
    std::function<void(Window)> onModal;   // what the user does in a modal window
    std::function<void(Ctl, const std::string&)> onText;  // what the user does while a text shows
    std::vector<device::LineScreen> lineScreens;
    int lineScreensClosed = 0;
    std::function<void(const device::LineScreen&)> onLineScreen;  // what the user does at each
    std::optional<std::string> chosenFile;  // the file dialogs' answer; none is Cancel
    std::vector<std::string> dialogFolders;

private:
    // Get gives the mapped value, converted to the fallback's type, or the fallback itself when
    // the key is absent. For example, Get(items, list, -1) is -1 for a list whose index was never
    // set.
    template <class Map, class Key, class Value>
    static Value Get(const Map& map, const Key& key, Value fallback) {
        auto it = map.find(key);
        return it == map.end() ? fallback : it->second;
    }
};

}  // namespace test
