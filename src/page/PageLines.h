// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace kalivue::pagelines {

// The fixed lines of the slide page, in Latin-1 ("\xE9" is the é of the
// script's message). Every line is written followed by CR LF.
inline constexpr std::string_view kHead[] = {
    "<html>",
    "<head>",
    "<title>Kalivue</title>",
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
};

// The page-enter line: a reveal picked at random among the 23 (the show's
// own), one reveal (its number in place of 23), or the cross-fade; each
// lasts Duration seconds (2 unless chosen otherwise).
inline constexpr std::string_view kTransition =
    "<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=2,Transition=23)\">";
inline constexpr std::string_view kRevealOpen = "<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=";
inline constexpr std::string_view kRevealKind = ",Transition=";
inline constexpr std::string_view kRevealClose = ")\">";
inline constexpr int kRandomReveal = 23;
inline constexpr std::string_view kBlendOpen = "<meta http-equiv=\"Page-Enter\" content=\"blendTrans(Duration=";
inline constexpr std::string_view kBlendClose = ")\">";

inline constexpr std::string_view kScript[] = {
    "<script language=\"JavaScript\" type=\"text/javascript\">",
    "var message = \"Clic droit non autoris\xE9!\"",
    "var ns4 = (document.layers)? true:false;",
    "var ie4 = (document.all)? true:false;",
    "var dom = (document.getElementById)? true:false; ",
    "if (dom)",
    "{",
    "if (document.addEventListener)",
    "document.addEventListener(\"mouseup\",RightMouseDisable,false);",
    "else",
    "document.oncontextmenu = IsForbidden;",
    "}",
    "else if (ie4)",
    "{",
    "document.onkeydown = CheckKey;",
    "document.onmousedown = RightMouseDisable;",
    "}",
    "else if (ns4)",
    "{",
    "document.captureEvents(Event.MOUSEDOWN);",
    "document.onmousedown = RightMouseDisable;",
    "}",
    "function CheckKey()",
    "{",
    "var MyKey = event.keyCode;",
    "if (MyKey==93)",
    "{",
    "var MyValue = IsForbidden;",
    "return false;",
    "}",
    "}",
    "function RightMouseDisable(e)",
    "{",
    "var MyNumber=0;",
    "if (ie4)",
    "MyNumber = event.button;",
    "else",
    "MyNumber = e.which;",
    "if (MyNumber==2||MyNumber==3)",
    "{",
    "var MyValue = IsForbidden();",
    "return false;",
    "}",
    "else",
    "return true;",
    "}",
    "function IsForbidden()",
    "{",
    "//  alert(message);",
    "return false;",
    "}",
    "</script>",
    "</head>",
    "<body SCROLL=NO bgcolor=\"0\" text=\"#000000\" leftmargin=\"0\" topmargin=\"0\" marginwidth=\"0\" "
    "marginheight=\"0\">",
};

inline constexpr std::string_view kTail[] = {
    "</div>",
    "</body>",
    "</html>",
};

// The pieces of the two picture lines, joined with the numbers and the path.
inline constexpr std::string_view kLayerOpen = "<div id=\"Layer1\" style=\"position:absolute; width:";
inline constexpr std::string_view kLayerHeight = "; height:";
inline constexpr std::string_view kLayerLeft = "; z-index:1; left:";
inline constexpr std::string_view kLayerTop = "; top:";
inline constexpr std::string_view kLayerClose =
    "; background-color: #000000; layer-background-color: #000000; border: 1px none #000000\">";
inline constexpr std::string_view kImageOpen = "<div align=\"center\"><img src=\"";
inline constexpr std::string_view kImageWidth = "\" width=\"";
inline constexpr std::string_view kImageHeight = "\" height=\"";
inline constexpr std::string_view kImageClose = "\"></div>";

// A clip's line in place of the picture's, as a web page names a video:
//   <div align="center"><video src="P" poster="S" width="W" height="H" autoplay muted loop></video></div>
// poster (a Live Photo's or Motion Photo's still, shown before and after
// its clip plays once), muted and loop are there only when they hold.
inline constexpr std::string_view kVideoOpen = "<div align=\"center\"><video src=\"";
inline constexpr std::string_view kVideoPoster = "\" poster=\"";
inline constexpr std::string_view kVideoAutoplay = "\" autoplay";
inline constexpr std::string_view kVideoMuted = " muted";
inline constexpr std::string_view kVideoLoop = " loop";
inline constexpr std::string_view kVideoClose = "></video></div>";

// The caption's line, after the picture's when the caption is on; the text
// between is EscapeCaption's (Caption.h).
inline constexpr std::string_view kCaptionOpen = "<div id=\"Legende\">";
inline constexpr std::string_view kCaptionClose = "</div>";

// A file name's bytes as they stand in the src attribute; see PageLines.cpp.
std::string EscapePicturePath(std::string_view path);
// The exact inverse of EscapePicturePath.
std::string UnescapePicturePath(std::string_view text);

}  // namespace kalivue::pagelines
