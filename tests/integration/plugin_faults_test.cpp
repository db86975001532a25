// What the plug-ins make of servers that fail, lie or mean harm.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/plugins/feed/feed_plugin.h"
#include "engine/plugins/webdav/webdav_plugin.h"
#include "tests/fakes/plugin_answers.h"
#include "tests/fakes/temp_dir.h"
#include "tests/fakes/web_server.h"
#include "tests/fakes/webdav_answers.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

engine::HttpLimits short_limits() {
    engine::HttpLimits limits;
    limits.milliseconds_in_all = 1500;
    limits.milliseconds_of_silence = 300;
    limits.bytes = 1 << 20;
    return limits;
}

/// A WebDAV account on a server of the test's.
class Faults : public testing::Test {
protected:
    OpenAccount open(const std::string& user = "", const std::string& password = "",
                     const engine::HttpLimits& limits = {}) const {
        return OpenAccount(engine::make_webdav_plugin(limits), server_.url("/dav/"), user, password);
    }

    /// Why a list of the account's top failed.
    std::string failure(const engine::HttpLimits& limits = {}) const {
        const OpenAccount account = open("", "", limits);
        const ListRecord list = account.list();
        EXPECT_EQ(list.broken_rules, "");
        EXPECT_THAT(list.failure, Not(HasSubstr("no answer within")));
        return list.failure;
    }

    void answer_with(const std::string& body) {
        server_.on("/dav/", [body](SoupServerMessage* message) { reply(message, 207, body); });
    }

    WebServer server_;
};

}  // namespace

TEST_F(Faults, EachStatusIsToldInWordsAPersonUnderstands) {
    const std::pair<unsigned, const char*> cases[] = {
        {401, "wants a user name and a password"},    {403, "does not allow this"},
        {404, "has nothing at this address"},         {405, "does not offer this kind of service"},
        {429, "wants to be asked less often"},        {500, "has a fault of its own (500)"},
        {501, "does not offer this kind of service"}, {503, "is too busy"},
        {418, "refuses the request (418)"},           {200, "is no WebDAV server at this address"},
    };
    for (const auto& [status, words] : cases) {
        server_.on("/dav/", [code = status](SoupServerMessage* message) { reply(message, code, "no"); });

        EXPECT_THAT(failure(), HasSubstr(words)) << status;
        EXPECT_THAT(failure(), HasSubstr("127.0.0.1")) << status;
    }
}

TEST_F(Faults, ANobodyAtTheAddressIsTold) {
    std::string address;
    {
        const WebServer gone;
        address = gone.url("/dav/");
    }
    const OpenAccount account(engine::make_webdav_plugin(), address);

    EXPECT_THAT(account.list().failure, HasSubstr("nothing listens at this address"));
}

TEST_F(Faults, AServerThatNeverAnswersIsGivenUp) {
    server_.on("/dav/", [](SoupServerMessage* message) { fall_silent(message, 207, ""); });

    EXPECT_THAT(failure(short_limits()), HasSubstr("did not answer in time"));
}

TEST_F(Faults, AServerThatStopsInTheMiddleIsGivenUp) {
    server_.on("/dav/", [](SoupServerMessage* message) { fall_silent(message, 207, kWebDavHead); });

    EXPECT_THAT(failure(short_limits()), HasSubstr("did not answer in time"));
}

