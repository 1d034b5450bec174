// KXG::refreshTemplateUsage: records which template versions a container uses (its OS
// template's and its application templates'), adding to the catalogue the templates and
// versions it does not know yet, and sets the OS template version in the container's
// KX_Container row, which the caller then writes. Runs in the container refresh's
// transaction.
//
// An OS template that the package lists left as a placeholder (complete 0) is found and
// completed, not doubled. Versions are found before they are added, so refreshing the
// same container again adds no catalogue rows. Names and versions are matched byte by
// byte, as the catalogue's binary collation orders them.
#pragma once

class KX_Container;

namespace KXB {
class MirrorRows;
}

namespace KXG {
class KXGEnvConfig;

// 0; -1 when the configuration lacks its OS description, architecture or OS template,
// which leaves the container without usage rows and its OS version column as it was.
// replace false: the container was just added and has no usage rows to clear. The usage
// rows go into rows (written now or gathered); catalogue rows are written at once.
// Throws AException on a database failure.
int refreshTemplateUsage(const KXGEnvConfig& config, KXB::MirrorRows& rows, KX_Container& container,
                         bool replace = true);

}  // namespace KXG
