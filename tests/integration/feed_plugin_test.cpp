// The feed plug-in against a web server of the test's own.
#include "engine/plugins/feed/feed_plugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/fakes/plugin_answers.h"
#include "tests/fakes/web_server.h"

using engine::ItemAnswer;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

constexpr char kPodcast[] = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd">
<channel><title>Talk</title><itunes:image href="cover.jpg"/>
<item><title>Second talk</title><guid>t2</guid><pubDate>Tue, 02 Jan 2024 10:00:00 +0100</pubDate>
<enclosure url="/talk/2.mp3" length="2000" type="audio/mpeg"/><itunes:duration>1:02:03</itunes:duration>
<description>About &amp; around</description><itunes:author>Anna</itunes:author></item>
<item><title>a first talk</title><guid>t1</guid><pubDate>Mon, 01 Jan 2024 10:00:00 GMT</pubDate>
<enclosure url="http://anna:secret@example.org/1.mp4" length="1000" type="video/mp4"/></item>
<item><title>Only words</title><guid>t0</guid></item>
</channel></rss>)";

/// An account with a feed that the test's server gives out.
class Feed : public testing::Test {
protected:
    Feed() {
        server_.on("/talk/feed.xml",
                   [](SoupServerMessage* message) { reply(message, 200, kPodcast, "application/rss+xml"); });
    }
    OpenAccount open(const std::string& path = "/talk/feed.xml") const {
        return OpenAccount(engine::make_feed_plugin(), server_.url(path));
    }

    WebServer server_;
};

}  // namespace

TEST_F(Feed, ListsTheFilesThatItsEntriesName) {
    const ListRecord list = open().list();

    EXPECT_TRUE(list.ended) << list.failure;
    EXPECT_EQ(list.broken_rules, "");
    ASSERT_THAT(list.names(), ElementsAre("Second talk", "a first talk"));
    const Json::Value& item = list.media[0];
    EXPECT_EQ(item["MEDIA_TYPE"], 5);
    EXPECT_EQ(item["ID_QRA"], "t2");
    EXPECT_EQ(item["TITLE"], "Second talk");
    EXPECT_EQ(item["MIME_TYPE"], "audio/mpeg");
    EXPECT_EQ(item["SIZE"].asUInt(), 2000U);
    EXPECT_EQ(item["DURATION"].asUInt(), 3723000U);
    EXPECT_EQ(item["MODIFIED_TIME"], 1704186000);
    EXPECT_EQ(item["URL"], server_.url("/talk/2.mp3"));
    EXPECT_EQ(item["THUMBNAIL_PATH"], server_.url("/talk/cover.jpg"));
    EXPECT_EQ(list.media[1]["MEDIA_TYPE"], 3);
}

TEST_F(Feed, NoTextHoldsAPassword) {
    const ListRecord list = open().list();

    ASSERT_EQ(list.media.size(), 2U) << list.failure;
    EXPECT_EQ(list.media[1]["URL"], "http://example.org/1.mp4");
}

TEST_F(Feed, OnlyTheWantedMediaAreListed) {
    engine::ListQuery query;
    query.content_type = "video";
    EXPECT_THAT(open().list(query).names(), ElementsAre("a first talk"));
    query.content_type = "image";
    EXPECT_THAT(open().list(query).names(), IsEmpty());
}

TEST_F(Feed, OrdersAndFilters) {
    engine::ListQuery query;
    query.category = "CATEGORY-FOLDER-TITLE";
    EXPECT_THAT(open().list(query).names(), ElementsAre("a first talk", "Second talk"));
    query.category = "CATEGORY-FOLDER-DATE";
    EXPECT_THAT(open().list(query).names(), ElementsAre("Second talk", "a first talk"));
    query.filter = "FIRST";
    EXPECT_THAT(open().list(query).names(), ElementsAre("a first talk"));
}

TEST_F(Feed, ADetailTellsMoreThanTheList) {
    const ItemAnswer answer = open().describe("t2");

    ASSERT_EQ(answer.outcome, ItemAnswer::Outcome::kDone) << answer.text;
    const Json::Value detail = json_of(answer.text);
    EXPECT_EQ(detail["TITLE"], "Second talk");
    EXPECT_EQ(detail["SUMMARY"], "About & around");
    EXPECT_EQ(detail["AUTHOR"], "Anna");
}

TEST_F(Feed, AnItemThatIsNotInTheFeedHasAnEmptyDetail) {
    EXPECT_EQ(open().describe("t9").outcome, ItemAnswer::Outcome::kEmpty);
}

TEST_F(Feed, HasNoFolders) {
    engine::ListQuery query;
    query.container = "t9";

    EXPECT_THAT(open().list(query).failure, HasSubstr("no folders"));
}

TEST_F(Feed, TheListOfAnEntryHoldsItAlone) {
    engine::ListQuery query;
    query.container = "t2";

    const ListRecord list = open().list(query);

    EXPECT_EQ(list.broken_rules, "");
    ASSERT_THAT(list.names(), ElementsAre("Second talk")) << list.failure;
    EXPECT_EQ(list.media[0]["ID_QRA"], "t2");
}

TEST_F(Feed, AFeedThatIsNotThereIsTold) {
    EXPECT_THAT(open("/nothing").list().failure, HasSubstr("has nothing at this address"));
    EXPECT_EQ(open("/nothing").describe("t2").outcome, ItemAnswer::Outcome::kFailed);
}

TEST_F(Feed, WhatIsNoFeedIsTold) {
    for (const char* body :
         {"", "<html/>", "<rss><channel>", "<!DOCTYPE rss [<!ENTITY a \"b\">]><rss/>", "{}"}) {
        server_.on("/wrong", [body](SoupServerMessage* message) { reply(message, 200, body); });

        EXPECT_THAT(open("/wrong").list().failure, HasSubstr("the feed is not accepted")) << body;
    }
}

TEST_F(Feed, AFeedWithoutAnEndIsGivenUp) {
    server_.on("/long", [](SoupServerMessage* message) {
        reply_endlessly(message, 200, "<rss><channel>",
                        "<item><title>" + std::string(50'000, 'x') + "</title></item>");
    });
    engine::HttpLimits limits = engine::feed_limits();
    limits.bytes = 1 << 20;
    const OpenAccount account(engine::make_feed_plugin(limits), server_.url("/long"));

    EXPECT_THAT(account.list().failure, HasSubstr("sends more than an answer can be long"));
}

TEST_F(Feed, NothingIsAnsweredAfterACancel) {
    const OpenAccount account = open();
    ListRecord cancelled;
    engine::RequestPtr request = account.session->list({}, cancelled);
    cancelled.on_item = [&request] { request.reset(); };
    ASSERT_TRUE(run_until([&request] { return request == nullptr; }));

    const ListRecord whole = account.list();

    EXPECT_EQ(whole.media.size(), 2U) << whole.failure;
    EXPECT_EQ(cancelled.media.size(), 1U);
    EXPECT_FALSE(cancelled.is_over());
}
