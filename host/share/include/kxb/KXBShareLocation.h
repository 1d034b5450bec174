// KXB::ShareLocation: the one codec of file-share locations. A location names a place on an
// SMB share together with the credentials that reach it:
//     smb://<user>:<password>@host/share/dir/file
// i.e. the UNC path \\host\share\dir\file without its two leading backslashes and with
// every backslash written as '/'.
//
// Two fields carry such a location, and they encode the credentials differently; both forms
// are kept here, side by side, each named for its field:
//   - the share URL of a disk image (the paths find_disk_images reads): user and password in
//     Base64. Clients write this form; it cannot change.
//   - the image location of a virtual machine's optical disk (HM_VMDevice's location column):
//     user and password percent-encoded (every byte but letters, digits and "-_.~" as %XX).
//     The mirror writes it and the sample manager reads it back; stored rows hold it.
// Never read one field's text with the other field's reader. Where the credentials need
// encoding the other reader refuses the text (the disk image reader takes no '%', the device
// reader no raw '+', '/' or '='); but a credential whose Base64 form is also a plain percent
// text ("bob" is "Ym9i") reads as a different credential, and no reader can tell.
//
// Secrets: both forms hold the password (only encoded); never log a location, mask it first.
// Functions without state; thread-safe.
#pragma once

#include <string>

#include "kxb/KXNShareParams.h"

namespace KXB::ShareLocation {

// At least 3 characters and two leading backslashes (the path is not normalised first).
bool isUNCPath(const std::string& path);

// ---- the share URL of a disk image: Base64 credentials -----------------------------------

std::string makeDiskImageUrl(const std::string& path, const std::string& user, const std::string& password);
// Reads the URL from the first "smb://" (text before it is ignored): the user up to the first
// ':', the password up to the first '@' after it, the rest as the path. False when a
// separator is missing or a credential is not valid Base64; the outputs then keep what was
// written before the failure (the raw texts, or the user already decoded).
bool readDiskImageUrl(const std::string& url, std::string& user, std::string& password, std::string& path);
// The URL with its password replaced by "***", for texts a client or a log sees.
std::string maskDiskImageUrl(const std::string& url);

// ---- the image location of a virtual machine's device: percent-encoded credentials -------

// Starts with "smb://" and holds the credentials' '@'.
bool isDeviceImageLocation(const std::string& text);
// params.path a UNC path.
std::string makeDeviceImageLocation(const KXN::KXNShareParams& params);
// The parameters back; all empty when the text is not a location of this form (a bad
// escape, or a byte in the credentials that makeDeviceImageLocation would have escaped).
KXN::KXNShareParams readDeviceImageLocation(const std::string& text);

}  // namespace KXB::ShareLocation
