// SPDX-License-Identifier: GPL-3.0-or-later
// Quillon's main window: the EEPROM device list, the write delay and the
// address window fields.
#pragma once

#include "shell/MainLogic.h"

namespace shell {

class QuillonMain : public MainLogic {
public:
    QuillonMain(QuillonState& state, MainView& view, Hardware hardware, SettingsLocation settings)
        : MainLogic(state, view, hardware, std::move(settings)), state_(state) {}

    void cboTypeChange() override;
    // Erase goes through RunCommand like the protection commands, with EraseDevice as the step it
    // runs.
    void cmdEraseClick() {
        RunCommand({"Erasing", "ERASE", &DeviceLayer::EraseDevice, Outcome::Checked, "Erasing OK", Box::Warning, true});
    }
    // Software data protection, on the parts that have it.
    void mnuRemoveProtectionClick() { ProtectionCommand(false); }
    void mnuSetProtectionClick() { ProtectionCommand(true); }
    // Only the flag changes here. RequestOf copies it into each later request's protect field, so
    // it applies from the next command on.
    void mnuKeepProtectedClick(bool checked) { state_.KeepProtected = checked; }
    void cboWriteDelayChange();
    void edtBufStartExit();
    void edtBufEndExit();
    void edtE2StartExit();
    // Like the other handlers, it does nothing while Refused() holds.
    void mnuDeviceInfoClick() {
        if (!Refused()) view_.ShowModal(Window::DeviceInfo);
    }

    void SetAddressLimits();
    void SetWriteDelayTicks();

protected:
    void StartUp() override;
    void InitialRefresh() override;
    uint8_t SecondSetting() const override;
    void TakeSecondSetting(uint8_t value) override;
    uint16_t DeviceTypeCount() const override;
    // Windowed commands are measured by the buffer window's length, placed at DeviceStart.
    Span CommandSpan(bool windowed) const override;
    std::string_view ProgramName() const override { return "Quillon"; }

private:
    struct FieldRule;
    void AddressFieldExit(const FieldRule& rule);
    void ProtectionCommand(bool on);

    // Keeps the QuillonState type, so the write delay, address window and protection flags can be
    // reached.
    QuillonState& state_;
};

}  // namespace shell
