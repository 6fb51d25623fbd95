// The report sent by mail: one MIME message with the files attached,
// handed to the system's sendmail interface, which every mail transport
// agent of the system provides ("/usr/sbin/sendmail -t -oi", or the program
// named by EST026_SENDMAIL).  The program is executed directly (never
// through a shell) and reads the message on its standard input; the
// recipients stand only in the message's To header.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace est026report {

// Why the mail cannot be sent, with the tool's exit code: 2 for an address
// or a subject refused before the run, 4 for a refused hand-over.
class MailError : public std::runtime_error {
public:
    MailError(int exitCode, const std::string& message) : std::runtime_error(message), exitCode_(exitCode) { }
    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};

// The addresses of a list "a@b.example,c@d.example" (blanks around each
// allowed), each a plain address (local part, '@', domain): no display
// names, no line breaks or other control characters, nothing a header
// could be extended with.  MailError (2) naming `option` otherwise.
std::vector<std::string> parseAddresses(const std::string& list, const std::string& option);
// A subject: printable text without line breaks; MailError (2) otherwise.
void checkSubject(const std::string& subject, const std::string& option);

// A header's text as RFC 2047 encoded words (UTF-8, base64) when it holds
// anything but printable ASCII, folded so that no line passes 76
// characters; plain ASCII as it stands.  `nameLength` is the length of the
// header's name and colon before it.
std::string encodedHeader(const std::string& text, std::size_t nameLength);

struct MailAttachment {
    std::string fileName; // as the recipient sees it (the file's own name)
    std::string contentType;
    std::string bytes;
};

struct Mail {
    std::vector<std::string> to;
    std::string subject;
    std::string body; // UTF-8 text
    std::vector<MailAttachment> attachments;
};

// The message's text, lines ended by LF as sendmail takes them.
std::string composeMessage(const Mail& mail);

// Hands the message to the transport; MailError (4) with the transport's
// own message when it cannot be started or does not take it.
void sendMessage(const std::string& message);

} // namespace est026report
