#pragma once

#include <string>
#include <string_view>
#include <vector>

// The user licence agreement shown by CDlg_ShowProtocal.
//
// The text is GBK because the dialog hands it to an ANSI rich edit control ("RichEdit20A") as
// its window text. Lines end with "\n" alone: the control takes a bare line feed as a paragraph
// break, so a "\r" would only add bytes.
// Headings carry no formatting of their own, so the empty lines around them are what sets them
// apart from the paragraphs.

// The fixed pieces of the agreement in display order: each heading with the empty lines that
// surround it, and each paragraph as one line. Joined in order they give AgreementText().
// The views refer to static storage and stay valid for the life of the program.
std::vector<std::string_view> AgreementPieces();

// The whole agreement, assembled anew on each call from AgreementPieces().
std::string AgreementText();
