// Where a reply ends, judged from its header block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A header-block line that could be read two ways, which the transport refuses as soon as it comes.
enum class LineFault {
    None,
    Folded,            // it begins with a blank: an obsolete folded continuation of the field before it
    BlankBeforeColon,  // a blank stands in the field name, before the colon ("Content-Length : 5")
    LineEnd,           // a CR in it is not followed by LF: a line end for some readers, none for libcurl
};

// Where a reply ends, judged as RFC 9112 section 6.3 says from the lines libcurl's header callback hands over, in
// order: status lines (interim replies' too), header fields, the blank lines and any trailer fields. libcurl takes a
// closed connection for the end of a reply whose header block never ended, and believes one of several lengths;
// the transport refuses both with what this reports.
class ReplyFraming {
public:
    // One whole line, with or without its line end.
    void Line(std::string_view line);

    // A blank line has ended the header block of a final (not interim) reply.
    bool HeaderEnded() const { return ended_; }
    // The ended header block's Content-Length fields, which count, do not state one length: values that differ, or
    // one that is no list of decimal numbers.
    bool LengthRefused() const { return ended_ && lengthRefused_; }
    // The ended header block frames its body by neither length nor chunks: only the end of the connection ends it.
    bool CloseDelimited() const { return ended_ && closeDelimited_; }
    // A line of the current header block, its status line included, that could be read two ways; the first one.
    LineFault Fault() const { return fault_; }
    // The last line was a status line: no field of its header block has come yet. libcurl fails a blank-led line
    // there itself (it has no field to fold it into), before the transport sees it.
    bool AfterStatusLine() const { return afterStatusLine_; }

private:
    void EndHeaderBlock();
    void SetFault(LineFault fault);

    int status_ = 0;
    bool inBlock_ = false;  // between a status line and the blank line after it
    bool ended_ = false;
    bool lengthRefused_ = false;
    bool closeDelimited_ = false;
    LineFault fault_ = LineFault::None;
    bool afterStatusLine_ = false;
    std::vector<std::string> contentLengths_;  // each field's value
    std::string transferEncoding_;             // every field's codings, joined by ","
    bool transferEncodingSeen_ = false;
};
