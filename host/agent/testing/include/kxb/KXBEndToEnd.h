// What the end-to-end tests of the real kxbagent share for their set-up: the text of the
// configuration file a host starts with (its database, its plug-ins, the sections a test
// needs) and values read out of the answers kxbctl prints.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "kxb/KXBRdbmsSettings.h"

namespace KXB::EndToEnd {

// A kxbagent configuration on the database db: each plug-in named in plugins is loaded with
// its local library first (lib<Name>Local.so, then <Name>.so), in the order given; sections
// (XML elements of the configuration) follow as they stand.
std::string agentConfig(const KXBRdbmsSettings& db, const std::vector<std::string>& plugins,
                        const std::string& sections = "");

// The environment report section: the host mirrors the nodes of file (relative: to the
// configuration's folder).
std::string reportSection(const std::string& file);

// A group of the node self and one slave reached on socket.
std::string groupSection(const std::string& self, const std::string& slave, const std::string& socket);

// The data section with one operator's configuration (inner XML of <configuration>).
std::string dataSection(const std::string& operatorName, const std::string& configuration);

// The text of the first <element> in a printed answer; empty when there is none.
std::string valueIn(const std::string& out, const std::string& element);

// Replaces the file at path with text as a report file should be changed while a host
// reads it: written aside and renamed over it, so a reader never sees half a file.
void replaceFile(const std::string& path, const std::string& text);

// The host follows a file or a request on its own threads: asks done every 50 ms until it
// holds or timeout passed, and gives its last answer. Waits for the outcome, not a time.
bool eventually(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(30));

}  // namespace KXB::EndToEnd
