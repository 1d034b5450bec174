// Loads the host's local libraries and plug-ins in the configured order and unloads them in the
// reverse order.
//
// Each library is opened with RTLD_NOW | RTLD_GLOBAL: unresolved symbols fail at load rather than
// at the first request, and plug-ins see the one copy of host state the host's own libraries hold.
// Opening runs the library's static initialisers (operator factories register themselves there);
// then its init export is called: "init" + the file's base name for a local library
// (libMNRelayLocal.so -> initMNRelayLocal), initKXBPlugIn for a plug-in. Both exports take no
// arguments and return 0 on success; the matching fini export ("fini" + ...) must exist too.
//
// Unloading hazards: objects made by a library's code (operators, factories, strings it allocated)
// must be gone before its code is unmapped. So requests are drained before unload, fini exports
// run newest first, and dlclose follows the same order, after every fini has run.
//
// Thread-safety: none; the host loads before it serves and unloads after it stopped serving.
#pragma once

#include <string>
#include <vector>

namespace KXB {

class KXBLibraryLoader {
 public:
  enum class Kind { LocalLibrary, PlugIn };
  struct Library {
    std::string path;
    Kind kind;
  };

  KXBLibraryLoader() = default;
  // Unloads whatever is still loaded.
  ~KXBLibraryLoader();
  KXBLibraryLoader(const KXBLibraryLoader&) = delete;
  KXBLibraryLoader& operator=(const KXBLibraryLoader&) = delete;

  // Loads and initialises libraries in order. On the first failure, unloads what it had loaded
  // (fini and dlclose, newest first) and returns false with error naming the library and cause.
  bool loadAll(const std::vector<Library>& libraries, std::string& error);

  // Calls the fini exports newest first, then closes the libraries newest first. A fini that
  // returns nonzero is reported through finiFailures and does not stop the others.
  void unloadAll(std::vector<std::string>* finiFailures = nullptr);

  // The export names for a library: "initMNRelayLocal" for ".../libMNRelayLocal.so".
  static std::string initExportName(const Library& library);
  static std::string finiExportName(const Library& library);

 private:
  struct Loaded {
    std::string path;
    void* handle;
    int (*fini)();
    std::string finiName;
  };
  std::vector<Loaded> loaded_;
};

}  // namespace KXB
