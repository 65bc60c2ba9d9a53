// The text of an HTML part.

#include "html_text.h"

#include <gtest/gtest.h>

#include "cp1251.h"

namespace mail {
namespace {

using engine::operator""_w;

TEST(HtmlToText, TagsGoEntitiesAreDecodedBlocksEndLines) {
    struct Case {
        const char* name;
        std::string html;
        std::string text;
    } cases[] = {
        {"white space runs together", "<p>a \n\t b</p>  <p> c </p>", "a b\nc"},
        {"blocks in a row give one line end", "a<br><br><div><p>b", "a\nb"},
        {"head, script, style and comments are no text",
         "<head><title>t</title></head><script>x<y</script><style>p{}</style><!-- c -->text",
         "text"},
        {"named and numeric entities", "&lt;&amp;&gt; &#1025;&#x451;&laquo;&raquo;",
         std::string("<&> Ёё«»"_w)},
        {"unknown or broken entities stay", "&bogus; & &#xZZ; &#;", "&bogus; & &#xZZ; &#;"},
        {"a tag never closed ends the text", "a<b", "a"},
        {"upper-case tags", "A<BR>B<SCRIPT>c</SCRIPT>", "A\nB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HtmlToText({c.html, {}}).bytes, c.text);
    }
}

TEST(HtmlToText, LostCharactersKeepTheirPlaces) {
    // "?" at 3 was lost before; the entity of a character Windows-1251 lacks is lost here.
    Cp1251Text html{"<b>x?y</b>&#x2502;", {{4, 0x221A, engine::LossKind::NoEquivalent}}};
    Cp1251Text text = HtmlToText(html);
    EXPECT_EQ(text.bytes, "x?y?");
    ASSERT_EQ(text.lost.size(), 2u);
    EXPECT_EQ(text.lost[0].offset, 1u);
    EXPECT_EQ(text.lost[0].character, 0x221Au);
    EXPECT_EQ(text.lost[1].offset, 3u);
    EXPECT_EQ(text.lost[1].character, 0x2502u);
}

}  // namespace
}  // namespace mail
