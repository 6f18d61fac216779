#include "message_text.h"

#include <gtest/gtest.h>

TEST(MessageText, QuotesAreCutEscapedAndNeverSplitACharacter) {
  struct Case {
    std::string in, quoted;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\nv 1 2 3", "\"a\\nv 1 2 3\""},
      {std::string("esc\x1b[31m nul") + '\0' + "x", "\"esc\\x1B[31m nul\\x00x\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {std::string(100, 'x'), "\"" + std::string(60, 'x') + "...\""},
      // 59 ASCII bytes then a two-byte character: the cut falls before it.
      {std::string(59, 'a') + "\xC3\xA9" + "tail", "\"" + std::string(59, 'a') + "...\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteForMessage(c.in), c.quoted) << c.in.size();
}

TEST(MessageText, PathsKeepTheirStartAndEndWhenCut) {
  const std::string dirs(300, 'd');
  struct Case {
    std::string in, shown;
  } cases[] = {
      {"scenes/room.json", "scenes/room.json"},
      {"a\nb/\x1b[2J.json", "a\\nb/\\x1B[2J.json"},
      // 240 bytes at most: a third of them from the start, the rest from the end where the file's name stands.
      {dirs + "/scene.json", std::string(80, 'd') + "..." + std::string(160 - 11, 'd') + "/scene.json"},
      // A cut never splits a UTF-8 character (é is two bytes).
      {std::string(79, 'a') + "\xC3\xA9" + dirs, std::string(79, 'a') + "..." + std::string(160, 'd')},
      {dirs + "\xC3\xA9" + std::string(159, 'z'), std::string(80, 'd') + "..." + std::string(159, 'z')},
  };
  for (const Case& c : cases) EXPECT_EQ(PathForMessage(c.in), c.shown) << c.in.size();
}

TEST(MessageText, ALineIsMadeSafeWithoutTouchingPrintableText) {
  EXPECT_EQ(SafeLine("plain \\ \"text\" é"), "plain \\ \"text\" é");
  EXPECT_EQ(SafeLine(std::string("a\nb\x1b[2J") + '\0' + "\t\x7f"), "a\\nb\\x1B[2J\\x00\\x09\\x7F");
}

// Bytes that are no UTF-8 (a path can hold any) and the C1 control characters are spelled out byte by byte in every
// kind of message text, so that what is printed is well-formed UTF-8 that no terminal acts on; characters stay.
TEST(MessageText, BytesThatAreNoUtf8AndC1ControlsAreSpelledOut) {
  struct Case {
    std::string in, escaped;
  } cases[] = {
      {"mod\xff\x1b[2Jdir", "mod\\xFF\\x1B[2Jdir"},
      {"csi \xc2\x9b" "2J, nel \xc2\x85", "csi \\xC2\\x9B2J, nel \\xC2\\x85"},
      // The ends of the C1 range are controls; the character after it is text.
      {"first \xc2\x80, last \xc2\x9f, after \xc2\xa0", "first \\xC2\\x80, last \\xC2\\x9F, after \xc2\xa0"},
      {"cut \xe2\x82", "cut \\xE2\\x82"},                               // a character cut short at the end
      {"\xe2\x82" "x", "\\xE2\\x82x"},                                  // ... and in the middle
      {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},           // not a character in UTF-8
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xC0\\xAF \\xE0\\x80\\xAF"},
      {"stray \x80\xbf \xf8", "stray \\x80\\xBF \\xF8"},
      {"kept: \xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "kept: \xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeControls(c.in), c.escaped) << c.escaped;
    EXPECT_EQ(QuoteForMessage(c.in), "\"" + c.escaped + "\"") << c.escaped;
    EXPECT_EQ(PathForMessage(c.in), c.escaped) << c.escaped;
  }
  EXPECT_EQ(SafeLine("a \\ \xff\xc2\x9b\x1b"), "a \\ \\xFF\\xC2\\x9B\\x1B");
}

// A cut moves back over at most three continuation bytes: stray ones are cut where they stand.
TEST(MessageText, StrayContinuationBytesAreCutWhereTheyStand) {
  const std::string stray(100, '\x80');
  const std::string quoted = QuoteForMessage(stray);
  EXPECT_EQ(quoted.size(), 2 + 57 * 4 + 3u) << quoted;
  // A path's start (80 bytes asked) and end (160) each lose at most three bytes.
  const std::string path = PathForMessage(std::string(300, '\x80'));
  EXPECT_EQ(path.find("..."), 77 * 4u) << path;
  EXPECT_EQ(path.size(), 77 * 4 + 3 + 157 * 4u) << path;
}
