// The Library Template Storage's layout: one folder per virtual-machine template at the
// share's root, named by the template's name, holding "<GUID>.kem-conf" (the template as
// message text) and the template's images. Pure functions over texts, no state.
//
// A template's name becomes a path on the share, so it is checked before it gets there
// (isValidTemplateName): a name the check refuses is never joined into a share path.
// The share resolves names without regard to letter case, so two templates whose names
// differ in case only would share one folder: uniqueness ignores case here too.
#pragma once

#include <set>
#include <string>

#include "kxb/KXBGUID.h"

namespace KXB::TemplateStorageLayout {

// The extension of the configuration files, and the mask the synchronisation lists.
inline constexpr const char* kConfigExtension = ".kem-conf";

// True for a name that can stand as one folder name on the share: not empty, not "." or
// "..", no separator ('\\' '/'), wildcard ('*' '?'), other character a share refuses
// (':' '"' '<' '>' '|'), ';' (the share client cannot carry it), control character, and no
// trailing blank or dot (the share drops them, so "a." and "a" would be one folder).
bool isValidTemplateName(const std::string& name);

// "<name>\<GUID text>.kem-conf", relative to the storage path.
std::string configFilePath(const std::string& name, const KXBGUID& id);

// The folder of a template: "<storage>\<name>".
std::string templateFolder(const std::string& storagePath, const std::string& name);

// Splits a share path at its last separator ('\\' or '/'): folder before it, last
// component after it. A path without separator is all last component.
void splitPath(const std::string& path, std::string& folder, std::string& last);

// True when path names something below the storage path (the storage path, compared
// without regard to case, then a separator and a rest that is not empty and has no "."
// or ".." component). Only such paths may be reached with the storage's credentials.
bool liesInStorage(const std::string& path, const std::string& storagePath);

// name, or, when a name of names equals it ignoring case, name with the first suffix
// "_2", "_3", ... that makes it equal to none of them ignoring case.
std::string makeUniqueTemplateName(const std::set<std::string>& names, const std::string& name);

}  // namespace KXB::TemplateStorageLayout