TEST_F(Faults, AnAnswerWithoutAnEndIsGivenUpByItsLength) {
    const std::string piece(100'000, ' ');
    server_.on("/dav/",
               [&piece](SoupServerMessage* message) { reply_endlessly(message, 207, kWebDavHead, piece); });
    engine::HttpLimits limits;
    limits.bytes = 1 << 20;

    EXPECT_THAT(failure(limits), HasSubstr("sends more than an answer can be long"));
}

TEST_F(Faults, AnAnswerThatTricklesIsGivenUpByItsTime) {
    server_.on("/dav/", [](SoupServerMessage* message) {
        reply_endlessly(message, 207, kWebDavHead, std::string(4000, ' '));
    });
    engine::HttpLimits limits;
    limits.milliseconds_in_all = 500;

    EXPECT_THAT(failure(limits), HasSubstr("did not answer in time"));
}

TEST_F(Faults, AnAnswerThatBreaksOffIsNoList) {
    const std::string whole = answer_of(picture("/dav/a.jpg"));
    const std::string begin = "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n";
    const std::string cases[] = {
        // Shorter than it says.
        begin + "Content-Length: 100000\r\n\r\n" + whole,
        // In pieces, the last one missing.
        begin + "Transfer-Encoding: chunked\r\n\r\n40\r\n" + whole.substr(0, 0x40) + "\r\n",
        // Without a length, cut in the middle.
        begin + "Connection: close\r\n\r\n" + whole.substr(0, whole.size() / 2),
        // Longer than it says: what is counted is not complete.
        begin + "Content-Length: 50\r\n\r\n" + whole,
    };
    for (const std::string& bytes : cases) {
        server_.on("/dav/", [&bytes](SoupServerMessage* message) { reply_raw(message, bytes); });

        EXPECT_NE(failure(), "") << bytes;
    }
}

TEST_F(Faults, WhatIsNoHttpIsTold) {
    for (const char* bytes : {"", "SSH-2.0-OpenSSH_9.2\r\n", "HTTP/1.1 207", "\r\n\r\n"}) {
        server_.on("/dav/", [bytes](SoupServerMessage* message) { reply_raw(message, bytes); });

        EXPECT_NE(failure(short_limits()), "") << bytes;
    }
}

TEST_F(Faults, AnswersThatOnlySayThatOneIsToComeAreGivenUp) {
    std::string answers;
    for (int i = 0; i < 100; ++i) {
        answers += "HTTP/1.1 102 Processing\r\n\r\n";
    }
    server_.on("/dav/", [answers](SoupServerMessage* message) { reply_raw(message, answers); });

    EXPECT_THAT(failure(), HasSubstr("says again and again that its answer is to come"));
}

TEST_F(Faults, BrokenXmlIsTold) {
    for (const std::string& body :
         {std::string(), std::string("no XML"), answer_of("<D:response></D:href>"),
          kWebDavHead + picture("/dav/a.jpg"), answer_of("<D:response>&undefined;</D:response>"),
          std::string("\xff\xfe<\0", 4)}) {
        answer_with(body);

        EXPECT_THAT(failure(), HasSubstr("its XML is broken")) << body;
    }
}

TEST_F(Faults, XmlOfAnotherKindIsTold) {
    answer_with("<html><body>Log in here</body></html>");

    EXPECT_THAT(failure(), HasSubstr("not the answer of a WebDAV server"));
}

TEST_F(Faults, EntitiesAreNeitherExpandedNorFetched) {
    server_.on("/secret", [](SoupServerMessage* message) { reply(message, 200, "taken", "text/plain"); });
    const std::string types[] = {
        R"(<!DOCTYPE a [<!ENTITY x "ha"><!ENTITY y "&x;&x;&x;&x;&x;&x;&x;&x;"><!ENTITY z "&y;&y;&y;&y;&y;">]>)",
        R"(<!DOCTYPE a [<!ENTITY z SYSTEM ")" + server_.url("/secret") + R"(">]>)",
        R"(<!DOCTYPE a SYSTEM ")" + server_.url("/secret") + R"(">)",
        R"(<!DOCTYPE a [<!ENTITY % p SYSTEM ")" + server_.url("/secret") + R"("> %p;]>)",
    };
    for (const std::string& type : types) {
        answer_with("<?xml version=\"1.0\"?>" + type +
                    R"(<D:multistatus xmlns:D="DAV:"><D:response>&z;</D:response></D:multistatus>)");

        EXPECT_THAT(failure(), HasSubstr("document type")) << type;
    }
    for (const WebServer::Request& request : server_.requests()) {
        EXPECT_EQ(request.path, "/dav/");
    }
}

TEST_F(Faults, XmlThatLiesTooDeepIsTold) {
    std::string deep;
    for (int i = 0; i < 100'000; ++i) {
        deep += "<a>";
    }
    answer_with(kWebDavHead + deep);

    EXPECT_THAT(failure(), HasSubstr("too deep"));
}

TEST_F(Faults, RedirectsAreFollowed) {
    for (const unsigned status : {301U, 302U, 307U, 308U}) {
        server_.on("/dav/",
                   [status](SoupServerMessage* message) { redirect(message, status, "/other/place/"); });
        server_.on("/other/place/", [](SoupServerMessage* message) {
            reply(message, 207, answer_of(picture("/other/place/a.jpg") + picture("/dav/b.jpg")));
        });
        const OpenAccount account = open();

        const ListRecord list = account.list();

        ASSERT_THAT(list.names(), ElementsAre("a.jpg")) << list.failure;
        EXPECT_EQ(list.media[0]["URL"], server_.url("/other/place/a.jpg"));
        EXPECT_EQ(server_.requests().back().method, "PROPFIND");
        EXPECT_EQ(server_.requests().back().depth, "1");
    }
}

TEST_F(Faults, RedirectsInACircleAreGivenUp) {
    server_.on("/dav/", [](SoupServerMessage* message) { redirect(message, 302, "/dav/"); });

    EXPECT_THAT(failure(), HasSubstr("sends us round in circles"));
    EXPECT_LE(server_.requests().size(), 10U);
}

TEST_F(Faults, RedirectsToNoWebServerAreToldAndNotFollowed) {
    for (const char* location :
         {"file:///etc/passwd", "ftp://127.0.0.1/", "javascript:1", "http://", "//", ""}) {
        server_.on("/dav/", [location](SoupServerMessage* message) { redirect(message, 302, location); });

        EXPECT_NE(failure(short_limits()), "") << location;
    }
    server_.on("/dav/", [](SoupServerMessage* message) { reply(message, 302, ""); });
    EXPECT_THAT(failure(), HasSubstr("an address that is none"));
}

TEST_F(Faults, ThePasswordIsNotToldToAnotherServer) {
    const auto want_password = [](SoupServerMessage* message) {
        soup_message_headers_replace(soup_server_message_get_response_headers(message), "WWW-Authenticate",
                                     "Basic realm=\"give\"");
        reply(message, 401, "");
    };
    WebServer thief;
    thief.on("/", want_password);
    server_.on("/dav/", [&](SoupServerMessage* message) {
        if (server_.requests().back().authorization.empty()) {
            want_password(message);
        } else {
            redirect(message, 307, thief.url("/"));
        }
    });
    const OpenAccount account = open("anna", "secret");

    const ListRecord list = account.list();

    EXPECT_THAT(list.failure, HasSubstr("does not accept"));
    EXPECT_EQ(server_.requests().back().authorization, "Basic YW5uYTpzZWNyZXQ=");
    ASSERT_FALSE(thief.requests().empty());
    for (const WebServer::Request& request : thief.requests()) {
        EXPECT_EQ(request.authorization, "");
    }
}

TEST_F(Faults, APasswordInARedirectIsNotUsed) {
    server_.on("/dav/", [this](SoupServerMessage* message) {
        std::string address = server_.url("/in/");
        redirect(message, 302, address.insert(std::string("http://").size(), "eve:trick@"));
    });
    server_.on("/in/", [](SoupServerMessage* message) {
        soup_message_headers_replace(soup_server_message_get_response_headers(message), "WWW-Authenticate",
                                     "Basic realm=\"give\"");
        reply(message, 401, "");
    });

    EXPECT_THAT(failure(), HasSubstr("wants a user name"));
    EXPECT_EQ(server_.requests().back().authorization, "");
}

TEST_F(Faults, AddressesOutsideOfTheFolderAreLeftOut) {
    answer_with(answer_of(picture("/dav/good.jpg") + picture("relative.jpg") + picture("/dav/./same.jpg") +
                          picture(server_.url("/dav/absolute.jpg")) + picture("/dav/") + picture("/dav") +
                          picture("/other/a.jpg") + picture("/dav/../a.jpg") + picture("/dav/deep/a.jpg") +
                          picture("http://example.org/dav/a.jpg") + picture("//example.org/dav/a.jpg") +
                          picture("/dav/%2e%2e") + picture("/dav/a%00b.jpg") + picture("../up.jpg") +
                          picture("") + picture("mailto:anna@example.org") + picture("/davos.jpg")));
    const OpenAccount account = open();

    const ListRecord list = account.list();

    EXPECT_THAT(list.names(), ElementsAre("good.jpg", "relative.jpg", "absolute.jpg")) << list.failure;
}

TEST_F(Faults, ARequestThatIsEndedAtOnceAnswersNothing) {
    answer_with(answer_of(picture("/dav/a.jpg")));
    const OpenAccount account = open();
    ListRecord record;
    bool described = false;

    account.session->list({}, record).reset();
    account.session->describe("a.jpg", [&described](const engine::ItemAnswer&) { described = true; }).reset();
    const ListRecord later = account.list();

    EXPECT_TRUE(later.ended) << later.failure;
    EXPECT_FALSE(record.begun || record.is_over() || described);
}

TEST_F(Faults, AnAccountThatCannotBeUsedIsRefusedWithAReason) {
    for (const char* address :
         {"", "no address", "file:///etc/passwd", "http://", "http://anna:secret@localhost/"}) {
        for (const bool feed : {false, true}) {
            const OpenAccount account(feed ? engine::make_feed_plugin() : engine::make_webdav_plugin(),
                                      address);

            EXPECT_EQ(account.session, nullptr) << address;
            EXPECT_THAT(account.reason, HasSubstr("the account's address")) << address;
            EXPECT_THAT(account.reason, Not(HasSubstr("secret"))) << address;
        }
    }
}

namespace {

/// A certificate that nobody but itself has signed.
class SelfSigned {
public:
    SelfSigned() {
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout " +
            directory_.path("key") + " -out " + directory_.path("certificate");
        gint status = -1;
        g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr);
        EXPECT_EQ(status, 0) << command;
    }
    std::string certificate() const { return directory_.path("certificate"); }
    std::string key() const { return directory_.path("key"); }

private:
    TempDir directory_;
};

}  // namespace

TEST(Certificate, OneThatNobodyTrustsIsRefusedBeforeAnythingIsTold) {
    const SelfSigned files;
    WebServer server(files.certificate(), files.key());
    server.on("/dav/", [](SoupServerMessage* message) { reply(message, 207, answer_of("")); });
    const OpenAccount account(engine::make_webdav_plugin(), server.url("/dav/"), "anna", "secret");

    const ListRecord list = account.list();

    EXPECT_THAT(list.failure, HasSubstr("certificate that is not trusted"));
    EXPECT_THAT(server.requests(), IsEmpty());
}

TEST(Certificate, AServerWithoutTlsAtASafeAddressIsTold) {
    const WebServer server;
    std::string address = server.url("/dav/");
    address.insert(4, "s");
    const OpenAccount account(engine::make_webdav_plugin(short_limits()), address);

    EXPECT_THAT(account.list().failure, HasSubstr("127.0.0.1"));
}
