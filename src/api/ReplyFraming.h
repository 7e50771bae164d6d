// Where a reply ends, judged from its header block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
    // A line of the header block begins with a blank: an obsolete folded continuation of the field before it, which
    // the transport refuses as soon as it comes.
    bool Folded() const { return folded_; }

private:
    void EndHeaderBlock();

    int status_ = 0;
    bool inBlock_ = false;  // between a status line and the blank line after it
    bool ended_ = false;
    bool lengthRefused_ = false;
    bool closeDelimited_ = false;
    bool folded_ = false;
    std::vector<std::string> contentLengths_;  // each field's value
    std::string transferEncoding_;             // every field's codings, joined by ","
    bool transferEncodingSeen_ = false;
};
