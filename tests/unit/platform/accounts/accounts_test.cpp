#include "accounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/temp_dir.h"

namespace {

const account_s kCloud = {"cloud", "webdav", "https://example.org/dav/", "anna", "se;cret=\"#1"};

/// An account as text, since the service's own texts do not last.
std::string text_of(const account_s& account) {
    return std::string(account.name) + "|" + account.plugin + "|" + account.address + "|" + account.user +
           "|" + account.password;
}

bool keep(const account_s* account, void* texts) {
    static_cast<std::vector<std::string>*>(texts)->push_back(text_of(*account));
    return true;
}

bool keep_one(const account_s* account, void* texts) {
    keep(account, texts);
    return false;
}

/// Each test has a configuration directory of its own.
class Accounts : public testing::Test {
protected:
    Accounts() {
        unsetenv("QRA_ACCOUNTS");
        setenv("XDG_CONFIG_HOME", dir_.path("config").c_str(), 1);
    }

    std::string file() const { return dir_.path("config/qra/accounts.conf"); }

    static std::vector<std::string> all() {
        std::vector<std::string> texts;
        EXPECT_EQ(account_foreach(keep, &texts), ACCOUNT_OK);
        return texts;
    }

    static int find(const char* name, std::string* text = nullptr, uid_t user = geteuid()) {
        std::vector<std::string> texts;
        const int result = account_find(user, name, keep, &texts);
        EXPECT_EQ(texts.size(), result == ACCOUNT_OK ? 1U : 0U);
        if (text != nullptr && !texts.empty()) {
            *text = texts[0];
        }
        return result;
    }

    static unsigned mode_of(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777U;
    }

    void store_cloud() { ASSERT_EQ(account_add(&kCloud), ACCOUNT_OK); }

    TempDir dir_;
};

}  // namespace

TEST_F(Accounts, GivesBackWhatWasStored) {
    std::string text;

    EXPECT_EQ(account_add(&kCloud), ACCOUNT_OK);

    EXPECT_EQ(find("cloud", &text), ACCOUNT_OK);
    EXPECT_EQ(text, text_of(kCloud));
}

TEST_F(Accounts, ListsThemInTheOrderInWhichTheyWereAdded) {
    const account_s podcasts = {"a podcast", "feed", "https://example.org/feed.xml", "", ""};
    store_cloud();
    EXPECT_EQ(account_add(&podcasts), ACCOUNT_OK);

    EXPECT_EQ(all(), (std::vector<std::string>{text_of(kCloud), text_of(podcasts)}));
}

TEST_F(Accounts, ACallbackThatHasEnoughIsNotCalledAgain) {
    const account_s podcasts = {"podcasts", "feed", "https://example.org/feed.xml", "", ""};
    store_cloud();
    ASSERT_EQ(account_add(&podcasts), ACCOUNT_OK);
    std::vector<std::string> texts;

    EXPECT_EQ(account_foreach(keep_one, &texts), ACCOUNT_OK);

    EXPECT_EQ(texts.size(), 1U);
}

TEST_F(Accounts, WithoutAFileThereAreNone) {
    EXPECT_EQ(all(), std::vector<std::string>());
    EXPECT_EQ(find("cloud"), ACCOUNT_ERROR_NOT_FOUND);
    EXPECT_EQ(account_remove("cloud"), ACCOUNT_ERROR_NOT_FOUND);
}

TEST_F(Accounts, ANameIsTakenOnce) {
    store_cloud();
    const account_s other = {"cloud", "feed", "https://example.org/feed.xml", "", ""};

    EXPECT_EQ(account_add(&other), ACCOUNT_ERROR_EXISTS);

    EXPECT_EQ(all(), std::vector<std::string>{text_of(kCloud)});
}

TEST_F(Accounts, ARemovedAccountIsGoneWithItsPassword) {
    store_cloud();

    EXPECT_EQ(account_remove("cloud"), ACCOUNT_OK);

    EXPECT_EQ(find("cloud"), ACCOUNT_ERROR_NOT_FOUND);
    EXPECT_EQ(dir_.read("config/qra/accounts.conf").find("cret"), std::string::npos);
    EXPECT_EQ(account_remove("cloud"), ACCOUNT_ERROR_NOT_FOUND);
}

TEST_F(Accounts, TakesOddNamesAndPasswords) {
    for (const char* odd : {"a=b", "[x]", " blank ", "#", "%41", "\xc3\xa9", "a\\nb", "x/y"}) {
        const account_s account = {odd, "webdav", "http://localhost/", odd, odd};
        std::string text;
        EXPECT_EQ(account_add(&account), ACCOUNT_OK) << odd;
        EXPECT_EQ(find(odd, &text), ACCOUNT_OK) << odd;
        EXPECT_EQ(text, text_of(account));
    }
}

