/*
 * Loads shared libraries in the given order, calls an init export in each and keeps the handle and
 * fini export for unloading. Loading is all or nothing: the first failure fills the error text and
 * unloads what was loaded before. Unloading runs in reverse order, also from the destructor.
 */
#include "kxb/KXBLibraryLoader.h"

#include <dlfcn.h>

namespace KXB {

namespace {

using InitFunction = int (*)();

// "libMNRelayLocal.so.1" -> "MNRelayLocal"
std::string baseName(const std::string& path) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is kept.
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.rfind("lib", 0) == 0) name.erase(0, 3);
  if (const auto so = name.find(".so"); so != std::string::npos) name.erase(so);
  return name;
}

std::string kindName(KXBLibraryLoader::Kind kind) {
  return kind == KXBLibraryLoader::Kind::PlugIn ? "plug-in " : "local library ";
}

}  // namespace

KXBLibraryLoader::~KXBLibraryLoader() { unloadAll(); }

// A plug-in has one fixed export name, while a local library's name follows its file:
// "/x/libMNRelayLocal.so.1" gives "initMNRelayLocal".
std::string KXBLibraryLoader::initExportName(const Library& library) {
  return library.kind == Kind::PlugIn ? "initKXBPlugIn" : "init" + baseName(library.path);
}

std::string KXBLibraryLoader::finiExportName(const Library& library) {
  return library.kind == Kind::PlugIn ? "finiKXBPlugIn" : "fini" + baseName(library.path);
}

bool KXBLibraryLoader::loadAll(const std::vector<Library>& libraries, std::string& error) {
  for (const Library& library : libraries) {
    const std::string what = kindName(library.kind) + library.path;
    // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_GLOBAL
    // offers the symbols to libraries loaded later, so a library must come after those it takes
    // symbols from without linking to them.
    void* handle = ::dlopen(library.path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) {
      error = "cannot load " + what + ": " + ::dlerror();
      unloadAll();
      return false;
    }
    const std::string initName = initExportName(library);
    const std::string finiName = finiExportName(library);
    auto init = reinterpret_cast<InitFunction>(::dlsym(handle, initName.c_str()));
    auto fini = reinterpret_cast<InitFunction>(::dlsym(handle, finiName.c_str()));
    if (init == nullptr || fini == nullptr) {
      error = what + " lacks the export " + (init == nullptr ? initName : finiName);
      ::dlclose(handle);
      unloadAll();
      return false;
    }
    if (const int result = init(); result != 0) {
      error = initName + " of " + what + " failed with " + std::to_string(result);
      // Its init failed, so its fini is not owed; its static objects still go with dlclose.
      ::dlclose(handle);
      unloadAll();
      return false;
    }
    // Only a library whose init succeeded is recorded, which is why the failure paths above close
    // their own handle.
    loaded_.push_back(Loaded{library.path, handle, fini, finiName});
  }
  return true;
}

void KXBLibraryLoader::unloadAll(std::vector<std::string>* finiFailures) {
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
    if (const int result = it->fini(); result != 0 && finiFailures != nullptr)
      finiFailures->push_back(it->finiName + " of " + it->path + " returned " + std::to_string(result));
  }
  // Closing waits until all fini functions have run, because one may still call into another
  // library or use its objects.
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) ::dlclose(it->handle);
  // Emptying the list makes a second call harmless, such as the destructor's after an explicit
  // unload.
  loaded_.clear();
}

}  // namespace KXB
