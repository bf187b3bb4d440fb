// RIB lexer: every token kind with its positions, the number forms RIB
// writers produce, string escapes, and the malformed input it reports.
#include "rib/riblexer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The tokens of `text`, one word each: N:name, I:int, F:real, S:string,
// [ and ], E:message.
std::string tokens(const std::string& text) {
    RibLexer lx;
    RibLexer_init_memory(&lx, text.data(), text.size());
    auto tok = std::make_unique<RibToken>();
    std::string out;
    char buf[64];
    for (int guard = 0; guard < 1000; ++guard) {
        RibLexer_next(&lx, tok.get());
        if (tok->kind == RIB_TOKEN_END)
            break;
        if (!out.empty())
            out += ' ';
        switch (tok->kind) {
        case RIB_TOKEN_NAME:
            out += "N:" + std::string(tok->text);
            break;
        case RIB_TOKEN_NUMBER:
            std::snprintf(buf, sizeof buf, "%s:%.9g", tok->integer ? "I" : "F",
                          static_cast<double>(tok->real));
            out += buf;
            break;
        case RIB_TOKEN_STRING:
            out += "S:" + std::string(tok->text, tok->length);
            break;
        case RIB_TOKEN_OPEN:
            out += "[";
            break;
        case RIB_TOKEN_CLOSE:
            out += "]";
            break;
        case RIB_TOKEN_ERROR:
            out += "E:" + std::string(tok->text);
            break;
        case RIB_TOKEN_END:
            break;
        }
    }
    return out;
}

