// Deployment settings of a self-opened connection: database server, user,
// password, role password and default company.  They come from the
// environment or from a key=value file; nothing is built in.
#pragma once

#include <string>

namespace db {

class ParamList;

struct Settings {
    std::string serverName; // SERVER NAME
    std::string userName; // USER NAME
    std::string password; // PASSWORD (never log or show)
    std::string rolePassword; // ROLE PASSWORD (never log or show)
    std::string defaultCompany; // DEFAULT COMPANY
};

// Reads the file named by EST026_SETTINGS (when set), then lets the
// environment variables EST026_SERVER_NAME, EST026_USER_NAME, EST026_PASSWORD,
// EST026_ROLE_PASSWORD and EST026_DEFAULT_COMPANY override it (a variable set
// to an empty text does not override).  File format: one KEY=value a line,
// keys SERVER NAME, USER NAME, PASSWORD, ROLE PASSWORD, DEFAULT COMPANY
// (case ignored); blank lines and lines starting with '#' are skipped;
// blanks around keys and values are dropped.  Throws db::Error when
// EST026_SETTINGS names a file that cannot be read, that another user owns
// or that others may read or change (the message names the file and the
// fix); the error never quotes a value.
Settings loadSettings();

// Parses the text of a settings file (the same rules as above).
Settings parseSettings(const std::string& text);

// Writes a settings file readable by its owner only (mode 0600), replacing
// an existing one atomically.  Values with line breaks are refused.
void writeSettings(const std::string& path, const Settings& s);

// True when a role password can stand bare after IDENTIFIED BY in a
// SET ROLE text: not empty, only ASCII letters, digits, _, $ and #.  Any
// other password is refused before a statement is written with it.
bool plainRolePassword(const std::string& password);

// Overwrites a text that held a secret and empties it, so that the memory
// given back no longer holds the secret.
void wipeSecret(std::string& text);

// Marks the calling process as not dumpable: no core file and no debugger of
// the same user can read the passwords it holds.  Programs that load
// settings call it first thing.
void markProcessNotDumpable();

// Parameter lines for a self-opened connection: SERVER NAME, USER NAME,
// PASSWORD and DEFAULT COMPANY, each only when set.
ParamList connectionParams(const Settings& s);

} // namespace db
