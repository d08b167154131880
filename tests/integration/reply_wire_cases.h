#pragma once

// A reply's text as it goes out on the wire to a UTF-8 and to a GBK thread:
// the same cases for the test against the in-process forum on Linux and for
// the one against the practice forum's program under Wine.

namespace vantrel::testing {

// Characters code page 936 lacks: one outside the BMP of each kind (a sign and a CJK ideograph).
inline constexpr char kWireReplyText[] = "好帖👍支持一下楼主𠮷";

struct ReplyWireCase {
  const char* tid;        // odd thread numbers are GBK pages, even ones UTF-8
  const char* arrived;    // what the forum keeps
  const char* message;    // the form's message field on the wire
  const char* lineStart;  // the reply's request line starts so: the thread's board and the thread
};

inline constexpr ReplyWireCase kReplyWireCases[] = {
    {"2295530", "好帖👍支持一下楼主𠮷",
     "%E5%A5%BD%E5%B8%96%F0%9F%91%8D%E6%94%AF%E6%8C%81%E4%B8%80%E4%B8%8B%E6%A5%BC%E4%B8%BB%F0%A0%AE%B7",
     "POST /forum.php?mod=post&action=reply&fid=41&tid=2295530&extra="},
    {"2295529", "好帖&#128077;支持一下楼主&#134071;",
     "%BA%C3%CC%FB%26%23128077%3B%D6%A7%B3%D6%D2%BB%CF%C2%C2%A5%D6%F7%26%23134071%3B",
     "POST /forum.php?mod=post&action=reply&fid=36&tid=2295529&extra="},
};

}  // namespace vantrel::testing
