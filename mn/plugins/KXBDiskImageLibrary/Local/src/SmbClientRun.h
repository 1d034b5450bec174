// One run of smbclient against one share path: the shared step of every share operation.
// What the child gets: argv "smbclient" <service> -A <credentials file> -D <folder>
// -c <command> [-p <port>] and PASSWD_FILE=<password file> in its environment; both files
// (the user or "guest"; the password exactly) are 0600 in a private 0700 folder that is gone
// when the child has ended.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "kxb/KXBShareClientSettings.h"

namespace KXB::SmbClient {

// Runs the command. True when the child succeeded and printed no status line; output
// then holds what it printed. False otherwise, with the last-error text set and one
// level-1 log line: a refused share path, user or password (no child runs), a status token
// (output then holds just the token), or a failed run (output keeps what it printed). A token
// that says a name is not there is an answer to the callers that probe with a listing: it is
// logged at debug level, and so is every failure whose text wraps it (see fail).
// client: the port, as the maker of the connection gave it.
bool run(const KXBShareClientSettings& client, const std::string& sharePath, const std::string& user,
         const std::string& password, const std::string& command, std::string& output);

// Splits a share path into the service (\\host\share) and the folder (\...\), refusing a
// path whose host or share could be read as anything but a name.
bool splitSafeSharePath(const std::string& sharePath, std::string& service, std::string& folder);

// Why smbclient can't be handed these credentials (smbclient reads a '%' in a user name as
// the start of a password; a line break or NUL ends a credentials line), or null when it can.
const char* refusedCredentials(const std::string& user, const std::string& password);

// A value that may stand quoted in a command string: no '"', ';', CR, LF or NUL.
// smbclient cuts its -c text at every ';', inside quotes or not; a '"' only toggles
// quoting (there is no escape); CR and LF end a line and NUL ends the argument.
bool isSafeCommandValue(std::string_view value);

// The one way a value enters a command: verb "arg1" "arg2"... for -c. Empty when an
// argument is not a safe command value: nothing to run, the last-error text ("Refused
// name ...") set and one level-1 log line naming function.
std::string commandLine(const char* function, std::string_view verb, std::initializer_list<std::string_view> args);

// Sets the last-error text to text and writes "[function] text" at level 1 (at debug level
// when text wraps this thread's last "not there" answer); returns code.
int fail(const char* function, int code, const std::string& text);

// printf into a std::string (the arguments are never read as formats).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace KXB::SmbClient