TEST(RibLexer, TokensOfEveryKind) {
    struct Case {
        std::string text;
        const char* want;
    };
    const Case cases[] = {
        {"", ""},
        {"  # only a comment\n\t", ""},
        {"WorldBegin", "N:WorldBegin"},
        // requests packed onto one line, brackets against their neighbours
        {"Color[1 2 3]Sides 2", "N:Color [ I:1 I:2 I:3 ] N:Sides I:2"},
        {"Sphere 1 # radius\n -1 1 360", "N:Sphere I:1 I:-1 I:1 I:360"},
        // every number form
        {"0 -2 +3 007", "I:0 I:-2 I:3 I:7"},
        {".5 -.5 +.25 5. 1.5", "F:0.5 F:-0.5 F:0.25 F:5 F:1.5"},
        {"1e3 1E-7 -1.5e+10 2.e2 .1e1", "F:1000 F:1.00000001e-07 F:-1.50000005e+10 F:200 F:1"},
        {"1e+38 -0", "F:9.99999968e+37 I:-0"},
        // the float nearest to the text, read in one step
        {"0.0388256 1.33333", "F:0.0388256013 F:1.33333004"},
        {"1e39 -1e400 3.4028236e38",
         "E:number out of range E:number out of range E:number out of range"},
        // every text that rounds into float range, however many digits
        {"3.4028235e38 -3.40282356e38", "F:3.40282347e+38 F:-3.40282347e+38"},
        {"0.1000000000000000055511151231257827021181583404541015625", "F:0.100000001"},
        {"0." + std::string(300, '0') + "1e301", "F:1"},
        {"1" + std::string(200, '0') + "e-200", "F:1"},
        {"1e 1.2.3 --1 + . 1x2 3", "E:malformed number E:malformed number E:malformed number "
                                   "E:malformed number E:malformed number E:malformed number I:3"},
        {"\"a b\" \"\"", "S:a b S:"},
        {"Display\"x\"", "N:Display S:x"},
        {"Rotate9 a_b", "N:Rotate9 N:a_b"},
        {"Foo{ 1", "N:Foo E:unexpected character '{' I:1"},
        {"{ } , ;", "E:unexpected character '{' E:unexpected character '}' "
                    "E:unexpected character ',' E:unexpected character ';'"},
        {"\"open", "E:unterminated string"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokens(c.text), c.want) << c.text;
}

TEST(RibLexer, StringEscapes) {
    struct Case {
        const char* text;
        std::string want;
    };
    const Case cases[] = {
        {R"("a\\b")", "S:a\\b"},
        {R"("say \"hi\"")", "S:say \"hi\""},
        {R"("\101\60\0617")", "S:A0"
                              "17"},
        {"\"one\\\ntwo\"", "S:onetwo"},
        // a backslash before anything else stands for itself: path names
        // such as the demo's display names read as they are written
        {R"("R:\ri000.tif")", "S:R:\\ri000.tif"},
        {R"("C:\new\temp\b\f")", "S:C:\\new\\temp\\b\\f"},
        // line ends and tabs may stand in a string as they are
        {"\"two\nlines\t\"", "S:two\nlines\t"},
        {R"("ends with \\")", "S:ends with \\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokens(c.text), c.want) << c.text;
    EXPECT_EQ(tokens(std::string("\"\\0\"", 4)), std::string("S:\0", 3));
}

TEST(RibLexer, PositionsCountLinesAndColumns) {
    const std::string text = "Sphere 1\n  \"s\" [\n\t2 ]\n# c\nX";
    RibLexer lx;
    RibLexer_init_memory(&lx, text.data(), text.size());
    auto tok = std::make_unique<RibToken>();
    const uint32_t want[][2] = {{1, 1}, {1, 8}, {2, 3}, {2, 7}, {3, 2}, {3, 4}, {5, 1}, {5, 2}};
    for (const auto& w : want) {
        RibLexer_next(&lx, tok.get());
        EXPECT_EQ(tok->line, w[0]);
        EXPECT_EQ(tok->col, w[1]);
    }
    EXPECT_EQ(tok->kind, RIB_TOKEN_END);
}

TEST(RibLexer, BadBytesAreReportedAndSkipped) {
    EXPECT_EQ(tokens(std::string("Identity\0Identity", 17)),
              "N:Identity E:unexpected byte 0x00 N:Identity");
    // the binary encoding is one error and the end
    EXPECT_EQ(tokens("Sides 1 \x80\xff 1 Sides 2"),
              "N:Sides I:1 E:byte 0x80: binary RIB is not supported; the rest is not read");
    // bytes above 0x7f in strings and comments are text
    EXPECT_EQ(tokens("# caf\xc3\xa9\n\"\xc3\xa9\" 1"), "S:\xc3\xa9 I:1");
    // a UTF-8 byte-order mark at the start only
    EXPECT_EQ(tokens("\xef\xbb\xbfSides 1"), "N:Sides I:1");
    EXPECT_EQ(tokens("Sides \xef\xbb\xbf"),
              "N:Sides E:byte 0xef: binary RIB is not supported; the rest is not read");
    EXPECT_EQ(tokens("\x01"), "E:unexpected byte 0x01");
}

TEST(RibLexer, OverlongStringsAndNamesAreCut) {
    // a million characters, read in chunks, kept to the limit
    const std::string big = "\"" + std::string(1000000, 'x') + "\" 5";
    EXPECT_EQ(tokens(big), "E:string longer than 4096 bytes I:5");
    EXPECT_EQ(tokens("\"" + std::string(RIB_MAX_STRING, 'y') + "\"").size(), 2 + RIB_MAX_STRING);
    EXPECT_EQ(tokens(std::string(5000, 'N') + " 1"), "E:name too long I:1");
    EXPECT_EQ(tokens(std::string(100, '1') + "x"), "E:malformed number");
}

TEST(RibLexer, ReadsAStreamInChunks) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "Translate 1 2 3\n";
    fputs(text.c_str(), f);
    rewind(f);
    RibLexer lx;
    RibLexer_init_file(&lx, f);
    auto tok = std::make_unique<RibToken>();
    int names = 0, numbers = 0;
    for (RibLexer_next(&lx, tok.get()); tok->kind != RIB_TOKEN_END; RibLexer_next(&lx, tok.get())) {
        names += tok->kind == RIB_TOKEN_NAME;
        numbers += tok->kind == RIB_TOKEN_NUMBER;
    }
    EXPECT_EQ(names, 3000);
    EXPECT_EQ(numbers, 9000);
    EXPECT_EQ(tok->line, 3001u);
    fclose(f);
}

} // namespace
