// SPDX-License-Identifier: GPL-3.0-or-later
// One program of the pair at a time, across processes and crashes. The name
// sits in a folder no other user can write in, so that nobody else can take
// it first; a start that can neither take it nor reach its holder says so.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AsNobody.h"
#include "Processes.h"
#include "TempFolder.h"
#include "shell/SingleInstance.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using shell::SingleInstance;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An environment variable set, or unset, for one test.
class Setting {
public:
    Setting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Setting() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// A file another user made and keeps locked, removed afterwards.
struct Squatter {
    std::string path;
    AsNobody holder{[this](device::CommandLock& lock) { return lock.Take(path); }, true};
    explicit Squatter(std::string at) : path(std::move(at)) {}
    ~Squatter() {
        holder.End();
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

// The user's cache folder, for the folder of the pair's own.
struct Cache {
    TempFolder folder;
    Setting setting{"XDG_CACHE_HOME", folder.path().c_str()};
    std::string Lock() const { return folder / "corvina-quillon/Corvina.lock"; }
};

TEST(SingleInstance, TheLockLivesInAFolderOnlyThisUserCanWriteIn) {
    const struct Case {
        const char* what;
        mode_t mode;  // of the runtime folder; 0: none is set
        uid_t owner;
        bool used;  // the runtime folder, else the cache
    } cases[] = {
        {"this user's runtime folder", 0700, 0, true},
        {"a runtime folder others may write in", 01777, 0, false},
        {"another user's runtime folder", 0700, kNobody, false},
        {"no runtime folder", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner != geteuid() && geteuid() != 0) continue;  // only root can give a folder away
        Cache cache;
        TempFolder runtime;
        chmod(runtime.path().c_str(), c.mode);
        ASSERT_EQ(chown(runtime.path().c_str(), c.owner == 0 ? geteuid() : c.owner, -1), 0);
        const Setting setting("XDG_RUNTIME_DIR", c.mode ? runtime.path().c_str() : nullptr);
        const std::string path = shell::InstanceLockPath("Corvina");
        EXPECT_EQ(path, c.used ? runtime / "Corvina.lock" : cache.Lock());
        struct stat folder {};
        ASSERT_EQ(stat(fs::path(path).parent_path().c_str(), &folder), 0);
        EXPECT_EQ(folder.st_uid, geteuid());
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
    }
}

TEST(SingleInstance, TheNameIsHeldUntilItsHolderLetsGo) {
    RuntimeFolder runtime;
    auto first = std::make_unique<SingleInstance>("Corvina");
    ASSERT_EQ(first->outcome(), SingleInstance::Outcome::Acquired);
    EXPECT_EQ(SingleInstance("Corvina").outcome(), SingleInstance::Outcome::Taken);
    first.reset();
    EXPECT_EQ(SingleInstance("Corvina").outcome(), SingleInstance::Outcome::Acquired);
}

// A link at the name's path is not followed, and the program runs without the guard.
TEST(SingleInstance, ALinkAtItsPathIsNotFollowed) {
    RuntimeFolder runtime;
    const fs::path victim = runtime.path / "victim", nowhere = runtime.path / "made-through-the-link";
    std::ofstream(victim) << "the victim's data";
    for (const fs::path& target : {victim, nowhere}) {
        SCOPED_TRACE(target);
        const std::string path = shell::InstanceLockPath("Corvina");
        fs::remove(path);
        fs::create_symlink(target, path);
        EXPECT_EQ(SingleInstance("Corvina").outcome(), SingleInstance::Outcome::Unavailable);
        EXPECT_TRUE(fs::is_symlink(path));
    }
    EXPECT_EQ(Read(victim), "the victim's data");
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST(SingleInstance, ASecondProgramOfThePairEndsAtOnceAndACrashFreesTheName) {
    RuntimeFolder runtime;
    const pid_t first = Start(CORVINA_EXE);
    ASSERT_TRUE(HoldsWithin(first, 10s)) << "corvina did not take the name";

    for (const char* second : {QUILLON_EXE, CORVINA_EXE}) {
        const pid_t pid = Start(second);
        const auto code = EndsWithin(pid, 1s);
        if (!code) Kill(pid);
        EXPECT_EQ(code, 0) << second << " should end at once with code 0";
    }
    EXPECT_FALSE(EndsWithin(first, 0ms)) << "the first one must go on";

    Kill(first);  // as kill -9: no clean-up of its own
    const pid_t next = Start(QUILLON_EXE);
    EXPECT_TRUE(HoldsWithin(next, 10s)) << "quillon should start once the holder is gone";
    EXPECT_FALSE(EndsWithin(next, 200ms));
    Kill(next);
}

// Another user's lock where the name used to sit (the shared temporary
// folder), or in a runtime folder others may write in, stops no start.
TEST(SingleInstance, AnotherUsersFileAtTheNamesPathStopsNoStart) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a program as another user";
    const std::string old = (fs::temp_directory_path() / ("Corvina-" + std::to_string(getuid()) + ".lock")).string();
    if (fs::exists(old)) GTEST_SKIP() << old << " is not free to plant";
    TempFolder shared;
    chmod(shared.path().c_str(), 01777);
    const struct Case {
        const char* what;
        std::string squatted;
        const char* runtime;  // XDG_RUNTIME_DIR; none where null
    } cases[] = {
        {"the temporary folder, without a runtime folder", old, nullptr},
        {"a runtime folder others may write in", shared / "Corvina.lock", shared.path().c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cache cache;
        const Setting setting("XDG_RUNTIME_DIR", c.runtime);
        Squatter squatter(c.squatted);
        ASSERT_EQ(squatter.holder.Result(), "");
        for (const char* program : {CORVINA_EXE, QUILLON_EXE}) {
            const pid_t pid = Start(program);
            EXPECT_TRUE(HoldsLockWithin(pid, cache.Lock(), 10s)) << program << " should start and take the name";
            EXPECT_FALSE(EndsWithin(pid, 200ms)) << program;
            Kill(pid);
        }
    }
}

// Its holder took the name but opened no door (or hangs): a second start
// cannot bring it to the front, says so, and ends with a failure.
TEST(SingleInstance, AStartThatReachesNoRunningOneSaysWhyAndFails) {
    RuntimeFolder runtime;
    const SingleInstance holder("Corvina");
    ASSERT_EQ(holder.outcome(), SingleInstance::Outcome::Acquired);
    const std::string errors = runtime.path / "errors.txt";
    const pid_t pid = Start(QUILLON_EXE, {}, errors);
    const auto code = EndsWithin(pid, 10s);
    if (!code) Kill(pid);
    EXPECT_EQ(code, 1);
    const std::string said = Read(errors);
    EXPECT_NE(said.find("Corvina or Quillon is running already (it holds " + shell::InstanceLockPath("Corvina") +
                        "), but did not answer"),
              std::string::npos)
        << said;
}

}  // namespace
}  // namespace test
