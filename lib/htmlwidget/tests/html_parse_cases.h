// Documents and the records the parser makes of them, one record a line: "T text" for a text
// run, "S code start-text" for a start tag, "E code end-text" for an end tag.
#ifndef FORGEBAY_HTML_PARSE_CASES_H
#define FORGEBAY_HTML_PARSE_CASES_H

#include <string>
#include <vector>

// Pairs small HTML documents with the exact record text expected from the parser, for tests to
// loop over. The records of one case are joined into a single string, each ending in a newline, so
// order and count are compared along with content. A tag's text keeps the case it was written in,
// and unknown tags get code 255. An empty document expects an empty string.
struct ParseCase {
    const char *name;
    std::string document;
    std::string records;
};

// The table is built on the first call and shared by every source file that includes this header;
// the reference stays valid until the program ends.
inline const std::vector<ParseCase> &parse_cases()
{
    // Numeric entities keep their low byte: 321 - 256 = 65 gives A, while 0 and 256 leave 0 and
    // stay as text. A known name followed by more letters drops them up to a semicolon or blank,
    // but keeps them at the end of the document. In new cases, split the literal where a hex
    // escape is followed by a digit or a letter from a to f, since the escape would swallow it.
    static const std::vector<ParseCase> cases = {
        {"entities_lt_gt", "a &lt;b&gt; c", "T a <b> c\n"},
        {"entity_letters_before_semicolon", "&ampersand;", "T &\n"},
        {"entity_at_end", "x &amp", "T x &\n"},
        {"entity_trailing_letters_at_end", "&ampx", "T &x\n"},
        {"entity_before_blank", "&ampx y", "T & y\n"},
        {"numeric_entity", "&#65;", "T A\n"},
        {"numeric_low_byte", "&#321;", "T A\n"},
        {"hex_entity_stays", "&#x41;", "T &#x41;\n"},
        {"numeric_zero_stays", "&#0; &#256;", "T &#0; &#256;\n"},
        {"unknown_entity_stays", "&foo;", "T &foo;\n"},
        {"latin1_entity", "&eacute;t&Eacute;", "T \xe9t\xc9\n"},
        {"ampersand_alone", "a & b", "T a & b\n"},
        {"lone_less_than", "<p>a < b", "S 9 p\nT a < b\n"},
        {"less_than_slash_digit", "a </3 b", "T a </3 b\n"},
        {"pre_skips_newline", "<PRE>\nx</PRE>", "S 18 PRE\nT x\nE 18 PRE\n"},
        {"xmp_keeps_tags", "<xmp><b>x</b></xmp>", "S 11 xmp\nT <b>x</b>\nE 11 xmp\n"},
        {"listing_ends_at_xmp", "<listing>\n<i>a</xmp>b", "S 20 listing\nT <i>a\nE 11 xmp\nT b\n"},
        {"plaintext_rest_is_text", "<plaintext><i>&lt;", "S 19 plaintext\nT <i>&lt;\n"},
        {"unterminated_tag_stops", "a<a href=x", "T a\n"},
        {"comment_with_gt_ends_early", "<!-- a > b -->c", "S 255 !-- a \nT  b -->c\n"},
        {"unknown_tag", "<blink>x</blink>", "S 255 blink\nT x\nE 255 blink\n"},
        {"tag_attributes_expanded", "<a href=\"a&amp;b\">l</a>", "S 8 a href=\"a&b\"\nT l\nE 8 a\n"},
        {"tag_names", "<H1><tt><br><hr><img src=x><form><option>",
         "S 2 H1\nS 25 tt\nS 40 br\nS 39 hr\nS 24 img src=x\nS 38 form\nS 43 option\n"},
        {"non_ascii_bytes", "\xe2\x80\x98x\xe2\x80\x99 \xc3\xa9", "T \xe2\x80\x98x\xe2\x80\x99 \xc3\xa9\n"},
        {"every_tag_name", "<a><title><h1><h2><h3><h4><h5><h6><p><address><ul><ol><li><dl><dt><dd><isindex><menu><dir><img><tt><b><i><em><strong><code><samp><kbd><var><cite><blockquote><strike><input><form><hr><br><base><select><option><textarea><h7><bb>",
         "S 8 a\nS 1 title\nS 2 h1\nS 3 h2\nS 4 h3\nS 5 h4\nS 6 h5\nS 7 h6\nS 9 p\nS 10 address\nS 12 ul\nS 13 ol\nS 14 li\nS 15 dl\nS 16 dt\nS 17 dd\nS 21 isindex\nS 22 menu\nS 23 dir\nS 24 img\nS 25 tt\nS 26 b\nS 27 i\nS 28 em\nS 29 strong\nS 30 code\nS 31 samp\nS 32 kbd\nS 33 var\nS 34 cite\nS 35 blockquote\nS 36 strike\nS 37 input\nS 38 form\nS 39 hr\nS 40 br\nS 41 base\nS 42 select\nS 43 option\nS 44 textarea\nS 255 h7\nS 255 bb\n"},
        {"entity_upper_case_rows", "&LT;&GT;&AMP;&QUOT;", "T <>&\"\n"},
        {"question_mark_starts_no_entity", "&?;", "T &?;\n"},
        {"entity_first_and_last_letters", "&Agrave;&szlig;&eth;&yuml;", "T \xc0\xdf\xf0\xff\n"},
        {"entity_name_is_case_sensitive", "&ETH;&Eth;", "T \xd0&Eth;\n"},
        {"empty_document", "", ""},
    };
    return cases;
}

#endif
