#include "controls/agreement_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Section {
    const char* title;
    int paragraphs;
    int subItems;  // the last paragraphs of the section, numbered from 1
};

const Section kSections[] = {
    {"特别提示", 1, 0},
    {"服务内容", 4, 2},
    {"服务变更、中断或终止", 4, 3},
    {"用户帐号、密码及安全", 1, 0},
    {"用户隐私", 5, 4},
    {"用户行为规范", 10, 9},
    {"内容所有权", 1, 0},
    {"免责声明", 2, 0},
    {"违约赔偿", 1, 0},
    {"协议修改", 2, 0},
    {"法律适用", 1, 0},
    {"其他规定", 1, 0},
};

// Splits GBK bytes into characters; an empty result with `error` set names the first bad
// offset. Searching raw bytes for a two-byte character can match across a character boundary,
// hence the split.
std::vector<std::string> SplitGbk(std::string_view bytes, std::string* error) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            chars.emplace_back(1, bytes[i]);
            ++i;
            continue;
        }
        if (lead < 0x81 || lead > 0xFE || i + 1 >= bytes.size()) {
            *error = "bad or unfinished lead byte at offset " + std::to_string(i);
            return {};
        }
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        if (trail < 0x40 || trail > 0xFE || trail == 0x7F) {
            *error = "bad trail byte at offset " + std::to_string(i + 1);
            return {};
        }
        chars.emplace_back(bytes.substr(i, 2));
        i += 2;
    }
    return chars;
}

std::string SubItemPrefix(int number) {
    return "（" + std::to_string(number) + "）";
}

TEST(AgreementTextTest, IsExactly4072BytesOfGbkWithBareLineFeeds) {
    const std::string text = AgreementText();
    EXPECT_EQ(text.size(), 4072u);

    std::string error;
    const std::vector<std::string> chars = SplitGbk(text, &error);
    ASSERT_TRUE(error.empty()) << error;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const auto c = static_cast<unsigned char>(chars[i][0]);
        // Only line feeds may break the text; a "\r" or a tab would change how the control lays
        // it out.
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7F))
            << "control byte " << int(c) << " at character " << i;
    }

    // Spelled as raw bytes so that a build without -fexec-charset=GBK fails here by name.
    EXPECT_EQ(text.substr(0, 13), std::string("1. \xCC\xD8\xB1\xF0\xCC\xE1\xCA\xBE\n\n"));
    EXPECT_EQ(SubItemPrefix(1), std::string("\xA3\xA8" "1" "\xA3\xA9"));
    EXPECT_EQ(text.back(), '\n');
}

// Each heading piece carries its own empty lines and each paragraph piece is exactly one line,
// so walking the pieces checks the layout of the whole text as well.
TEST(AgreementTextTest, PiecesFollowTheSectionTable) {
    int paragraphTotal = 0;
    int subItemTotal = 0;
    for (const Section& section : kSections) {
        paragraphTotal += section.paragraphs;
        subItemTotal += section.subItems;
    }
    ASSERT_EQ(paragraphTotal, 33);
    ASSERT_EQ(subItemTotal, 18);

    const std::vector<std::string_view> pieces = AgreementPieces();
    ASSERT_EQ(pieces.size(), std::size(kSections) + static_cast<std::size_t>(paragraphTotal));

    std::size_t at = 0;
    for (std::size_t s = 0; s < std::size(kSections); ++s) {
        const Section& section = kSections[s];
        const int number = static_cast<int>(s) + 1;
        SCOPED_TRACE("section " + std::to_string(number));

        const std::string heading = (s == 0 ? "" : "\n") + std::to_string(number) + ". " +
                                    section.title + "\n\n";
        EXPECT_EQ(pieces[at++], heading);

        const int plain = section.paragraphs - section.subItems;
        for (int p = 0; p < section.paragraphs; ++p) {
            const std::string_view piece = pieces[at++];
            SCOPED_TRACE("paragraph " + std::to_string(p + 1) + ": " + std::string(piece));

            ASSERT_GE(piece.size(), 2u);
            EXPECT_EQ(piece.find('\n'), piece.size() - 1) << "not a single line";

            std::string error;
            const std::vector<std::string> chars =
                SplitGbk(piece.substr(0, piece.size() - 1), &error);
            ASSERT_TRUE(error.empty()) << error;
            for (const std::string& c : chars) {
                EXPECT_TRUE(c != " " && c != "　") << "blank inside a paragraph";
            }

            const bool isSubItem = p >= plain;
            const bool startsNumbered = piece.substr(0, 2) == "（";
            EXPECT_EQ(startsNumbered, isSubItem);
            if (isSubItem) {
                const std::string prefix = SubItemPrefix(p - plain + 1);
                EXPECT_EQ(piece.substr(0, prefix.size()), prefix);
            }

            // A list is announced with a colon, runs on with semicolons and closes with a full
            // stop; a dropped or misplaced item breaks that chain.
            const char* ending = "。";
            if (section.subItems > 0 && p == plain - 1) {
                ending = "：";
            } else if (isSubItem && p < section.paragraphs - 1) {
                ending = "；";
            }
            EXPECT_EQ(chars.back(), ending);
        }
    }
    EXPECT_EQ(at, pieces.size());

    std::string joined;
    for (const std::string_view piece : pieces) {
        joined += piece;
    }
    EXPECT_EQ(joined, AgreementText());
}

}  // namespace
