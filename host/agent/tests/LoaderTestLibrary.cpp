// A stand-in library for the loader tests: local library or plug-in exports that report to the
// test's journal, an init that fails, or no exports at all, as the build defines choose.
#define KXB_STR2(x) #x
#define KXB_STR(x) KXB_STR2(x)
#define KXB_CAT2(a, b) a##b
#define KXB_CAT(a, b) KXB_CAT2(a, b)

extern "C" void kxbLoaderTestRecord(const char* event);

#ifndef INIT_RESULT
#define INIT_RESULT 0
#endif

#if defined(LOCAL_LIBRARY)
#define INIT_EXPORT KXB_CAT(init, LIBRARY_NAME)
#define FINI_EXPORT KXB_CAT(fini, LIBRARY_NAME)
#elif defined(PLUG_IN)
#define INIT_EXPORT initKXBPlugIn
#define FINI_EXPORT finiKXBPlugIn
#endif

namespace {
// Its destructor runs when dlclose unmaps the library: the journal shows the unload order.
struct UnloadWitness {
  ~UnloadWitness() { kxbLoaderTestRecord("unload " KXB_STR(LIBRARY_NAME)); }
} unloadWitness;
}  // namespace

#ifdef INIT_EXPORT
extern "C" __attribute__((visibility("default"))) int INIT_EXPORT() {
  kxbLoaderTestRecord("init " KXB_STR(LIBRARY_NAME));
  return INIT_RESULT;
}
extern "C" __attribute__((visibility("default"))) int FINI_EXPORT() {
  kxbLoaderTestRecord("fini " KXB_STR(LIBRARY_NAME));
  return 0;
}
#else
extern "C" __attribute__((visibility("default"))) int someOtherFunction() { return 0; }
#endif
