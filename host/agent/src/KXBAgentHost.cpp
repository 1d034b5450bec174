#include "kxb/KXBAgentHost.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "kxb/ErrorMessage.h"
#include "kxb/GenExec.h"
#include "kxb/KXBAgentConfiguration.h"
#include "kxb/KXBAgentDatabase.h"
#include "kxb/KXBClientSession.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEnvReportFeed.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBNodeStatusRelay.h"
#include "kxb/KXBLibraryLoader.h"
#include "kxb/KXBRequestGate.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBShutdownSignal.h"
#include "kxb/KXBSocketServer.h"
#include "kxb/KXBStateFolderLock.h"
#include "kxb/KXBUnixListener.h"
#include "kxb/KXBVocCacheLocal.h"
#include "kxb/KXBVocabularyFeed.h"
#include "kxb/Log2.h"
#include "kxb/LogSink.h"

namespace KXB {

namespace {

bool logFileOpen = false;  // until then the log goes to stderr already

// Start-up failures go to the log and to stderr: whoever started the host must see them.
void reportFatal(const std::string& text) {
  KXB_LOG2("kxbagent").put(1, "%s", text.c_str());
  if (logFileOpen) std::fprintf(stderr, "kxbagent: %s\n", text.c_str());
}

// Requests to other nodes end (cancelled) and their outcomes run while the operators are
// still there; then the operators stop, and what their stop queued runs before the
// plug-ins holding its code go.
void stopOperators() {
  KXBNodeDirectory::instance().shutdown();
  shutdownOperators();
  hostEventLoop().stop();
  hostEventLoop().runDue();
}

void makeStateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create state folder " + folder + ": " + std::strerror(errno));
}

}  // namespace

KXBAgentHost::KXBAgentHost(std::string configPath, std::string stateFolder, std::string libraryFolder)
    : configPath_(std::move(configPath)),
      stateFolder_(std::move(stateFolder)),
      libraryFolder_(std::move(libraryFolder)) {}

int KXBAgentHost::run() {
  // Installed first, so a signal during start-up is kept and acted on once serving begins.
  KXBShutdownSignal shutdownSignal;
  std::unique_ptr<KXBStateFolderLock> stateLock;  // released last
  std::unique_ptr<KXBAgentConfiguration> config;
  KXBAgentDatabase database;
  KXBLibraryLoader loader;
  std::unique_ptr<KXBVocabularyFeed> vocabularyFeed;
  try {
    makeStateFolder(stateFolder_);
    stateLock = std::make_unique<KXBStateFolderLock>(stateFolder_);
    const std::string logPath = stateFolder_ + "/" + kLogName;
    if (LogSink::openFile(logPath) != 0)
      throw std::runtime_error("cannot open log " + logPath + ": " + std::strerror(errno));
    logFileOpen = true;
    KXB_LOG2("kxbagent").put(4, "starting with configuration %s, state folder %s", configPath_.c_str(),
                             stateFolder_.c_str());
    config = KXBAgentConfiguration::load(configPath_, libraryFolder_);
    if (config->passwordExposed())
      KXB_LOG2("kxbagent").put(3, "%s holds the database password and others may read it",
                               configPath_.c_str());
    database.open(config->database(), stateFolder_ + "/" + kDatabaseFolderName);
    // Before the libraries: their operators may read it from their first request on.
    if (!config->vocabulary().empty() && vocCacheLocal()->loadFile(config->vocabulary()) != 0)
      throw std::runtime_error(getErrorMessage());
    if (!config->nodeVocabularies().empty()) {
      vocabularyFeed = std::make_unique<KXBVocabularyFeed>(config->nodeVocabularies(), *vocCacheLocal());
      if (vocabularyFeed->poll() < 0) throw std::runtime_error(getErrorMessage());
      vocabularyFeed->start(kEnvironmentReportInterval);
    }
    config->group().enter();
  } catch (const std::exception& e) {
    reportFatal(e.what());
    return 1;
  }

  std::string loadError;
  if (!loader.loadAll(config->libraries(), loadError)) {
    reportFatal(loadError);
    return 1;
  }
  for (const auto& library : config->libraries())
    KXB_LOG2("kxbagent").put(4, "loaded %s", library.path.c_str());
  // After the libraries: the updaters the feed drives are registered by their init exports.
  std::unique_ptr<KXBEnvReportFeed> reportFeed;
  if (!config->environmentReport().empty()) {
    reportFeed = std::make_unique<KXBEnvReportFeed>(config->environmentReport(), *envCache());
    reportFeed->poll();
    reportFeed->start(kEnvironmentReportInterval);
  }

  // Timers, events and outcomes of requests to other nodes run here from now on. The
  // operators start after the first report, so what they look up in the cache at init
  // (the nodes a monitor follows) is there.
  hostEventLoop().start();
  configureOperators(config->message());
  // The operators have subscribed: the report's changes reach them as events from now on.
  if (reportFeed) reportFeed->startEvents();
  // The slaves' status events reach the cache and the operators from now on.
  auto statusRelay = std::make_unique<KXBNodeStatusRelay>(hostEventLoop(), *envCache());
  statusRelay->start(KXBNodeDirectory::instance().slaves());

  std::unique_ptr<KXBUnixListener> listener;
  try {
    listener = std::make_unique<KXBUnixListener>(stateFolder_ + "/" + kSocketName,
                                                 config->socketMode(), config->socketGroup());
  } catch (const std::exception& e) {
    reportFatal(e.what());
    statusRelay.reset();
    reportFeed.reset();
    stopOperators();
    return 1;
  }
  KXBRequestGate gate;
  const KXBClientSession session(gate);
  const std::size_t maxConnections = config->maxConnections();
  KXBSocketServer server(
      *listener,
      [&session](const std::shared_ptr<KXBFrameChannel>& channel, const ucred& peer) {
        session.serve(channel, peer);
      },
      maxConnections,
      [&session, maxConnections](KXBFrameChannel& channel, const ucred& peer) {
        session.refuse(channel, peer, maxConnections);
      });
  server.start();
  KXB_LOG2("kxbagent").put(4, "serving on %s", listener->path().c_str());

  const int signalNumber = shutdownSignal.wait();
  KXB_LOG2("kxbagent").put(4, "signal %d: shutting down", signalNumber);
  // Nothing waits on a peer from here on: no timer starts new work, every request to another
  // node ends now (cancelled; later ones are refused) and every child such as smbclient is
  // killed, so the requests in flight end at once and their clients are answered. Waiting
  // for the requests first would wait for the slowest node's time-out.
  hostEventLoop().stopTimers();
  server.stopAccepting();
  KXBNodeDirectory::instance().shutdown();
  GenExec::stopAll();
  gate.closeAndWait();
  drainRequests();
  statusRelay.reset();  // like the feed, it calls the plug-ins' updaters
  reportFeed.reset();  // its updaters live in the plug-ins about to be finished
  stopOperators();
  server.closeConnections();
  std::vector<std::string> finiFailures;
  loader.unloadAll(&finiFailures);
  for (const std::string& failure : finiFailures) KXB_LOG2("kxbagent").put(3, "%s", failure.c_str());
  database.close();
  KXB_LOG2("kxbagent").put(4, "stopped");
  return 0;
}

}  // namespace KXB
