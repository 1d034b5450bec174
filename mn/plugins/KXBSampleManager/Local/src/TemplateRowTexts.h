// The texts a template's own rows hold beside its environment rows: a machine's settings
// row, its devices' rows (the device, its class and a network adapter's rows), a
// container's settings row and its interfaces', features, device nodes and capabilities,
// and the listed settings every template keeps (name servers, search domains, WINS
// servers, QoS and offline service names). Each is checked against its column's limit
// (KXBColumnLimits) as the mirror's updaters would write it, so that a text too long is
// refused by name before anything is written.
// Functions without state; they read the schema's catalogue once per process.
#pragma once

#include <optional>
#include <string>

#include "kxb/KXBEnvConfig.h"

namespace KXB::TemplateRowTexts {

// The first text of those rows that its column can't hold, as "The template's VNCPassword
// is longer than 65535 bytes"; nothing when all fit. Never holds the text itself. Throws
// AException when the catalogue can't be read.
std::optional<std::string> firstOverlong(const KXBEnvConfig& config);

}  // namespace KXB::TemplateRowTexts
