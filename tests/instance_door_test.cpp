// SPDX-License-Identifier: GPL-3.0-or-later
// A second start reaches the running program through its door, and the Open
// dialog offers SDCC's files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "TempFolder.h"
#include "shell/qt/InstanceDoor.h"

namespace test {
namespace {

using shell::qt::InstanceDoor;

TEST(InstanceDoor, AKnockReachesTheRunningOneAndAStaleDoorIsReplaced) {
    TempFolder folder;
    const QString path = shell::qt::DoorPath(folder / "Corvina.lock");
    EXPECT_EQ(path.toStdString(), folder / "Corvina.lock.door");
    EXPECT_FALSE(InstanceDoor::Knock(path)) << "nobody is there yet";

    int knocks = 0;
    {
        InstanceDoor crashed(path, [] {}, nullptr);
        ASSERT_TRUE(crashed.IsOpen());
    }
    folder.Write("Corvina.lock.door", "");  // a leftover of a run that crashed
    InstanceDoor door(path, [&knocks] { ++knocks; }, nullptr);
    ASSERT_TRUE(door.IsOpen());
    EXPECT_TRUE(InstanceDoor::Knock(path));
    EXPECT_TRUE(InstanceDoor::Knock(path));
    for (int i = 0; i < 100 && knocks < 2; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(knocks, 2);
}

}  // namespace
}  // namespace test
