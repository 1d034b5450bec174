// The host's configuration file, read once at start. It is a message in the XML text form:
//
//   <kxbagent>
//     <database>                       absent: a private MariaDB in the state folder
//       <socket>/run/mysqld/mysqld.sock</socket>   or <host>…</host> <port>…</port>
//       <user>kxb</user> <password>…</password> <database>kxb</database>
//     </database>
//     <libraries>                      loaded in this order, unloaded in reverse
//       <library kind="local">libMNRelayLocal.so</library>
//       <library kind="plugin">MNRelay.so</library>
//     </libraries>
//     <socket><mode>0660</mode><group>kxb</group></socket>   default: mode 0600, no group
//     <socket><max_connections>256</max_connections></socket>  clients served at once (default 256)
//     <environments><report>envs.xml</report></environments>   optional: a file of environment
//                                      reports that feeds the environment cache (read at start
//                                      and whenever it changes; relative to this file's folder)
//     <vocabulary>kxbvocabulary.xml</vocabulary>   optional: the host's vocabulary (KXBVocMap.h),
//                                      relative to this file's folder; read once at start
//     <node_vocabularies>              optional: the list of node vocabularies, in this order
//       <vocabulary>kxgbasicfunctionality.xml</vocabulary>   (relative to this file's folder;
//     </node_vocabularies>             read at start and whenever one changes)
//     <group>…</group>                 the own node and the slave nodes (KXBGroupConfiguration.h)
//     <data>                           operators' sections, handed to them unchanged
//       <OPERATOR_ID><configuration>…</configuration></OPERATOR_ID>
//     </data>
//   </kxbagent>
//
// A library path that is absolute stays; one with a '/' is taken relative to the configuration
// file's folder; a bare file name is looked up in the host's library folder (lib/ beside bin/).
//
// Immutable after load; read from any thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kxb/KXBGroupConfiguration.h"
#include "kxb/KXBLibraryLoader.h"
#include "kxb/KXBRdbmsSettings.h"

namespace KXB {

class KXBMessage;

class KXBAgentConfiguration {
 public:
  // Reads and checks the file. Throws std::runtime_error naming the file and what is wrong.
  static std::unique_ptr<KXBAgentConfiguration> load(const std::string& path,
                                                     const std::string& libraryFolder);
  ~KXBAgentConfiguration();
  KXBAgentConfiguration(const KXBAgentConfiguration&) = delete;
  KXBAgentConfiguration& operator=(const KXBAgentConfiguration&) = delete;

  const std::optional<KXBRdbmsSettings>& database() const { return database_; }
  const std::vector<KXBLibraryLoader::Library>& libraries() const { return libraries_; }
  mode_t socketMode() const { return socketMode_; }
  gid_t socketGroup() const { return socketGroup_; }  // KXBUnixListener::kNoGroup when none
  std::size_t maxConnections() const { return maxConnections_; }  // at least 1
  // True when the file holds a password and others than its owner may read it.
  bool passwordExposed() const { return passwordExposed_; }
  // The environment report file; empty when none is configured.
  const std::string& environmentReport() const { return environmentReport_; }
  // The host's vocabulary file; empty when none is configured.
  const std::string& vocabulary() const { return vocabulary_; }
  // The node vocabulary files, in the configuration's order.
  const std::vector<std::string>& nodeVocabularies() const { return nodeVocabularies_; }
  const KXBGroupConfiguration& group() const { return group_; }
  // The whole file as a message: its <data> sections configure the operators.
  const KXBMessage& message() const { return *message_; }

 private:
  KXBAgentConfiguration() = default;

  std::unique_ptr<KXBMessage> message_;
  std::optional<KXBRdbmsSettings> database_;
  std::vector<KXBLibraryLoader::Library> libraries_;
  mode_t socketMode_ = 0600;
  gid_t socketGroup_;
  std::size_t maxConnections_;
  bool passwordExposed_ = false;
  std::string environmentReport_;
  std::string vocabulary_;
  std::vector<std::string> nodeVocabularies_;
  KXBGroupConfiguration group_;
};

}  // namespace KXB
