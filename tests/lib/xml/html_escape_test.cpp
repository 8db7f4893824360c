// Escaping outside text for pages (UTF-16 build).
#include "lib/text/text.h"

#if !TW_NARROW
#include "lib/xml/html_escape.h"

#include <gtest/gtest.h>

namespace {

// The five markup characters become references; an entity already in the text is escaped again,
// and every other character, including non-ASCII, stays.
TEST(HtmlEscape, MarkupCharactersBecomeReferences) {
  struct Case {
    Text in;
    Text out;
  } cases[] = {
      {TX(""), TX("")},
      {TX("plain name.txt"), TX("plain name.txt")},
      {TX("<img src=x onerror=alert(1)>"), TX("&lt;img src=x onerror=alert(1)&gt;")},
      {TX("a&b"), TX("a&amp;b")},
      {TX("&amp;"), TX("&amp;amp;")},  // an entity in a name stays text
      {TX("\"q\" 'x'"), TX("&quot;q&quot; &#39;x&#39;")},
      {TX("写真 <1>"), TX("写真 &lt;1&gt;")},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlEscape(c.in), c.out);
}

// Unreserved ASCII stays; every other ASCII character, slashes and controls included, becomes
// upper-case percent bytes; most non-ASCII stays, while C1 controls, non-characters and lone
// surrogates are written as UTF-8 bytes, a lone surrogate as U+FFFD's.
TEST(HtmlEscape, NamesBecomeAddressSegments) {
  struct Case {
    Text in;
    Text out;
  } cases[] = {
      {TX(""), TX("")},
      {TX("Az09-._~"), TX("Az09-._~")},
      {TX("a b.png"), TX("a%20b.png")},
      {TX("javascript:alert(1)"), TX("javascript%3Aalert%281%29")},
      {TX("100% #1?.txt"), TX("100%25%20%231%3F.txt")},
      {TX("a/b\\c"), TX("a%2Fb%5Cc")},
      {TX("<\"'&>"), TX("%3C%22%27%26%3E")},
      {TX("!$*+,;=@[]^`{|}"), TX("%21%24%2A%2B%2C%3B%3D%40%5B%5D%5E%60%7B%7C%7D")},
      {Text(1, Char(0)) + TX("\t\r\n\x7f"), TX("%00%09%0D%0A%7F")},
      // Characters a page in UTF-8 may carry stay; U+00A0 and U+3000 too.
      {TX("写真\u00a0\u3000é"), TX("写真\u00a0\u3000é")},
      {TX("😀"), TX("😀")},
      // C1 controls, non-characters and broken surrogates become UTF-8 bytes.
      {TX("\u0085"), TX("%C2%85")},
      {TX("\ufffe\ufdd0"), TX("%EF%BF%BE%EF%B7%90")},
      {Text(1, Char(0xD800)) + TX("x"), TX("%EF%BF%BDx")},
      {Text(1, Char(0xDC00)), TX("%EF%BF%BD")},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlEncodeName(c.in), c.out);
}

// Each segment is encoded as a name, but forward slashes stay as they are, even doubled or at the
// end; a backslash is still encoded.
TEST(HtmlEscape, PathsKeepTheirSlashes) {
  EXPECT_EQ(UrlEncodePath(TX("../../images/2023/a b?.jpg")), TX("../../images/2023/a%20b%3F.jpg"));
  EXPECT_EQ(UrlEncodePath(TX("/x//y/")), TX("/x//y/"));
  EXPECT_EQ(UrlEncodePath(TX("")), TX(""));
  EXPECT_EQ(UrlEncodePath(TX("a\\b")), TX("a%5Cb"));
}

}  // namespace

#endif
