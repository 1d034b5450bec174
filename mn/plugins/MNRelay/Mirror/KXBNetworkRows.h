// The address rows of a network device, shared by the container and virtual machine
// updaters. Addresses are stored as their 128-bit number in two halves (IPv4 held
// IPv4-compatible) plus text; a text that is no address leaves the number columns NULL
// rather than storing the unspecified address. Throws AException on a database failure.
#pragma once

#include <string>

#include "kxb/KXBIPAddress.h"

namespace KXB {
class KXBRdbmsTran;

// One IPAddress row: number, mask as a number (NULL when unreadable), the device, text.
void insertIPAddress(const KXBRdbmsTran& tran, int netDevice, const KXBIPAddress& address);
// One ServerIPAddress row: from an IPv4 list (kind 1: the IPv4 number, high half 0) or
// from an IPv6 list (kind 0: both halves).
void insertServerIPAddress(const KXBRdbmsTran& tran, int netDevice, const std::string& text, bool ipv4List);

}  // namespace KXB
