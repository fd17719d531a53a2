// SPDX-License-Identifier: GPL-3.0-or-later
// Another user's program, for the tests that run as root: `body` runs in a
// child process as nobody, with a lock of its own, and what it returns comes
// back. With `hold` the child keeps its lock until End().
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "device/CommandLock.h"

namespace test {

inline constexpr uid_t kNobody = 65534;

class AsNobody {
public:
    explicit AsNobody(const std::function<std::string(device::CommandLock&)>& body, bool hold = false) {
        if (pipe(result_) != 0 || pipe(go_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(result_[0]);
            close(go_[1]);
            std::string text = "could not become nobody";
            if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) {
                device::CommandLock lock;
                text = body(lock);
                text += '\0';
                [[maybe_unused]] ssize_t ignored = write(result_[1], text.data(), text.size());
                char byte;
                if (hold) ignored = read(go_[0], &byte, 1);  // until the parent closes its end
                _exit(0);
            }
            text += '\0';
            [[maybe_unused]] const ssize_t ignored = write(result_[1], text.data(), text.size());
            _exit(1);
        }
        close(result_[1]);
        close(go_[0]);
    }
    ~AsNobody() {
        End();
        close(result_[0]);
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

    pid_t pid() const { return pid_; }
    // What `body` returned.
    std::string Result() {
        if (pid_ <= 0) return "no child to run it";
        std::string text;
        char byte;
        while (read(result_[0], &byte, 1) == 1 && byte != '\0') text += byte;
        return text;
    }
    void End() {
        if (go_[1] < 0) return;
        close(go_[1]);
        go_[1] = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

private:
    int result_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    pid_t pid_ = -1;
};

}  // namespace test
