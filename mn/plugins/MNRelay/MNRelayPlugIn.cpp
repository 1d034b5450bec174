// The plug-in's entry points, called by the host after loading and before unloading.
// The operators register themselves through their factories' static initialisers; the
// local library's init and fini are the host's to call.
#define KXB_EXPORT extern "C" __attribute__((visibility("default")))

KXB_EXPORT int initKXBPlugIn() { return 0; }

KXB_EXPORT int finiKXBPlugIn() { return 0; }
