/*
 * Checks the editor's text buffer without any screen: bytes go in through FromBytes, edits work on
 * line and byte offset, and toBytes must give back each untouched byte. The buffer remembers every
 * line's own end, which is why edits and undo are tried on text with mixed ends. Undo works by
 * groups, and edits that follow on from each other share one until beginUndoGroup is called.
 * Stepping, columns, words and search are checked on the same positions.
 */
#include "platform/tui/editor/edit_buffer.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

TEST(EditBuffer, KeepsLineEndsEncodingAndLastLineOnTheWayBack) {
    struct Case {
        std::string bytes;
        LineEnd lineEnd;
        TextEncoding encoding;
        std::size_t lines;
    };
    // An end after the last text opens one more empty line, so "a\nb\n" counts three and empty
    // input still has one. Bytes that are not valid UTF-8 make the text Cp437. The string with the
    // NUL needs its length of 9 given, or it would stop after "nul".
    const Case cases[] = {
        {"a\nb\n", LineEnd::Lf, TextEncoding::Utf8, 3},
        {"a\r\nb", LineEnd::CrLf, TextEncoding::Utf8, 2},
        {"a\rb\r", LineEnd::Cr, TextEncoding::Utf8, 3},
        {"Gr\xc3\xb6\xc3\x9f"
         "e\r\n",
         LineEnd::CrLf, TextEncoding::Utf8, 2},
        {"Gr\x94\xe1"
         "e\r\n\x1a",
         LineEnd::CrLf, TextEncoding::Cp437, 2},
        {"", LineEnd::Lf, TextEncoding::Utf8, 1},
        {std::string("nul\0byte\n", 9), LineEnd::Lf, TextEncoding::Utf8, 2},
    };
    for (const Case& c : cases) {
        EditBuffer b = EditBuffer::FromBytes(c.bytes);
        EXPECT_EQ(b.lineEnd, c.lineEnd) << c.bytes;
        EXPECT_EQ(b.encoding, c.encoding) << c.bytes;
        EXPECT_EQ(b.lineCount(), c.lines) << c.bytes;
        EXPECT_EQ(b.toBytes(), c.bytes);
    }
    // Mixed line ends come back as they were read.
    EXPECT_EQ(EditBuffer::FromBytes("a\r\nb\nc\rd").toBytes(), "a\r\nb\nc\rd");
}

// Editing one line of a file with mixed line ends leaves the ends of the others alone; new
// line breaks take the first line's end, and undo brings back the ends it removed.
TEST(EditBuffer, EditsKeepTheEndsOfMixedLines) {
    struct Case {
        // The edits capture nothing, so each lambda converts to a plain function pointer.
        const char* name;
        void (*edit)(EditBuffer&);
        const char* after;
    };
    // All cases start from lines a, b, c and d ending in CRLF, LF, CR and LF, with an empty fifth
    // line.
    const Case cases[] = {
        {"typing",
         [](EditBuffer& b) {
             b.insert({1, 1}, "x");
         },
         "a\r\nbx\nc\rd\n"},
        {"new line",
         [](EditBuffer& b) {
             // The new break gets CRLF from the first line, while the LF that ended "b" moves down
             // to the new empty line.
             b.insert({1, 1}, "\n");
         },
         "a\r\nb\r\n\nc\rd\n"},
        {"two new lines in the last",
         [](EditBuffer& b) {
             b.insert({3, 1}, "\n\n");
         },
         "a\r\nb\nc\rd\r\n\r\n\n"},
        {"joining lines",
         [](EditBuffer& b) {
             // Joining drops the end of the first line, here LF; the joined line goes on with the
             // CR of "c".
             b.erase({1, 1}, {2, 0});
         },
         "a\r\nbc\rd\n"},
        {"deleting a line",
         [](EditBuffer& b) {
             b.erase({1, 0}, {2, 0});
         },
         "a\r\nc\rd\n"},
        {"undoing a joined range",
         [](EditBuffer& b) {
             b.erase({0, 1}, {3, 0});
             TextPos c;
             b.undo(c);
         },
         "a\r\nb\nc\rd\n"},
        {"undoing deletes one by one",
         [](EditBuffer& b) {
             // Each delete starts at the same place, as with a held Delete key, so they merge and
             // a single undo brings back all three with both line ends.
             b.erase({0, 1}, {1, 0});
             b.erase({0, 1}, {0, 2});
             b.erase({0, 1}, {1, 0});
             TextPos c;
             b.undo(c);
         },
         "a\r\nb\nc\rd\n"},
        {"undoing backspaces",
         [](EditBuffer& b) {
             // Here each range ends where the last one began, as with Backspace; these merge into
             // one undo as well.
             b.erase({2, 0}, {2, 1});
             b.erase({1, 1}, {2, 0});
             b.erase({1, 0}, {1, 1});
             TextPos c;
             b.undo(c);
         },
         "a\r\nb\nc\rd\n"},
        {"undoing an insert",
         [](EditBuffer& b) {
             b.insert({2, 0}, "x\ny\n");
             TextPos c;
             b.undo(c);
         },
         "a\r\nb\nc\rd\n"},
    };
    for (const Case& c : cases) {
        EditBuffer b = EditBuffer::FromBytes("a\r\nb\nc\rd\n");
        c.edit(b);
        EXPECT_EQ(b.toBytes(), c.after) << c.name;
    }
}

