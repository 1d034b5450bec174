/*
 * Checks in which order the loader inits, finis and unloads libraries, by having small test
 * libraries report each event into a journal owned by this program. The libraries call
 * kxbLoaderTestRecord, which appends a line, and the tests compare the whole journal with the
 * expected sequence. The journal is shared by the tests of the process, so it is cleared before
 * each test and between the phases of one.
 */
#include "kxb/KXBLibraryLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lives outside the fixture because the C function below has no test object to write to.
std::vector<std::string> journal;

}  // namespace

// Called by the test libraries' exports and static destructors.
extern "C" __attribute__((visibility("default"))) void kxbLoaderTestRecord(const char* event) {
  // Copies the text into a string. The "unload" events pass a literal that lies in the library
  // being unmapped, so keeping the pointer would leave a dangling entry.
  journal.emplace_back(event);
}

namespace KXB {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Kind = KXBLibraryLoader::Kind;

std::string testLibrary(const std::string& file) { return std::string(LOADER_TEST_DIR) + "/" + file; }

class LibraryLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { journal.clear(); }
};

TEST_F(LibraryLoaderTest, InitsInOrderThenFinisAllBeforeUnloadingNewestFirst) {
  KXBLibraryLoader loader;
  std::string error;
  ASSERT_TRUE(loader.loadAll({{testLibrary("libLoaderAlpha.so"), Kind::LocalLibrary},
                              {testLibrary("LoaderBeta.so"), Kind::PlugIn},
                              {testLibrary("libLoaderGamma.so"), Kind::LocalLibrary}},
                             error))
      << error;
  EXPECT_THAT(journal, ElementsAre("init LoaderAlpha", "init LoaderBeta", "init LoaderGamma"));
  // Drops the three init events so that the next comparison sees the unloading alone.
  journal.clear();
  loader.unloadAll();
  // Two full passes, each newest first: no library is unmapped until the last fini has run, so a
  // fini can still use code of the other libraries.
  EXPECT_THAT(journal, ElementsAre("fini LoaderGamma", "fini LoaderBeta", "fini LoaderAlpha",
                                   "unload LoaderGamma", "unload LoaderBeta", "unload LoaderAlpha"));
}

TEST_F(LibraryLoaderTest, FailureUnloadsWhatWasLoadedAndNamesTheCulprit) {
  struct Case {
    const char* file;
    const char* errorPart;
    // The events expected between Alpha's init and Alpha's fini.
    std::vector<std::string> journalAfterAlpha;
  };
  const Case cases[] = {
      {"libLoaderMissing.so", "cannot load local library", {}},
      {"libLoaderNoExports.so", "lacks the export initLoaderNoExports", {"unload LoaderNoExports"}},
      // Its init failed, so its fini is not called; it is still unloaded, before Alpha's fini.
      {"libLoaderFailing.so", "initLoaderFailing of local library",
       {"init LoaderFailing", "unload LoaderFailing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    journal.clear();
    KXBLibraryLoader loader;
    std::string error;
    // Gamma stands after the failing library and is missing from the expected journal: loading
    // stops at the first failure.
    EXPECT_FALSE(loader.loadAll({{testLibrary("libLoaderAlpha.so"), Kind::LocalLibrary},
                                 {testLibrary(c.file), Kind::LocalLibrary},
                                 {testLibrary("libLoaderGamma.so"), Kind::LocalLibrary}},
                                error));
    EXPECT_THAT(error, HasSubstr(c.errorPart));
    EXPECT_THAT(error, HasSubstr(c.file));
    // For libLoaderFailing.so this builds: init LoaderAlpha, init LoaderFailing, unload
    // LoaderFailing, fini LoaderAlpha, unload LoaderAlpha.
    std::vector<std::string> expected = {"init LoaderAlpha"};
    expected.insert(expected.end(), c.journalAfterAlpha.begin(), c.journalAfterAlpha.end());
    expected.insert(expected.end(), {"fini LoaderAlpha", "unload LoaderAlpha"});
    EXPECT_EQ(journal, expected);
    journal.clear();
    loader.unloadAll();  // nothing left to unload
    EXPECT_TRUE(journal.empty());
  }
}

TEST_F(LibraryLoaderTest, ExportNamesFollowTheLibraryFileName) {
  struct Case {
    const char* path;
    Kind kind;
    const char* init;
    const char* fini;
  };
  // A local library's name loses its folder, the leading "lib" and everything from ".so" on, so
  // "libKXBIPPoolManagerLocal.so.1.2" gives "KXBIPPoolManagerLocal" after init or fini. A plug-in
  // has fixed export names whatever its file is called.
  const Case cases[] = {
      {"/opt/lib/libMNRelayLocal.so", Kind::LocalLibrary, "initMNRelayLocal", "finiMNRelayLocal"},
      {"libKXBIPPoolManagerLocal.so.1.2", Kind::LocalLibrary, "initKXBIPPoolManagerLocal",
       "finiKXBIPPoolManagerLocal"},
      {"../lib/MNRelay.so", Kind::PlugIn, "initKXBPlugIn", "finiKXBPlugIn"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KXBLibraryLoader::initExportName({c.path, c.kind}), c.init) << c.path;
    EXPECT_EQ(KXBLibraryLoader::finiExportName({c.path, c.kind}), c.fini) << c.path;
  }
}

}  // namespace
}  // namespace KXB
