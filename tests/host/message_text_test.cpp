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