// Any mix of edits, taken back one group at a time, gives the file's bytes back, line ends
// included.
TEST(EditBuffer, UndoingEveryEditRestoresMixedLineEnds) {
    const std::string original = "eins\r\nzwei\ndrei\rvier\r\n\nf\xc3\xbcnf";
    std::uint32_t seed = 12345;
    auto random = [&seed](std::size_t n) {
        // A fixed seed and wrapping unsigned arithmetic repeat the same numbers on each run, so a
        // reported round can be reproduced with the same build.
        seed = seed * 1103515245u + 12345u;
        return n == 0 ? 0 : static_cast<std::size_t>((seed >> 8) % n);
    };
    for (int round = 0; round < 200; ++round) {
        EditBuffer b = EditBuffer::FromBytes(original);
        int groups = 0;
        for (int step = 0; step < 8; ++step) {
            b.beginUndoGroup();
            ++groups;
            auto at = [&] {
                TextPos p{random(b.lineCount()), 0};
                // The + 1 lets the position fall behind the last byte. An offset can also land
                // between the two bytes of a character such as \xc3\xbc, so it goes through clamp
                // before use.
                p.offset = random(b.line(p.line).size() + 1);
                return b.clamp(p);
            };
            if (random(2) == 0) {
                const char* pieces[] = {"x", "\n", "a\nb", "\n\n", "\xc3\xa4"};
                b.insert(at(), pieces[random(5)]);
            } else {
                // The two positions come in no particular order and may be equal, so erase has to
                // cope with reversed and empty ranges.
                b.erase(at(), at());
            }
        }
        TextPos cursor;
        // Undo is called once for each group opened. A group may have changed nothing, so its
        // result is not checked.
        for (int g = 0; g < groups; ++g)
            b.undo(cursor);
        EXPECT_EQ(b.toBytes(), original) << "round " << round;
    }
}

TEST(EditBuffer, InsertEraseAndUndoAcrossLines) {
    EditBuffer b = EditBuffer::FromBytes("eins\nzwei\ndrei");
    TextPos end = b.insert({0, 2}, "X\nY\nZ");
    EXPECT_EQ(end, (TextPos{2, 1}));
    EXPECT_EQ(b.toBytes(), "eiX\nY\nZns\nzwei\ndrei");
    // Without a new group here, the test could not rely on the erase and the insert being taken
    // back separately.
    b.beginUndoGroup();
    EXPECT_EQ(b.erase({2, 1}, {4, 2}), "ns\nzwei\ndr");
    EXPECT_EQ(b.toBytes(), "eiX\nY\nZei");
    TextPos cursor;
    ASSERT_TRUE(b.undo(cursor));
    EXPECT_EQ(b.toBytes(), "eiX\nY\nZns\nzwei\ndrei");
    // Undoing an erase puts the cursor behind the restored text, undoing an insert puts it where
    // the insert began; with both undone there is nothing left and undo returns false.
    EXPECT_EQ(cursor, (TextPos{4, 2}));
    ASSERT_TRUE(b.undo(cursor));
    EXPECT_EQ(b.toBytes(), "eins\nzwei\ndrei");
    EXPECT_EQ(cursor, (TextPos{0, 2}));
    EXPECT_FALSE(b.undo(cursor));
}

TEST(EditBuffer, TypingInOneGroupIsUndoneAtOnce) {
    EditBuffer b;
    TextPos p;
    // Each insert starts where the previous one ended, so the five letters form a single undo
    // step.
    for (char c : std::string("Hallo"))
        p = b.insert(p, std::string(1, c));
    b.beginUndoGroup();
    p = b.insert(p, "!");
    // Backspaces in one group merge too.
    b.beginUndoGroup();
    // The first step back removes "!", the second the "o" typed in an earlier group; both belong
    // to the new group and return together.
    p = b.prev(p);
    b.erase(p, b.next(p));
    p = b.prev(p);
    b.erase(p, b.next(p));
    EXPECT_EQ(b.toBytes(), "Hall");
    TextPos cursor;
    b.undo(cursor);
    EXPECT_EQ(b.toBytes(), "Hallo!");
    b.undo(cursor);
    EXPECT_EQ(b.toBytes(), "Hallo");
    b.undo(cursor);
    EXPECT_EQ(b.toBytes(), "");
}

