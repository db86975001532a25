#include "engine/plugins/webdav/webdav_path.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(WebDavPath, IdsAreReadByPeople) {
    EXPECT_EQ(id_of_name("Holiday 2024 & K\xc3\xbcste.jpg"), "Holiday 2024 & K\xc3\xbcste.jpg");
}

TEST(WebDavPath, WhatNoPersonReadsIsWrittenInDigits) {
    EXPECT_EQ(id_of_name("100%"), "100%25");
    EXPECT_EQ(id_of_name("a/b"), "a%2Fb");
    EXPECT_EQ(id_of_name("line\nfeed\x7f"), "line%0Afeed%7F");
    EXPECT_EQ(id_of_name("\xff\xfe\xc3"), "%FF%FE%C3");
}

TEST(WebDavPath, EachNameComesBackFromItsId) {
    for (const std::string name :
         {"a", "100%", "%41", "a/b", "\xff", "\xc3\xbc", "a b+c", "?#;", "..a", "\xe2\x80\xae"}) {
        const auto id = parse_id("folder/" + id_of_name(name));
        ASSERT_TRUE(id) << name;
        EXPECT_EQ(id->name, name);
        EXPECT_EQ(id->folder_id, "folder");
    }
}

TEST(WebDavPath, AnIdIsAPartOfAUrl) {
    const auto id = parse_id("/Holiday 2024//K\xc3\xbcste%2F?.jpg/");

    ASSERT_TRUE(id);
    EXPECT_EQ(id->path, "Holiday%202024/K%C3%BCste%2F%3F.jpg");
    EXPECT_EQ(id->id, "Holiday 2024/K\xc3\xbcste%2F?.jpg");
}

TEST(WebDavPath, APercentSignWithoutDigitsStandsForItself) {
    const auto id = parse_id("100%.jpg");

    ASSERT_TRUE(id);
    EXPECT_EQ(id->path, "100%25.jpg");
    EXPECT_EQ(id->id, "100%25.jpg");
}

TEST(WebDavPath, TheEmptyIdIsTheTop) {
    for (const char* top : {"", "/", "//"}) {
        const auto id = parse_id(top);
        ASSERT_TRUE(id) << top;
        EXPECT_EQ(id->path, "");
        EXPECT_EQ(id->id, "");
    }
}

TEST(WebDavPath, AnIdThatLeadsElsewhereIsNone) {
    for (const char* wrong : {".", "..", "a/../b", "%2e%2E", "a/%2E", "%00", "a%00b"}) {
        EXPECT_FALSE(parse_id(wrong)) << wrong;
    }
}

TEST(WebDavFolder, KnowsItsOwnChildren) {
    const WebDavFolder folder("http://Host:80/d%61v/x");
    const std::pair<const char*, const char*> children[] = {
        {"/dav/x/a.jpg", "a.jpg"},
        {"/dav/x/a%20b/", "a b"},
        {"/dav//x/a.jpg", "a.jpg"},
        {"http://host/dav/x/a.jpg", "a.jpg"},
        {"HTTP://HOST:80/dav/x/a", "a"},
        {"a.jpg", "a.jpg"},
        {"/dav/x/a%2Fb", "a/b"},
        {"/dav/x/a?v=1", "a"},
        {"/dav/x/%41", "A"},
    };
    for (const auto& [href, name] : children) {
        EXPECT_EQ(folder.child(href).value_or("none"), name) << href;
    }
}

TEST(WebDavFolder, LeavesOutAllElse) {
    const WebDavFolder folder("https://host:8443/dav/x/");
    for (const char* href :
         {"", "/", "/dav/x", "/dav/x/", "/dav/x/a/b", "/dav/y/a", "/dav/x/../a", "/dav/x/%2e%2e", "/dav/x/.",
          "http://host:8443/dav/x/a", "https://host/dav/x/a", "https://other:8443/dav/x/a", "//other/dav/x/a",
          "mailto:a", "../a", "/dav/x/a%00"}) {
        EXPECT_FALSE(folder.child(href)) << href;
    }
}

TEST(WebDavFolder, KnowsItself) {
    const WebDavFolder folder("https://host/dav/x");

    EXPECT_TRUE(folder.is_itself("/dav/x"));
    EXPECT_TRUE(folder.is_itself("/dav/x/"));
    EXPECT_TRUE(folder.is_itself("https://host:443/d%61v/x"));
    EXPECT_FALSE(folder.is_itself("/dav"));
    EXPECT_FALSE(folder.is_itself("http://host/dav/x"));
}

TEST(WebDavFolder, UrlsHoldNoCredentials) {
    const WebDavFolder folder("http://anna:secret@host:8080/dav?x#y");

    EXPECT_EQ(folder.url_of("a b", false), "http://host:8080/dav/a%20b");
    EXPECT_EQ(folder.url_of("f", true), "http://host:8080/dav/f/");
    EXPECT_EQ(folder.url(true), "http://host:8080/dav/");
    EXPECT_EQ(folder.url(false), "http://host:8080/dav");
}

TEST(WebDavFolder, KnowsNumericHosts) {
    const WebDavFolder folder("http://[::1]:8080/");

    EXPECT_EQ(folder.child("http://[::1]:8080/a").value_or("none"), "a");
    EXPECT_EQ(folder.url_of("a", false), "http://[::1]:8080/a");
}