TEST_F(Accounts, RefusesAnAddressWhoseSchemeNoServiceHas) {
    for (const char* address : {"ftp://localhost/", "file:///srv/pictures", "davs://localhost/", "x:y"}) {
        const account_s account = {"x", "webdav", address, "", ""};

        EXPECT_EQ(account_add(&account), ACCOUNT_ERROR_SCHEME) << address;
        EXPECT_FALSE(account_knows_scheme(address)) << address;
    }
    EXPECT_FALSE(account_knows_scheme("no address"));
    EXPECT_FALSE(account_knows_scheme(nullptr));
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(Accounts, SchemesAreTakenInCapitalsToo) {
    const account_s account = {"x", "webdav", "HTTPS://localhost/", "", ""};

    EXPECT_EQ(account_add(&account), ACCOUNT_OK);
    EXPECT_STREQ(account_schemes(), "http:// or https://");
}

TEST_F(Accounts, RefusesWhatIsNoAccount) {
    const std::string long_name(129, 'x');
    const account_s wrong[] = {
        {nullptr, "webdav", "http://localhost/", "", ""},
        {"", "webdav", "http://localhost/", "", ""},
        {long_name.c_str(), "webdav", "http://localhost/", "", ""},
        {"line\nfeed", "webdav", "http://localhost/", "", ""},
        {"\xff", "webdav", "http://localhost/", "", ""},
        {"x", "", "http://localhost/", "", ""},
        {"x", "webdav", "", "", ""},
        {"x", "webdav", "no address", "", ""},
        {"x", "webdav", "http://anna:secret@localhost/", "", ""},
        {"x", "webdav", "http://anna@localhost/", "", ""},
        {"x", "webdav", "http://localhost/", nullptr, ""},
        {"x", "webdav", "http://localhost/", "", nullptr},
        {"x", "webdav", "http://localhost/", "", "line\nfeed"},
    };
    for (const account_s& account : wrong) {
        EXPECT_EQ(account_add(&account), ACCOUNT_ERROR_PARAM) << &account - wrong;
    }

    EXPECT_EQ(account_add(nullptr), ACCOUNT_ERROR_PARAM);
    EXPECT_EQ(account_remove(nullptr), ACCOUNT_ERROR_PARAM);
    EXPECT_EQ(account_remove(""), ACCOUNT_ERROR_PARAM);
    EXPECT_EQ(account_find(geteuid(), "x", nullptr, nullptr), ACCOUNT_ERROR_PARAM);
    EXPECT_EQ(account_find(geteuid(), nullptr, keep, nullptr), ACCOUNT_ERROR_PARAM);
    EXPECT_EQ(account_foreach(nullptr, nullptr), ACCOUNT_ERROR_PARAM);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(Accounts, OnlyTheUserMayReadTheFile) {
    const mode_t mask = umask(0);
    store_cloud();
    umask(mask);

    EXPECT_EQ(mode_of(file()), 0600U);
    EXPECT_EQ(mode_of(dir_.path("config/qra")), 0700U);
}

TEST_F(Accounts, AFileThatOthersMayReadIsNotUsed) {
    store_cloud();
    ASSERT_EQ(chmod(file().c_str(), 0640), 0);
    std::vector<std::string> texts;

    EXPECT_EQ(find("cloud"), ACCOUNT_ERROR_UNSAFE);
    EXPECT_EQ(account_foreach(keep, &texts), ACCOUNT_ERROR_UNSAFE);
    EXPECT_EQ(account_remove("cloud"), ACCOUNT_ERROR_UNSAFE);

    EXPECT_EQ(texts.size(), 0U);
    EXPECT_NE(dir_.read("config/qra/accounts.conf").find("[cloud]"), std::string::npos);
}

TEST_F(Accounts, AFileThatOthersMayReplaceIsNotUsed) {
    store_cloud();
    ASSERT_EQ(chmod(dir_.path("config/qra").c_str(), 0777), 0);

    EXPECT_EQ(find("cloud"), ACCOUNT_ERROR_UNSAFE);
    EXPECT_EQ(account_remove("cloud"), ACCOUNT_ERROR_UNSAFE);
}

TEST_F(Accounts, ALinkToAFileIsNotFollowed) {
    store_cloud();
    std::filesystem::rename(file(), dir_.path("elsewhere"));
    std::filesystem::create_symlink(dir_.path("elsewhere"), file());

    EXPECT_EQ(find("cloud"), ACCOUNT_ERROR_UNSAFE);
}

TEST_F(Accounts, AFileOfAnotherUserIsNotUsed) {
    store_cloud();
    setenv("QRA_ACCOUNTS", file().c_str(), 1);
    const uid_t somebody_else = geteuid() + 1;

    EXPECT_EQ(find("cloud", nullptr, somebody_else), ACCOUNT_ERROR_UNSAFE);
}

TEST_F(Accounts, ABrokenFileIsReportedAndLeftAsItIs) {
    store_cloud();
    dir_.write("config/qra/accounts.conf", "no key file at all\n");

    EXPECT_EQ(find("cloud"), ACCOUNT_ERROR_READ);
    EXPECT_EQ(account_add(&kCloud), ACCOUNT_ERROR_READ);

    EXPECT_EQ(dir_.read("config/qra/accounts.conf"), "no key file at all\n");
}

TEST_F(Accounts, AnAccountThatLacksItsAddressIsReported) {
    store_cloud();
    dir_.write("config/qra/accounts.conf", "[cloud]\nplugin=webdav\n");

    EXPECT_EQ(find("cloud"), ACCOUNT_ERROR_READ);
}

TEST_F(Accounts, TheVariableNamesAnotherFile) {
    setenv("QRA_ACCOUNTS", dir_.path("own/file").c_str(), 1);
    store_cloud();

    EXPECT_STREQ(account_storage(), dir_.path("own/file").c_str());
    EXPECT_EQ(mode_of(dir_.path("own/file")), 0600U);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(Accounts, ADirectoryThatCannotBeMadeFailsTheStore) {
    dir_.write("config", "a file where the directory should be");

    EXPECT_EQ(account_add(&kCloud), ACCOUNT_ERROR_WRITE);
}

TEST_F(Accounts, ThreadsThatAddAtOnceLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string name = std::to_string(t) + "." + std::to_string(i);
                const account_s account = {name.c_str(), "webdav", "http://localhost/", "", ""};
                EXPECT_EQ(account_add(&account), ACCOUNT_OK) << name;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(all().size(), static_cast<size_t>(kThreads * kEach));
}
