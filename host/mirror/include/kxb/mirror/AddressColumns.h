// The address rows of a network device, as the container and virtual-machine updaters
// write them and the sample loader reads them back. An address is stored as its 128-bit
// number in two halves (IPv4 held IPv4-compatible) plus text; a text that is no address
// leaves the number columns NULL rather than storing the unspecified address.
//
// ServerIPAddress rows carry no text: the list an address came from (kind) decides how
// it reads back, so an IPv4 address comes back dotted as it was given.
#pragma once

#include <string>

#include "kxb/KXBIPAddress.h"

class IPAddress;
class ServerIPAddress;

namespace KXB {

// The kind column of ServerIPAddress: the list the address came from.
enum ServerAddressList { IPv6AddressList = 0, IPv4AddressList = 1 };

// number, mask as a number (NULL when unreadable), the device, text.
void fillIPAddress(IPAddress& row, int netDevice, const KXBIPAddress& address);
// From an IPv4 list (the IPv4 number, high half 0) or an IPv6 list (both halves).
void fillServerIPAddress(ServerIPAddress& row, int netDevice, const std::string& text, ServerAddressList list);
// The text of a stored server address and the list it belongs to; false for a row of no
// known list or with no number (not an address).
bool readServerIPAddress(const ServerIPAddress& row, std::string& text, ServerAddressList& list);

}  // namespace KXB
