#include "SlidePageFixture.h"

#include <fstream>
#include <stdexcept>

namespace kalivue::test {
namespace {

constexpr const char* kScript[] = {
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

}  // namespace

std::string SlidePageText(const std::optional<PagePicture>& picture, bool transition) {
  std::string page;
  auto line = [&page](const std::string& text) { page += text + "\r\n"; };
  line("<html>");
  line("<head>");
  line("<title>Kalivue</title>");
  line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">");
  if (picture && transition) {
    line("<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=2,Transition=23)\">");
  }
  for (const char* text : kScript) line(text);
  if (picture) {
    const std::string w = std::to_string(picture->width), h = std::to_string(picture->height);
    line("<div id=\"Layer1\" style=\"position:absolute; width:" + w + "; height:" + h +
         "; z-index:1; left:" + std::to_string(picture->left) + "; top:" + std::to_string(picture->top) +
         "; background-color: #000000; layer-background-color: #000000; border: 1px none #000000\">");
    line("<div align=\"center\"><img src=\"" + picture->path + "\" width=\"" + w + "\" height=\"" + h +
         "\"></div>");
  }
  line("</div>");
  line("</body>");
  line("</html>");
  return page;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace kalivue::test