TEST(EditBuffer, CharacterStepsAndColumnsRespectUtf8AndTabs) {
    EditBuffer u = EditBuffer::FromBytes("\xc3\xa4"
                                         "b\tc");
    // Offsets count bytes and columns count characters: ä takes bytes 0 and 1, b is at 2, the tab
    // at 3 and c at 4. The tab starts in column 2 and reaches to column 8. A column inside it maps
    // to the tab itself, one past the end to the end of the line.
    EXPECT_EQ(u.next({0, 0}), (TextPos{0, 2}));
    EXPECT_EQ(u.prev({0, 2}), (TextPos{0, 0}));
    EXPECT_EQ(u.column({0, 3}), 2u);
    EXPECT_EQ(u.column({0, 4}), 8u);
    EXPECT_EQ(u.atColumn(0, 5), (TextPos{0, 3})); // inside the tab
    EXPECT_EQ(u.atColumn(0, 8), (TextPos{0, 4}));
    EXPECT_EQ(u.atColumn(0, 99), (TextPos{0, 5}));
    EditBuffer c = EditBuffer::FromBytes("\x84\xff");
    EXPECT_EQ(c.encoding, TextEncoding::Cp437);
    EXPECT_EQ(c.next({0, 0}), (TextPos{0, 1}));
    std::size_t len = 0;
    EXPECT_EQ(c.charAt(c.line(0), 0, len), U'ä');
    EXPECT_EQ(c.encode(U'ö'), "\x94");
    // Cp437 has no euro sign; an empty result tells the caller that the character cannot be stored
    // in this encoding.
    EXPECT_EQ(c.encode(U'€'), "");
    EXPECT_EQ(u.encode(U'ö'), "\xc3\xb6");
}

TEST(EditBuffer, WordSteps) {
    EditBuffer b = EditBuffer::FromBytes("  eins, zwei\ndrei");
    EXPECT_EQ(b.wordRight({0, 0}), (TextPos{0, 2}));
    // A step right passes the word and the comma and space behind it, from 2 to 8.
    EXPECT_EQ(b.wordRight({0, 2}), (TextPos{0, 8}));
    EXPECT_EQ(b.wordRight({0, 12}), (TextPos{1, 0}));
    EXPECT_EQ(b.wordLeft({0, 8}), (TextPos{0, 2}));
    // The line break is a stop of its own: going left from the start of a line ends behind "zwei",
    // not at its beginning.
    EXPECT_EQ(b.wordLeft({1, 0}), (TextPos{0, 12}));
}

TEST(EditBuffer, FindWithOptions) {
    EditBuffer b = EditBuffer::FromBytes("Der Wert, die werte\n\xc3\x84pfel und \xc3\xa4pfel");
    struct Case {
        const char* what;
        bool caseSensitive, wholeWords;
        TextPos from, start, stop;
        bool found;
    };
    // Stop positions lie behind the match, in bytes: \xc3\x84pfel is 6 long. Searching from offset
    // 5 misses "Wert" at 4 and does not wrap around, and "werte" is no whole-word match. Ignoring
    // case also works for Ä and ä, and an empty search text is never found.
    const Case cases[] = {
        {"wert", false, false, {0, 0}, {0, 4}, {0, 8}, true},
        {"wert", true, false, {0, 0}, {0, 14}, {0, 18}, true},
        {"wert", false, true, {0, 5}, {}, {}, false},
        {"werte", false, true, {0, 0}, {0, 14}, {0, 19}, true},
        {"\xc3\xa4pfel", false, false, {0, 19}, {1, 0}, {1, 6}, true},
        {"\xc3\xa4pfel", true, false, {0, 0}, {1, 11}, {1, 17}, true},
        {"fehlt", false, false, {0, 0}, {}, {}, false},
        {"", false, false, {0, 0}, {}, {}, false},
    };
    for (const Case& c : cases) {
        TextPos s, e;
        bool found = b.find(c.what, c.from, {c.caseSensitive, c.wholeWords}, s, e);
        EXPECT_EQ(found, c.found) << c.what;
        // Positions are compared only after a hit, since a failed search has none to offer.
        if (found && c.found) {
            EXPECT_EQ(s, c.start) << c.what;
            EXPECT_EQ(e, c.stop) << c.what;
        }
    }
}

// Far more lines than 16 bits count; how fast is bench_editor's.
TEST(EditBuffer, TenMegabytesLoadEditAndSaveWhole) {
    std::string big;
    while (big.size() < 10u * 1024 * 1024)
        big += "0123456789 eine Zeile mit Messwerten 1.5 2.5\r\n";
    EditBuffer b = EditBuffer::FromBytes(big);
    std::size_t middle = b.lineCount() / 2;
    TextPos p = b.insert({middle, 3}, "x\ny");
    b.erase({0, 0}, b.next({0, 0}));
    TextPos s, e;
    // A text that does not occur makes the search go through the whole buffer.
    EXPECT_FALSE(b.find("nirgends", {0, 0}, {}, s, e));
    std::string back = b.toBytes();
    EXPECT_EQ(p, (TextPos{middle + 1, 1}));
    // The insert adds "x", "y" and a CRLF, four bytes, and the erase takes the first "0" away: 4 -
    // 1 = 3.
    EXPECT_EQ(back.size(), big.size() + 3);
}

} // namespace
} // namespace zor
