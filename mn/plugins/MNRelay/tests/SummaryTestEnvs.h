// Environments for the summary's tests, written as an environment report: env() makes
// one, list() the host's environment list of several.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEnvReport.h"

namespace KXB::summarytest {

inline std::string eidText(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
  return text;
}

// One <environment> of a report: type, id number, parent number (0: none), status, the
// configuration's inner XML and an alert value.
inline std::string envXml(const char* type, int id, int parent, int status, const std::string& config,
                          int alert = 0) {
  std::string xml = "<environment><type>" + std::string(type) + "</type><eid>" + eidText(id) + "</eid>";
  if (parent) xml += "<parent>" + eidText(parent) + "</parent>";
  xml += "<status>" + std::to_string(status) + "</status>";
  if (alert) xml += "<alert>" + std::to_string(alert) + "</alert>";
  return xml + "<configuration>" + config + "</configuration></environment>";
}

inline std::vector<KXBEnv> parseEnvs(const std::string& inner) {
  std::vector<KXBEnv> envs;
  std::string error;
  EXPECT_EQ(0, KXBEnvReport::parse("<environments>" + inner + "</environments>", envs, error)) << error;
  return envs;
}

inline KXBEnvCache::EnvSP env(const std::string& xml) {
  std::vector<KXBEnv> envs = parseEnvs(xml);
  return envs.empty() ? nullptr : std::make_shared<const KXBEnv>(std::move(envs.front()));
}

inline KXBEnvCache::EnvValuesListPtr list(const std::vector<KXBEnvCache::EnvSP>& envs) {
  std::map<KXBEID, KXBEnvCache::EnvSP> byId;
  for (const auto& e : envs) byId[e->getEID()] = e;
  return KXBEnvCache::EnvValuesListPtr(new KXBEnvCache::EnvValuesList(std::move(byId)));
}

inline std::string qos(const char* name, const std::string& value, const std::string& plain) {
  std::string xml = "<Item><Name>" + std::string(name) + "</Name>";
  if (!value.empty()) xml += "<Value>" + value + "</Value>";
  return xml + "<Plain>" + plain + "</Plain></Item>";
}

}  // namespace KXB::summarytest
