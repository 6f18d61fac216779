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
