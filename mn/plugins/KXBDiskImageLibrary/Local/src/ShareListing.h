// What smbclient prints, read: listing lines and status lines. Pure functions, no state.
//
// A listing line is two blanks, the name (padded), the attribute letters (V D A H S R N ...,
// right-aligned), blanks, the size and a date column of two blanks and 24 characters.
// A status line carries an NT_STATUS_ token at its start, after ": " or after "(Error "
// ("session setup failed: NT_STATUS_LOGON_FAILURE", "NT_STATUS_NO_SUCH_FILE listing \x").
// Listing lines never count as status lines, so a file named after a token is a file.
#pragma once

#include <string>
#include <string_view>

namespace KXB::ShareListing {

// True when the line is an entry other than "." and ".." and names that begin with '.';
// sets *isFolder (1 when a D is among the attribute letters), *size and name (without
// the attribute column).
bool parseListingLine(std::string_view line, int* isFolder, long long* size, std::string& name);

// The first status token of a status line of the output ("NT_STATUS_" and the letters and
// underscores that follow), or "" when there is none.
std::string findStatusToken(std::string_view output);

// The readable text of a token; "Unknown error: " + token for a token without one.
std::string statusText(const std::string& token);

}  // namespace KXB::ShareListing
