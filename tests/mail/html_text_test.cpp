// The text of an HTML part.

#include "html_text.h"

#include <gtest/gtest.h>

namespace mail {
namespace {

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
        {"named and numeric entities", "&lt;&amp;&gt; &#1025;&#x451;&laquo;&raquo;", "<&> Ёё«»"},
        // As ASCII they would read as a tag from "<=" to ">=" and take the text between.
        {"signs that Windows-1251 lacks, written and as entities, are text",
         "Темп ≤ 5, влаж ≥ 30%; &le; 6 &ge; &#x2264;&#8805;&#x1F600;",
         "Темп ≤ 5, влаж ≥ 30%; ≤ 6 ≥ ≤≥😀"},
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
    // Lost before: the "?" at 4 and the two-byte Ё at 11, which stay as they are. An entity of
    // a character Windows-1251 lacks is kept; one of no character at all is lost here.
    Utf8Text html{
        "<b>x?y</b> Ё&#x2502;&#xD800;",
        {{4, 0x221A, engine::LossKind::NoEquivalent}, {11, 0x2591, engine::LossKind::BoxDrawing}}};
    Utf8Text text = HtmlToText(html);
    EXPECT_EQ(text.bytes, "x?y Ё│?");
    ASSERT_EQ(text.lost.size(), 3u);
    EXPECT_EQ(text.lost[0].offset, 1u);
    EXPECT_EQ(text.lost[0].character, 0x221Au);
    EXPECT_EQ(text.lost[1].offset, 4u);
    EXPECT_EQ(text.lost[1].character, 0x2591u);
    EXPECT_EQ(text.lost[1].kind, engine::LossKind::BoxDrawing);
    EXPECT_EQ(text.lost[2].offset, 9u);
    EXPECT_EQ(text.lost[2].character, 0xD800u);
}

}  // namespace
}  // namespace mail
