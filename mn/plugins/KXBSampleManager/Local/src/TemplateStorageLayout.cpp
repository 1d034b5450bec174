/*
 * Checks template names and builds, splits and tests share paths by their text alone, without
 * asking the share. The two path builders join whatever they are given, so a name has to pass
 * isValidTemplateName first. liesInStorage decides in VmDeviceLists whether a device gets the
 * storage's credentials.
 */
#include "TemplateStorageLayout.h"

#include <cstring>

#include "kxb/StringUtils.h"

namespace KXB::TemplateStorageLayout {
namespace {

constexpr const char* kRefused = "\\/*?:\"<>|;";

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool isValidTemplateName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // Where char is signed, a UTF-8 byte such as 0xc3 is negative and would count as a control
    // character without the cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || std::strchr(kRefused, c) != nullptr) return false;
  }
  return name.back() != ' ' && name.back() != '.';
}

std::string configFilePath(const std::string& name, const KXBGUID& id) {
  return name + "\\" + id.toString() + kConfigExtension;
}

std::string templateFolder(const std::string& storagePath, const std::string& name) {
  return storagePath + "\\" + name;
}

void splitPath(const std::string& path, std::string& folder, std::string& last) {
  const std::size_t at = path.find_last_of("\\/");
  if (at == std::string::npos) {
    folder.clear();
    last = path;
    return;
  }
  folder = path.substr(0, at);
  last = path.substr(at + 1);
}

bool liesInStorage(const std::string& path, const std::string& storagePath) {
  std::string root = storagePath;
  while (!root.empty() && isSeparator(root.back())) root.pop_back();
  if (root.empty() || path.size() <= root.size() + 1) return false;
  // The separator after the root matters: storage "x\lib" must not take in "x\library\a".
  if (compareNoCase(std::string_view(path).substr(0, root.size()), root) != 0 || !isSeparator(path[root.size()]))
    return false;
  // Every component of the rest must be a plain name: "." and ".." would climb out.
  std::size_t start = root.size() + 1;
  // The bound includes path.size() so that a trailing separator yields an empty last part and is
  // refused; without one, start ends at size() + 1.
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const std::string_view part = std::string_view(path).substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string makeUniqueTemplateName(const std::set<std::string>& names, const std::string& name) {
  std::set<std::string> lowered;
  for (const std::string& n : names) lowered.insert(toLower(n));
  const std::string base = toLower(name);
  // With "Web" taken, "WEB" is looked up as "web", becomes "web_2", and returns as "WEB_2".
  std::string unique = base;
  makeUniqueName(lowered, unique);
  // The suffix makeUniqueName appended, on the name as it was given.
  return name + unique.substr(base.size());
}

}  // namespace KXB::TemplateStorageLayout
