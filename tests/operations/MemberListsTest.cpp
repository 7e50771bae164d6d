// The member-list line of the group-chat pages: how it is split, trimmed and written into a request body.
#include "operations/MemberLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The expected pieces are narrow literals, some of them spelled as bytes ("\xEF\xBC\x8C" for
// U+FF0C), so a list is turned into UTF-8 before it is compared.
std::vector<std::string> Utf8(const QStringList& list)
{
    std::vector<std::string> texts;
    for (const QString& s : list)
        texts.push_back(s.toStdString());
    return texts;
}

// Each line takes two paths. SplitToList gets it raw, while AddMemberList trims its ends before
// splitting. The line " , " shows the difference: raw it gives " " and " ", trimmed it is just ","
// and gives one empty id.
TEST(MemberList, SplitsOnCommasOnlyAndTrimsTheLineEndsOnly)
{
    const struct {
        QString line;
        // A piece ends at each comma, and what follows the last comma counts only if it is not
        // empty: "a,b," gives two pieces, ",a" gives "" and "a", ",," gives two empty ones.
        std::vector<std::string> pieces;  // SplitToList of the line as it stands, on ","
        std::string written;              // the body after AddMemberList on a body that already holds "chatid"
    } cases[] = {
        {QString(), {}, R"({"chatid":"c"})"},
        {QStringLiteral("a"), {"a"}, R"({"chatid":"c","useridlist":["a"]})"},
        {QStringLiteral("a,b"), {"a", "b"}, R"({"chatid":"c","useridlist":["a","b"]})"},
        {QStringLiteral("a,b,"), {"a", "b"}, R"({"chatid":"c","useridlist":["a","b"]})"},
        {QStringLiteral(",a"), {"", "a"}, R"({"chatid":"c","useridlist":["","a"]})"},
        {QStringLiteral("a,,b"), {"a", "", "b"}, R"({"chatid":"c","useridlist":["a","","b"]})"},
        {QStringLiteral(","), {""}, R"({"chatid":"c","useridlist":[""]})"},
        {QStringLiteral(",,"), {"", ""}, R"({"chatid":"c","useridlist":["",""]})"},
        {QStringLiteral("a, b"), {"a", " b"}, R"({"chatid":"c","useridlist":["a"," b"]})"},
        {QStringLiteral("a,a"), {"a", "a"}, R"({"chatid":"c","useridlist":["a","a"]})"},
        {QStringLiteral("u1,u2,u1"), {"u1", "u2", "u1"}, R"({"chatid":"c","useridlist":["u1","u2","u1"]})"},
        {QStringLiteral(" u1 , u2 "), {" u1 ", " u2 "}, R"({"chatid":"c","useridlist":["u1 "," u2"]})"},
        {QStringLiteral(" , "), {" ", " "}, R"({"chatid":"c","useridlist":[""]})"},
        {QStringLiteral("   "), {"   "}, R"({"chatid":"c"})"},
        {QStringLiteral("\t\r\n a,b \x01\x1F"), {"\t\r\n a", "b \x01\x1F"}, R"({"chatid":"c","useridlist":["a","b"]})"},
        // Only commas separate: the full-width comma, semicolons and blanks are part of an id.
        {QStringLiteral("a\uFF0Cb"),
         {"a\xEF\xBC\x8C"
          "b"},
         R"({"chatid":"c","useridlist":["a\uFF0Cb"]})"},
        {QStringLiteral("a;b c"), {"a;b c"}, R"({"chatid":"c","useridlist":["a;b c"]})"},
        // White space above U+0020 is not trimmed.
        {QStringLiteral("\u3000a\u3000"),
         {"\xE3\x80\x80"
          "a\xE3\x80\x80"},
         R"({"chatid":"c","useridlist":["\u3000a\u3000"]})"},
        {QStringLiteral("x,\u00A0"), {"x", "\xC2\xA0"}, "{\"chatid\":\"c\",\"useridlist\":[\"x\",\"\xC2\xA0\"]}"},
        {QStringLiteral("123,0"), {"123", "0"}, R"({"chatid":"c","useridlist":["123","0"]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QStringList pieces;
        SplitToList(c.line, QStringLiteral(","), pieces);
        EXPECT_EQ(Utf8(pieces), c.pieces);

        // With a member already in the body, a blank line has to leave it exactly as it was: the
        // list is left out, not sent as an empty array.
        JsonDocument doc = JsonDocument::object();
        doc["chatid"] = "c";
        AddMemberList(doc, "useridlist", c.line);
        EXPECT_EQ(WriteCompactJson(doc), c.written);
    }
}

// The blank first call creates no member, so "add_useridlist" does not hold a place by being named
// first. It appears with "u1", after "del_useridlist", because members are written in the order
// they were created.
TEST(MemberList, EachListTakesItsPlaceWithItsFirstId)
{
    JsonDocument doc = JsonDocument::object();
    doc["chatid"] = "c";
    AddMemberList(doc, "add_useridlist", QStringLiteral(" "));
    AddMemberList(doc, "del_useridlist", QStringLiteral("u2"));
    AddMemberList(doc, "add_useridlist", QStringLiteral("u1"));
    doc["icon"] = "i";
    EXPECT_EQ(WriteCompactJson(doc), R"({"chatid":"c","del_useridlist":["u2"],"add_useridlist":["u1"],"icon":"i"})");
}

TEST(SplitToList, AppendsAndMatchesTheDelimiterExactly)
{
    const struct {
        QString text;
        QString delimiter;
        std::vector<std::string> pieces;  // after "old", which the list held before
    } cases[] = {
        {QStringLiteral("a,b"), QString(), {"old", "a,b"}},  // an empty delimiter never matches
        {QString(), QString(), {"old"}},
        {QStringLiteral("a, b,c, "), QStringLiteral(", "), {"old", "a", "b,c"}},
        {QStringLiteral("aXbxc"), QStringLiteral("x"), {"old", "aXb", "c"}},  // case counts
        {QStringLiteral("aaa"), QStringLiteral("aa"), {"old", "", "a"}},      // the leftmost occurrence, then past it
        {QStringLiteral("a\uFF0Cb,c"), QStringLiteral("\uFF0C"), {"old", "a", "b,c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + "|" + c.delimiter.toStdString());
        // SplitToList appends and does not clear, so a caller that reuses a list keeps its former
        // entries in front.
        QStringList list{QStringLiteral("old")};
        SplitToList(c.text, c.delimiter, list);
        // For "aaa" split on "aa" the match at 0 gives "", the search goes on at index 2, and the
        // remaining "a" is the last piece.
        EXPECT_EQ(Utf8(list), c.pieces);
    }
}

}  // namespace
