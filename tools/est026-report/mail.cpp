/*
 * Builds a MIME mail with attachments as one string and pipes it to a local sendmail program.
 * Addresses and subject have to pass parseAddresses and checkSubject before composeMessage, which
 * puts them into the headers without checking them again. The finished text then goes to
 * sendMessage, where the program finds the recipients in the To header. Failures are thrown as
 * MailError, with code 2 for unusable input and code 4 for trouble with the program.
 */
#include "mail.h"

#include "text/strings.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <cstdio>
#include <ctime>

namespace est026report {

namespace {

// Bytes from 0x80 up don't count as control characters, so UTF-8 text passes. The parameter is
// unsigned because a negative char would compare as less than 0x20.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Characters of an address's local part besides letters and digits
// (RFC 5322 atext).
bool isAtext(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

// Splits at the last '@'; an earlier one lands in the local part, where isAtext refuses it. at is
// also the local part's length, hence the limit of 64. A domain of a single label, such as
// "localhost", is accepted.
bool plainAddress(const std::string& a)
{
    const std::size_t at = a.rfind('@');
    if (at == std::string::npos || at == 0 || at > 64 || a.size() > 254 || at + 1 >= a.size()) return false;
    const std::string_view local(a.data(), at), domain(a.data() + at + 1, a.size() - at - 1);
    // Dot-separated atoms, no empty one; never what a program could take
    // for an option.
    if (local.front() == '.' || local.front() == '-' || local.back() == '.' ||
        local.find("..") != std::string_view::npos)
        return false;
    for (const char c : local)
        if (c != '.' && !isAtext(c)) return false;
    // Labels of letters, digits and inner hyphens.
    std::size_t start = 0;
    // Each pass checks one label. Two dots in a row or a dot at the end give an empty label, which
    // is refused.
    for (;;) {
        const std::size_t dot = domain.find('.', start);
        const std::string_view label = domain.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (const char c : label)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

// Tabs and line breaks count as not printable, so text holding them takes the encoded form in both
// callers.
bool printableAscii(const std::string& s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
    return true;
}

// Base64 of `bytes` in lines of 76 characters.
std::string base64Lines(const std::string& bytes)
{
    // toBase64 gives one unbroken string, which the loop cuts up: 100 bytes become 136 characters,
    // in lines of 76 and 60. Empty input gives no line at all.
    const QByteArray all = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    std::string out;
    out.reserve(all.size() + all.size() / 76 + 2);
    for (qsizetype i = 0; i < all.size(); i += 76) {
        out.append(all.constData() + i, static_cast<std::size_t>(std::min<qsizetype>(76, all.size() - i)));
        out += '\n';
    }
    return out;
}

// A file name as a MIME parameter: quoted when it is plain printable ASCII
// without quotes or backslashes, else in RFC 2231's UTF-8 form.
std::string fileNameParameter(const char* parameter, const std::string& name)
{
    if (printableAscii(name) && name.find_first_of("\"\\") == std::string::npos)
        return std::string(parameter) + "=\"" + name + "\"";
    // For example, "relatório.pdf" becomes name*=UTF-8''relat%C3%B3rio.pdf. Line breaks and quotes
    // are percent-encoded too, so a file name can't end the header line or the parameter.
    std::string out = std::string(parameter) + "*=UTF-8''";
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The message's date in RFC 5322's form, whatever the process locale.
std::string messageDate()
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_gmtoff is in seconds, offset in minutes. The sign is printed apart from the digits, so
    // -12600 seconds give -210 minutes and "-0330".
    const long offset = t.tm_gmtoff / 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[t.tm_wday], t.tm_mday,
                  months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, offset < 0 ? '-' : '+',
                  (offset < 0 ? -offset : offset) / 60, (offset < 0 ? -offset : offset) % 60);
    return buf;
}

} // namespace

std::vector<std::string> parseAddresses(const std::string& list, const std::string& option)
{
    // The raw list is checked before it is split and trimmed, so trimming can't quietly swallow a
    // line break at the end of an address.
    for (const char c : list)
        if (isControl(static_cast<unsigned char>(c)))
            throw MailError(2,
                            option +
                                ": a line break or control character in an address (refused: it would add "
                                "to the message's headers)");
    std::vector<std::string> out;
    std::size_t start = 0;
    // An empty list or a stray comma gives an empty address, which plainAddress refuses, so a
    // returned list holds at least one address.
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string address(text::trimmedView(
            std::string_view(list).substr(start, comma == std::string::npos ? comma : comma - start)));
        if (!plainAddress(address))
            throw MailError(2, option + ": not a mail address (name@domain): \"" + address + "\"");
        out.push_back(address);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

void checkSubject(const std::string& subject, const std::string& option)
{
    for (const char c : subject)
        if (isControl(static_cast<unsigned char>(c)))
            throw MailError(2,
                            option +
                                ": a line break or control character in the subject (refused: it would add "
                                "to the message's headers)");
}

// nameLength counts the header's name with its colon; the 1 added to it is the space. After
// "Subject:" plain ASCII up to 67 characters goes out unchanged, longer text is encoded even if
// ASCII.
std::string encodedHeader(const std::string& text, std::size_t nameLength)
{
    if (printableAscii(text) && nameLength + 1 + text.size() <= 76) return text;
    // Encoded words of whole characters: "=?UTF-8?B?", the base64 of at
    // most 45 bytes (39 on the header's own line) and "?=", so that every
    // line stays within 76 characters.
    std::string out;
    std::size_t i = 0;
    bool first = true;
    while (i < text.size()) {
        // 39 bytes make 52 base64 characters, 64 with the 12 of the wrapper and 73 after "Subject:
        // ". 45 bytes make 60, then 72, and 73 with the folding space.
        const std::size_t room = first ? 39 : 45;
        std::size_t end = i;
        // Adds one whole UTF-8 character at a time, taking its continuation bytes (10xxxxxx)
        // along. With 20 two-byte characters the first word stops at 38 bytes, since 40 exceeds
        // 39. The end > i test lets at least one character in, so the outer loop moves on.
        while (end < text.size()) {
            std::size_t next = end + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
            if (next - i > room && end > i) break;
            end = next;
        }
        const QByteArray chunk = QByteArray(text.data() + i, static_cast<qsizetype>(end - i)).toBase64();
        out += (first ? "" : "\n ") + std::string("=?UTF-8?B?") + chunk.toStdString() + "?=";
        first = false;
        i = end;
    }
    return out;
}

std::string composeMessage(const Mail& mail)
{
    std::string to;
    for (const std::string& a : mail.to) to += (to.empty() ? "" : ",\n ") + a;
    // Base64 has no '-' in its alphabet, so no encoded line can be mistaken for a boundary line.
    const std::string boundary =
        "est026-" + std::to_string(QRandomGenerator::system()->generate64()) + "-" + std::to_string(std::time(nullptr));
    std::string m;
    m += "To: " + to + "\n";
    m += "Subject: " + encodedHeader(mail.subject, 8) + "\n";
    m += "Date: " + messageDate() + "\n";
    m += "Auto-Submitted: auto-generated\n";
    m += "MIME-Version: 1.0\n";
    m += "Content-Type: multipart/mixed;\n boundary=\"" + boundary + "\"\n";
    m += "\n";
    m += "--" + boundary + "\n";
    m += "Content-Type: text/plain; charset=UTF-8\n";
    m += "Content-Transfer-Encoding: base64\n\n";
    // base64Lines ends what it writes with a line break, so the next boundary starts on a line of
    // its own, as MIME requires.
    m += base64Lines(mail.body);
    for (const MailAttachment& a : mail.attachments) {
        m += "--" + boundary + "\n";
        m += "Content-Type: " + a.contentType + ";\n " + fileNameParameter("name", a.fileName) + "\n";
        m += "Content-Disposition: attachment;\n " + fileNameParameter("filename", a.fileName) + "\n";
        m += "Content-Transfer-Encoding: base64\n\n";
        m += base64Lines(a.bytes);
    }
    m += "--" + boundary + "--\n";
    return m;
}

void sendMessage(const std::string& message)
{
    const QString configured = QProcessEnvironment::systemEnvironment().value(QStringLiteral("EST026_SENDMAIL"));
    const QString program = configured.isEmpty() ? QStringLiteral("/usr/sbin/sendmail") : configured;
    QProcess p;
    p.setProgram(program);
    // -t takes the recipients from the message's headers; -oi keeps a line with a single dot from
    // ending the input.
    p.setArguments({QStringLiteral("-t"), QStringLiteral("-oi")});
    p.start(QIODevice::ReadWrite);
    if (!p.waitForStarted(30000))
        throw MailError(4, "cannot run " + program.toStdString() + ": " + p.errorString().toStdString());
    qsizetype written = 0;
    // A failed write only leaves the loop. The program's exit state and output are looked at
    // first, as they explain more than a short count.
    while (written < static_cast<qsizetype>(message.size())) {
        const qint64 n = p.write(message.data() + written, static_cast<qint64>(message.size()) - written);
        if (n < 0) break;
        written += n;
        if (!p.waitForBytesWritten(60000)) break;
    }
    // Gives the program end of file on its input; without it, it would go on waiting for more of
    // the message.
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(300000);
    if (!finished) {
        p.kill();
        p.waitForFinished(5000);
        throw MailError(4, program.toStdString() + " did not take the message within five minutes");
    }
    const std::string said = text::trimmed(
        QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput()).simplified().toStdString());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (p.exitStatus() != QProcess::NormalExit)
        throw MailError(4, program.toStdString() + " ended abnormally" + (said.empty() ? "" : ": " + said));
    if (p.exitCode() != 0)
        throw MailError(4,
                        program.toStdString() + " refused the message (exit " + std::to_string(p.exitCode()) + ")" +
                            (said.empty() ? "" : ": " + said));
    if (written < static_cast<qsizetype>(message.size()))
        throw MailError(4, program.toStdString() + " did not read the whole message");
}

} // namespace est026report
